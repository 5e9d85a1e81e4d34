# The arranger: MIDI files placed on the Organya grid, tested on files built in code and byte by byte.
org_test(arrange_test arrange_test.cpp LIBS converter_core)

# Scorewright --arrange as a whole process, its song texts compiled by the real Tonepress.
if(TARGET Scorewright AND TARGET Tonepress)
  org_test(arrange_process_test arrange_process_test.cpp LIBS converter_core)
  target_compile_definitions(arrange_process_test PRIVATE SCOREWRIGHT_PATH="$<TARGET_FILE:Scorewright>"
                             TONEPRESS_PATH="$<TARGET_FILE:Tonepress>")
  add_dependencies(arrange_process_test Scorewright Tonepress)
endif()
