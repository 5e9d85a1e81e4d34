# The kept fuzzing inputs (fuzz/corpus and fuzz/regressions) replayed through the harness checks
# in the ordinary test build, one test executable per harness, each linking one core library.
set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)

# fuzz_replay(<harness> <check sources...> LIBS <libraries...>)
function(fuzz_replay harness)
  cmake_parse_arguments(R "" "" "LIBS" ${ARGN})
  list(TRANSFORM R_UNPARSED_ARGUMENTS PREPEND ${fuzz_dir}/)
  org_test(fuzz_replay_${harness} ${fuzz_dir}/replay_test.cpp ${R_UNPARSED_ARGUMENTS} LIBS ${R_LIBS})
  target_compile_definitions(fuzz_replay_${harness} PRIVATE
    FUZZ_CORPUS_DIR="${fuzz_dir}/corpus/${harness}"
    FUZZ_REGRESSIONS_DIR="${fuzz_dir}/regressions/${harness}")
endfunction()

if(TARGET compiler_core)
  fuzz_replay(song song_check.cpp song_blocks.cpp LIBS compiler_core)
endif()
if(TARGET converter_core)
  fuzz_replay(listing listing_check.cpp block_format.cpp song_blocks.cpp LIBS converter_core)
  get_target_property(converter_sources converter_core SOURCES)
  if("MidiFile.cpp" IN_LIST converter_sources)
    fuzz_replay(smf smf_check.cpp block_format.cpp song_blocks.cpp LIBS converter_core)
  endif()
  if("Arranger.cpp" IN_LIST converter_sources)
    fuzz_replay(arrange arrange_check.cpp song_blocks.cpp LIBS converter_core)
  endif()
endif()
