# Console prompts, run for real through a small program on given standard input.
add_executable(support_console_probe support_console_probe.cpp)
target_link_libraries(support_console_probe PRIVATE support)
org_test(support_console_test support_console_test.cpp LIBS support)
target_compile_definitions(support_console_test PRIVATE
  CONSOLE_PROBE_PATH="$<TARGET_FILE:support_console_probe>")
add_dependencies(support_console_test support_console_probe)

# File sizes, whole files as bytes, file copies and integers in byte buffers.
org_test(support_files_test support_files_test.cpp LIBS support)
