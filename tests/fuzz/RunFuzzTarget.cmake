# Runs a libFuzzer target for SECONDS from the seed bodies in SEEDS (left as committed): the
# inputs it finds go to a fresh WORK/corpus, a crashing input to WORK.
#   cmake -DFUZZER=<executable> -DSEEDS=<folder> -DWORK=<folder> -DSECONDS=<n> -P RunFuzzTarget.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
set(seeds "")
if(EXISTS "${SEEDS}")
  set(seeds "${SEEDS}")
endif()
execute_process(COMMAND "${FUZZER}" -max_total_time=${SECONDS} -rss_limit_mb=4096
  -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus" ${seeds}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${result}; its findings are in ${WORK}")
endif()
