# Song compiler: song model, song text reading and the Organya writer, linked as the program is.
org_test(compiler_test compiler_test.cpp LIBS compiler_core)

# The real Tonepress program, run as a whole process on temporary folders.
org_test(tonepress_process_test tonepress_process_test.cpp LIBS support)
target_compile_definitions(tonepress_process_test PRIVATE
  TONEPRESS_PATH="$<TARGET_FILE:Tonepress>"
  EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(tonepress_process_test Tonepress)
