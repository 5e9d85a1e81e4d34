# Standard MIDI File reader: decoding, refusals and the event listing it gives.
org_test(midifile_test midifile_test.cpp LIBS converter_core)

# Scorewright on MIDI files as whole processes, and the shipped example through both programs.
if(TARGET Scorewright)
  org_test(midifile_cli_test midifile_cli_test.cpp LIBS converter_core)
  target_compile_definitions(midifile_cli_test PRIVATE SCOREWRIGHT_PATH="$<TARGET_FILE:Scorewright>"
                             EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  add_dependencies(midifile_cli_test Scorewright)
  if(TARGET Tonepress)
    target_compile_definitions(midifile_cli_test PRIVATE TONEPRESS_PATH="$<TARGET_FILE:Tonepress>")
    add_dependencies(midifile_cli_test Tonepress)
  endif()
endif()

# The shipped example is exactly what its generator writes.
find_program(PYTHON3_PROGRAM python3)
if(PYTHON3_PROGRAM)
  add_test(NAME example_tune_mid_matches_its_generator
           COMMAND sh -c "\"$0\" \"$1\" \"$2\" && cmp \"$2\" \"$3\"" ${PYTHON3_PROGRAM}
                   ${PROJECT_SOURCE_DIR}/examples/make_tune.py ${CMAKE_CURRENT_BINARY_DIR}/tune.mid
                   ${PROJECT_SOURCE_DIR}/examples/tune.mid)
endif()
