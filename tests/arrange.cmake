org_test(arrange_test arrange_test.cpp ${PROJECT_SOURCE_DIR}/converter/Arranger.cpp LIBS converter_core)
