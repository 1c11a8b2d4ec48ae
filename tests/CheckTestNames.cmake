# Fails when a test suite lists a test parameter as raw bytes ("32-byte object <17-C5 ...>"):
# those bytes hold addresses, so the test names would change from build to build. A parameter
# type gets a PrintTo beside its suite.
#   cmake -DSUITES="first|second" -P CheckTestNames.cmake
string(REPLACE "|" ";" suites "${SUITES}")
foreach(suite ${suites})
  execute_process(COMMAND ${suite} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${suite} could not list its tests")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" raw "${listing}")
  if(raw)
    string(REPLACE ";" "\n" raw "${raw}")
    message(FATAL_ERROR "${suite} lists parameters as raw bytes:\n${raw}")
  endif()
endforeach()
