# Writes, for a GoogleTest executable, one CTest test per test suite, named <executable>:<suite>.*
# (two executables may have suites of one name): a process per suite rather than per test, for
# trees whose processes are costly to start (the sanitized one). Each run leaves a GoogleTest
# XML report in REPORTS, by which the test command counts the tests. Run after the executable is
# built.
#   cmake -DBINARY=<executable> -DOUT=<file> -DLABEL=<label> -DSERIAL_TESTS=<gtest filter>
#         -DREPORTS=<folder> -DWORKDIR=<folder> -P DiscoverSuites.cmake
execute_process(COMMAND "${BINARY}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BINARY} could not list its tests")
endif()
get_filename_component(target "${BINARY}" NAME)

# One test of the executable: its name, its gtest filter, its label and further properties.
set(script "")
macro(add_group name filter group_label more)
  string(MAKE_C_IDENTIFIER "${name}" report)
  string(APPEND script
    "add_test([==[${name}]==] \"${BINARY}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS ${group_label}"
    " WORKING_DIRECTORY \"${WORKDIR}\""
    " ENVIRONMENT [==[GTEST_OUTPUT=xml:${REPORTS}/${target}-${report}.xml]==] ${more})\n")
endmacro()

# Suite lines are the ones that do not start with a space: "Suite." or "Prefix/Suite.".
string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" suite_lines "${listing}")
foreach(line IN LISTS suite_lines)
  if(line MATCHES "^\n?([^ ]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(filter "${suite}.*")
    if(SERIAL_TESTS)
      string(APPEND filter "-${SERIAL_TESTS}")
    endif()
    add_group("${target}:${suite}.*" "${filter}" "${LABEL}" "")
  endif()
endforeach()
if(SERIAL_TESTS)
  add_group("${target}:${SERIAL_TESTS}" "${SERIAL_TESTS}" "${LABEL}_serial" "RUN_SERIAL TRUE")
endif()
file(WRITE "${OUT}" "${script}")
