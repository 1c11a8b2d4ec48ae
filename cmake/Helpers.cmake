# Sources of a folder, found by pattern so that adding a file needs no edit here.
function(tradelark_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.S")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Links libraries whole, so that objects nobody references (built-in module registrations,
# exported functions) still land in the executable.
# The archives go whole at the front of the link line; their later normal mentions then add
# nothing.
function(tradelark_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} PRIVATE ${lib})
      # One option per archive: CMake drops repeated identical options, which split flags lose.
      target_link_options(${target} PRIVATE
        "LINKER:--whole-archive,$<TARGET_FILE:${lib}>,--no-whole-archive")
      add_dependencies(${target} ${lib})
    endif()
  endforeach()
endfunction()

# Test sources compile a few to a unit: much of a test file's compile time goes to the headers
# and templates it shares with its neighbours (GoogleTest, cpp-httplib, the kit). GCC takes a
# fixture in an anonymous namespace, used by a TEST_F outside it, for one of a header's once the
# file is included in a unit; it is not.
# In an optimised tree the test code itself compiles at -O1 with line tables only, about half
# the time of -O2 with full debug information; the program's code keeps the tree's flags.
function(tradelark_test_code target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>
    $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g1>)
endfunction()

# One GoogleTest executable from the *Test.cpp files of a tests folder, registered with CTest.
# LABEL: one label ("unit" suites also run in the sanitizer build, and tradelark_unit_tests
# builds them; "gui" and "e2e" suites need DISPLAY). One, because the test discovery hands the properties on as a flat list, where a
# second label would be read as a property name and swallow RUN_SERIAL.
# SERIAL: nothing else runs meanwhile (screenshots must not catch other tests' windows).
# SERIAL_TESTS: a gtest filter of the tests that alone must run so, such as those that move the
# one pointer of the display.
# Such tests are labelled <LABEL>_serial, which -L <LABEL> still selects: a test run can give
# them a display of their own and run the others beside them.
# In a sanitizer tree a process costs about half a second to start and end: each CTest test
# there is a whole suite (tradelark_discover_suites).
function(tradelark_test_suite name dir)
  cmake_parse_arguments(ARG "SERIAL" "SERIAL_TESTS;LABEL" "LIBS;WHOLE" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*Test.cpp")
  # The sanitizer build runs the unit suites alone.
  if(NOT found OR (TRADELARK_SANITIZE AND NOT ARG_LABEL STREQUAL "unit"))
    return()
  endif()
  add_executable(${name} ${found})
  tradelark_test_code(${name})
  target_link_libraries(${name} PRIVATE tradelark_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_WHOLE)
    tradelark_link_whole(${name} ${ARG_WHOLE})
  endif()
  if(TRADELARK_SANITIZE)
    tradelark_discover_suites(${name} "${ARG_LABEL}" "${ARG_SERIAL_TESTS}")
  elseif(ARG_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABEL}_serial" RUN_SERIAL TRUE)
  elseif(ARG_SERIAL_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SERIAL_TESTS}"
      PROPERTIES LABELS "${ARG_LABEL}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL_TESTS}"
      PROPERTIES LABELS "${ARG_LABEL}_serial" RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABEL}")
  endif()
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(tradelark_unit_tests ${name})
  endif()
endfunction()

# One CTest test per GoogleTest suite of the executable (see DiscoverSuites.cmake), listed once
# it is built; the tests that alone must run serially form one more. (A sanitizer tree has unit
# suites only, none of them SERIAL as a whole.)
#   tradelark_discover_suites(<target> <label> <serial tests filter>)
function(tradelark_discover_suites target label serial_tests)
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DBINARY=$<TARGET_FILE:${target}>" "-DOUT=${listing}"
      "-DLABEL=${label}" "-DSERIAL_TESTS=${serial_tests}"
      "-DREPORTS=${CMAKE_BINARY_DIR}/gtest-reports" "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}"
      -P ${PROJECT_SOURCE_DIR}/cmake/DiscoverSuites.cmake
    BYPRODUCTS ${listing} VERBATIM)
  # Included by CTest; an executable not built yet shows as a test that fails.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE ${include} "if(EXISTS \"${listing}\")\n  include(\"${listing}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# A static library of the sources found in the given folders; an interface library while the
# folders are still empty, so that dependants configure either way.
function(tradelark_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(all "")
  foreach(dir ${ARG_DIRS})
    tradelark_sources(found ${dir})
    list(APPEND all ${found})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER all EXCLUDE REGEX "${pattern}")
  endforeach()
  if(all)
    add_library(${name} STATIC ${all})
    set(${name}_KIND PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${name}_KIND INTERFACE PARENT_SCOPE)
  endif()
endfunction()
