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
# The headers nearly every unit parses are precompiled once for each target (cpp-httplib before
# any X11 header).
# In an optimised tree the test code itself compiles unoptimised with line tables only (enough
# for a backtrace or a sanitizer's report): under the sanitizers a unit then takes half the time
# of -O1, and the program's code keeps the tree's flags. Nobody fuzzes the test code: it takes no
# coverage instrumentation.
set(TRADELARK_TEST_HEADERS "")
foreach(header httplib.h gtest/gtest.h string vector filesystem fstream sstream chrono thread
    functional map memory optional)
  list(APPEND TRADELARK_TEST_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
endforeach()
function(tradelark_test_code target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>
    $<$<CONFIG:RelWithDebInfo,Release>:-O0 -g1>)
  if(TRADELARK_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_precompile_headers(${target} PRIVATE ${TRADELARK_TEST_HEADERS})
endfunction()

# One GoogleTest executable from the *Test.cpp files of a tests folder, each of its tests a CTest
# test with one label (gtest_discover_tests): "unit" suites also run in the sanitizer build, and
# tradelark_unit_tests builds them; "gui" and "e2e" suites run in the release tree only.
# The tests run on the display fixture's Xvfb (tradelark_test_displays). DISPLAY_ALONE: every
# test needs the display to itself (screenshots must not catch other tests' windows);
# DISPLAY_ALONE_TESTS: a gtest filter of the tests that alone do, such as those that move the
# one pointer of the display. Those run one at a time on a second Xvfb, beside the others.
function(tradelark_test_suite name dir)
  cmake_parse_arguments(ARG "DISPLAY_ALONE" "DISPLAY_ALONE_TESTS;LABEL" "LIBS;WHOLE" ${ARGN})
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
  if(ARG_DISPLAY_ALONE)
    tradelark_discover_tests(${name} ${ARG_LABEL} display_alone "")
  elseif(ARG_DISPLAY_ALONE_TESTS)
    tradelark_discover_tests(${name} ${ARG_LABEL} display "-${ARG_DISPLAY_ALONE_TESTS}")
    tradelark_discover_tests(${name} ${ARG_LABEL} display_alone "${ARG_DISPLAY_ALONE_TESTS}")
  else()
    tradelark_discover_tests(${name} ${ARG_LABEL} display "")
  endif()
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(tradelark_unit_tests ${name})
  endif()
endfunction()

# What every test process of the tree runs with. Under strict string checks every string call
# of GTK's parser of its default theme measures the rest of the theme, a second and more for
# each process's first window: a sanitizer tree's tests take an empty theme (they compare no
# GTK drawing).
set(TRADELARK_TEST_ENVIRONMENT GDK_GL=disable GDK_BACKEND=x11 NO_AT_BRIDGE=1)
if(TRADELARK_SANITIZE)
  set(plain_theme ${CMAKE_BINARY_DIR}/plain-theme)
  file(WRITE ${plain_theme}/share/themes/Plain/gtk-3.0/gtk.css "")
  list(APPEND TRADELARK_TEST_ENVIRONMENT GTK_DATA_PREFIX=${plain_theme} GTK_THEME=Plain
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()

# The tests of a GoogleTest executable (those of the gtest filter, when given), listed once it is
# built, with their label, the display fixture they run on and the tree's environment; those on
# the display alone hold its lock. The time-out only reaps a test that hangs: the tests wait on
# what the program tells, with reapers of their own.
# A test is named as GoogleTest names it (a parameter by its index or its given name): printed
# values would put brackets in a name, and the list of tests leaves such names out.
#   tradelark_discover_tests(<target> <label> display|display_alone <gtest filter>)
function(tradelark_discover_tests target label display filter)
  set(list ${target}_on_${display})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${filter}"
    TEST_LIST ${list})
  set(properties LABELS ${label} TIMEOUT 300 FIXTURES_REQUIRED ${display})
  if(display STREQUAL "display_alone")
    list(APPEND properties RESOURCE_LOCK ${display})
  endif()
  set(environment ${TRADELARK_TEST_ENVIRONMENT}
    TRADELARK_DISPLAY_FILE=${TRADELARK_DISPLAYS_DIR}/${display}/display)
  # Included by CTest after the discovered tests (gtest_discover_tests's own file comes first).
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake")
  file(WRITE ${include} "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES ${properties}"
    " ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# The two displays of a tree's tests, as CTest fixtures: a private Xvfb each, started before the
# first test that needs it and ended after the last (tests/xvfb-fixture.sh).
set(TRADELARK_DISPLAYS_DIR ${CMAKE_BINARY_DIR}/displays)
function(tradelark_test_displays)
  foreach(display display display_alone)
    set(script ${PROJECT_SOURCE_DIR}/tests/xvfb-fixture.sh)
    add_test(NAME fixture:${display}:start COMMAND bash ${script} start ${TRADELARK_DISPLAYS_DIR}/${display})
    add_test(NAME fixture:${display}:stop COMMAND bash ${script} stop ${TRADELARK_DISPLAYS_DIR}/${display})
    set_tests_properties(fixture:${display}:start PROPERTIES FIXTURES_SETUP ${display} TIMEOUT 30)
    set_tests_properties(fixture:${display}:stop PROPERTIES FIXTURES_CLEANUP ${display} TIMEOUT 30)
  endforeach()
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
