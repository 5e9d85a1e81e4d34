# Fault injection on both real programs: unreadable inputs, unwritable or vanishing outputs,
# write failures part way, and hostile file contents, as whole processes on temporary folders.
if(TARGET Tonepress AND TARGET Scorewright)
  org_test(fault_test fault_test.cpp LIBS converter_core)
  target_compile_definitions(fault_test PRIVATE
    TONEPRESS_PATH="$<TARGET_FILE:Tonepress>"
    SCOREWRIGHT_PATH="$<TARGET_FILE:Scorewright>")
  add_dependencies(fault_test Tonepress Scorewright)
endif()
