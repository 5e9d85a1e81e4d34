# Compiler flags of a fuzzing build (ORG_FUZZ=ON). Everything is compiled with coverage
# instrumentation and AddressSanitizer + UndefinedBehaviorSanitizer; only the harnesses
# link the libFuzzer driver (see fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORG_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(ORG_SANITIZE)
  message(FATAL_ERROR "ORG_FUZZ already builds with the sanitizers; leave ORG_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
