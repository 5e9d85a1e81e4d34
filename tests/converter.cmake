# MIDI text converter: channel tracks, the listing reader and the song text writer, linked as
# the program is.
org_test(converter_test converter_test.cpp LIBS converter_core)

# The real Scorewright program, run as a whole process on temporary folders.
org_test(scorewright_process_test scorewright_process_test.cpp LIBS support)
target_compile_definitions(scorewright_process_test PRIVATE SCOREWRIGHT_PATH="$<TARGET_FILE:Scorewright>")
add_dependencies(scorewright_process_test Scorewright)
