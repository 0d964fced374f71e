# Valgrind's memcheck over a fast subset of the suite, in the plain Linux
# build: each entry point's main paths and the corpus, not the large oracle
# images. Leaks inside giflib, the oracle, are giflib's own.
find_program(VALGRIND valgrind REQUIRED)

# gifflt_memcheck(<program> <gtest filter> [ENVIRONMENT <var=value>...])
function(gifflt_memcheck program filter)
  cmake_parse_arguments(PARSE_ARGV 2 memcheck "" "" "ENVIRONMENT")
  if(NOT TARGET ${program})
    return()
  endif()
  add_test(NAME memcheck_${program}
    COMMAND ${VALGRIND} -q --leak-check=full --error-exitcode=1 --suppressions=${CMAKE_CURRENT_SOURCE_DIR}/memcheck.supp
            $<TARGET_FILE:${program}> --gtest_brief=1 --gtest_filter=${filter})
  set_tests_properties(memcheck_${program} PROPERTIES SKIP_RETURN_CODE ${GIFFLT_TESTS_SKIPPED})
  if(memcheck_ENVIRONMENT)
    set_tests_properties(memcheck_${program} PROPERTIES ENVIRONMENT "${memcheck_ENVIRONMENT}")
  endif()
endfunction()

gifflt_memcheck(frame_tests "*")
gifflt_memcheck(entry_point_tests "*")
gifflt_memcheck(pixkern_tests "*")
gifflt_memcheck(gifread_tests "*")
gifflt_memcheck(sub_block_tests "*")
gifflt_memcheck(comment_tests "*")
gifflt_memcheck(page_moves_tests "*")
gifflt_memcheck(lzw_decoder_tests "*")
gifflt_memcheck(decode_tests "*")
gifflt_memcheck(plain_text_tests "*")
gifflt_memcheck(text_rasteriser_tests "*")
gifflt_memcheck(encode_tests "-*Large*")
gifflt_memcheck(file_changes_tests "*")
gifflt_memcheck(save_oracle_tests "*")
gifflt_memcheck(gifpage_host_tests "*")
gifflt_memcheck(robustness_tests "*")
gifflt_memcheck(threads_tests "*" ENVIRONMENT GIFFLT_THREAD_ROUNDS=5)
