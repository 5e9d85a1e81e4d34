# Both real programs on temporary files: listing -> song text -> Organya file.
if(TARGET Tonepress AND TARGET Scorewright)
  org_test(chain_test chain_test.cpp LIBS support)
  target_compile_definitions(chain_test PRIVATE
    SCOREWRIGHT_PATH="$<TARGET_FILE:Scorewright>"
    TONEPRESS_PATH="$<TARGET_FILE:Tonepress>")
  add_dependencies(chain_test Scorewright Tonepress)
endif()
