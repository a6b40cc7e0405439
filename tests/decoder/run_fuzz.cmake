# Runs the fuzzer on a fresh copy of the seeds for a bounded time; any crash, leak, hang or
# memory blow-up makes libFuzzer exit non-zero, and this script fails with it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(COMMAND ${SEEDER} ${FIXTURES} ${WORK}/seeds RESULT_VARIABLE seed_result)
if(NOT seed_result EQUAL 0)
  message(FATAL_ERROR "writing the fuzz seeds failed: ${seed_result}")
endif()
execute_process(
  COMMAND ${FUZZER} -seed=1 -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -max_len=131072 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
          ${WORK}/corpus ${WORK}/seeds
  RESULT_VARIABLE fuzz_result)
if(NOT fuzz_result EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${fuzz_result}); inputs in ${WORK}/artifacts")
endif()
