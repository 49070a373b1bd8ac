# Shared build settings.

# GCC's interprocedural constant-propagation cloning (on from -O3) emits wrong
# code for virtual calls that reach an override through a this-adjusting
# thunk: with I& m bound to `struct M : K, I`, the calls m.Set(0, 65535);
# m.Set(1, 65535) leave element 0 at 0 (seen with GCC 12.2). Every module and
# effect is driven through such a secondary interface base. Off for every
# target (precompiled headers carry the options they were built with, so the
# test units must agree with them). Below -O3 the cloning is off already, and
# the flag is left out so those builds keep their compile commands.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _qv_build_type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_qv_build_type}}" MATCHES "-O3|-Ofast")
  add_compile_options(-fno-ipa-cp-clone)
endif()

# Engine code must give the same floating-point results on every machine:
# no contraction into fused multiply-add, no machine-specific instruction sets.
function(qv_engine_flags target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "qv_engine_flags: no target ${target}")
  endif()
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  # The engine's benchmarks are compiled file by file (see the top-level
  # CMakeLists.txt); its libraries and test programs are grouped like the
  # others: the options above keep each operation's rounding whatever a unit
  # inlines.
  get_target_property(_type ${target} TYPE)
  get_target_property(_test ${target} QV_TEST_PROGRAM)
  if(_type STREQUAL "EXECUTABLE" AND NOT _test)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# Warnings as errors: off for developers, turned on by the CI script.
option(QV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(qv_warnings target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "qv_warnings: no target ${target}")
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # Clang's -Wall reports a member function that hides a base's virtual
  # function of the same name. The UI library names two hook families alike
  # on purpose (a widget's RegisterSlotImpl(name) beside the controlled view's
  # RegisterSlotImpl(component, name), a slider's GetValueText(normalized)
  # beside its features' GetValueText(out, normalized), InitFromXML and Show
  # with their own arguments): the forms differ in their number of arguments,
  # so no call can reach the wrong one, and every widget would report them.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wno-overloaded-virtual>)
  # In a unity build GCC sees each source as a header included by the group's
  # unit and reports every class in an anonymous namespace that a class outside
  # it derives from or holds (every test fixture in one); the unit still
  # includes each source once, so there is nothing to report.
  # The option is GCC's own: clang has no such warning and would refuse it.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
  # Lets the shared precompiled headers read this folder's imported targets.
  if(COMMAND _qv_pch_watch_folder)
    _qv_pch_watch_folder()
  endif()
  if(QV_WARNINGS_AS_ERRORS)
    # GCC 12's flow-based string checks report std::string concatenations as
    # out of bounds at -O2 (known false positives): they stay warnings.
    # These are GCC's warning classes; clang does not know the last two.
    target_compile_options(${target} PRIVATE -Werror
      $<$<CXX_COMPILER_ID:GNU>:-Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict>)
  endif()
endfunction()

# qv_add_poco_units(TARGET target NAME name SOURCES ... LIBS ...)
# Compiles the sources of `target` that use Poco in an object library of
# their own (`name`, with Poco and LIBS) and links Poco's library file into
# `target`. Poco passes system feature macros (_XOPEN_SOURCE and others) on
# to whatever compiles with it; kept to these sources, they do not stop the
# rest of the target from sharing the JUCE precompiled header.
function(qv_add_poco_units)
  cmake_parse_arguments(P "" "TARGET;NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET ${P_TARGET})
    message(FATAL_ERROR "qv_add_poco_units: no target ${P_TARGET}")
  endif()
  find_package(Poco REQUIRED COMPONENTS Foundation)
  add_library(${P_NAME} OBJECT ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE Poco::Foundation ${P_LIBS})
  qv_warnings(${P_NAME})
  target_sources(${P_TARGET} PRIVATE $<TARGET_OBJECTS:${P_NAME}>)
  target_link_libraries(${P_TARGET} PRIVATE $<TARGET_LINKER_FILE:Poco::Foundation>)
endfunction()

# The test programs' own units are compiled without optimisation: the code
# under test (every library, the plug-in, the engine) is the release build as
# users install it, and only the tests' drivers, fixtures and assertions, which
# run for moments, skip the optimiser. A test unit then compiles in about half
# of its -O2 time, and the test units are half of the build. A precompiled
# header is usable only at the level it was made with (GCC refuses or even
# fails on a mix), so the headers the test programs share are made at the
# same level; the benchmarks, compiled at the release level, share none of
# them. Applied to the release build type only: the sanitizer builds have a
# level of their own.
set(QV_TEST_OPTIMIZATION "-O0" CACHE STRING "Optimisation of the test programs' own units in release builds (empty: the release level)")

function(qv_test_code_flags target)
  if(QV_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${QV_TEST_OPTIMIZATION}>)
  endif()
endfunction()

# qv_add_test(NAME name SOURCES ... LIBS ... [EACH_TEST] [COST seconds] [LOCK name])
# One GoogleTest executable registered with CTest, in one of two ways:
# - By default the program is ONE CTest entry that runs all its tests in one
#   process, in GoogleTest's order (time-out 600 s). Starting a test program
#   costs more than most of its tests (a JUCE program loads its libraries,
#   opens the display and its fonts), so a program of quick tests runs whole.
#   Each test's name and result stay in the program's output (CTest's log,
#   and the failing tests with their messages on --output-on-failure).
# - EACH_TEST: one CTest entry per test (time-out 300 s each), for programs
#   whose tests mostly wait (timers, peers, simulated units, hosts) for
#   seconds at a time: CTest then runs their waits beside the other entries.
#   Measured on 2 cores, such a program's whole run lasts 5 s or more with
#   less than a third of that on the processor, or each of its tests drives
#   a host process for seconds. EACH_TEST also keeps apart the tests of a
#   program that cannot share one process (say why where it is used).
# COST is the seconds an entry (the whole program, or each test) is expected
# to last: CTest starts the costly ones first, so that the long entries do
# not come last and leave one core idle at the end. Without it, a whole
# program counts 1 and a test of an EACH_TEST program 2: a program's single
# entry before the tests that wait, the quick programs last to fill the gaps.
function(qv_add_test)
  cmake_parse_arguments(T "EACH_TEST" "NAME;COST;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  # A listed source that does not exist is a configuration error: a test
  # program must never build quietly without some of its tests.
  set(_srcs "")
  foreach(src ${T_SOURCES})
    get_filename_component(_abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${_abs})
      message(FATAL_ERROR "${T_NAME}: test source ${src} does not exist")
    endif()
    list(APPEND _srcs ${_abs})
  endforeach()
  if(NOT _srcs)
    message(FATAL_ERROR "${T_NAME}: no test sources")
  endif()
  add_executable(${T_NAME} ${_srcs})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Test programs are compiled in unity groups, the engine's ones too (only
  # the engine's benchmarks keep one unit per file).
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ${QV_UNITY_BUILD} QV_TEST_PROGRAM ON)
  qv_test_code_flags(${T_NAME})
  # The test framework's headers are precompiled once for all test programs.
  if(NOT QV_NO_TEST_PCH)
    target_precompile_headers(${T_NAME} REUSE_FROM testsupport_pch)
  endif()
  qv_warnings(${T_NAME})
  # The user's data of a plug-in instance (presets, their database, tags,
  # preferences) goes under the program-data folder: each program has one of
  # its own in the build folder, never the home folder of whoever runs the
  # tests. A test that needs a fresh one sets its own (testhost::UseTempProgramData).
  # A modification, so that an entry's own ENVIRONMENT keeps it.
  set(_qv_programdata "KORVANE_PROGRAMDATA=set:${CMAKE_BINARY_DIR}/programdata/${T_NAME}")
  if(T_EACH_TEST)
    if(NOT T_COST)
      set(T_COST 2)
    endif()
    # LOCK names what the entries of one program share on disk (a presets
    # folder and its database): CTest then runs them one at a time.
    if(T_LOCK)
      gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 COST ${T_COST}
                           RESOURCE_LOCK ${T_LOCK} ENVIRONMENT_MODIFICATION ${_qv_programdata})
    else()
      gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 COST ${T_COST}
                           ENVIRONMENT_MODIFICATION ${_qv_programdata})
    endif()
  else()
    if(NOT T_COST)
      set(T_COST 1)
    endif()
    # Disabled tests run too, as they did with one entry per test. A skipped
    # test does not make the whole entry count as skipped: GoogleTest lists
    # it in the output.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_also_run_disabled_tests)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600 COST ${T_COST} ENVIRONMENT_MODIFICATION ${_qv_programdata})
  endif()
endfunction()

# The output CTest shows of a failing entry: a whole program's run writes
# megabytes (the UI builder logs every path it searches), and the failing
# tests with GoogleTest's list of them come anywhere in it, the list last.
# Kept whole up to 16 MiB; past that its end is kept, where the list is.
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "set(CTEST_CUSTOM_MAXIMUM_FAILED_TEST_OUTPUT_SIZE 16777216)\n"
  "set(CTEST_CUSTOM_TEST_OUTPUT_TRUNCATION tail)\n")

# qv_add_test_support(NAME name SOURCES ... LIBS ... INCLUDES ...)
# Helpers that several test programs share (fixtures, toolkit environments,
# fake controllers), compiled once as an object library. A test program names
# it in LIBS and links all its objects, as when it compiled the sources itself.
function(qv_add_test_support)
  cmake_parse_arguments(S "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  add_library(${S_NAME} OBJECT ${S_SOURCES})
  target_include_directories(${S_NAME} PUBLIC ${S_INCLUDES})
  target_link_libraries(${S_NAME} PUBLIC ${S_LIBS} testsupport GTest::gtest GTest::gmock)
  qv_warnings(${S_NAME})
endfunction()

# qv_add_bench(NAME name SOURCES ... LIBS ...)
# One Google Benchmark program. Its main is Google Benchmark's, unless one of
# its sources defines main (the linker then leaves the library's out).
function(qv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} testsupport benchmark::benchmark_main benchmark::benchmark
    GTest::gtest)
  # Benchmarks are compiled at the release level, so they cannot share the
  # test programs' precompiled headers (made at the test level); they are
  # built only where they are run (scripts/bench.sh) and parse their headers.
  set_target_properties(${B_NAME} PROPERTIES QV_BENCH_PROGRAM ON)
  qv_warnings(${B_NAME})
endfunction()

# Headers of the plug-in frame (wrapperlib) and of the UI library
# (jucekorvanelib) are included under their library's name, as in
# "wrapperlib/VST3/BaseController.h" or "jucekorvanelib/actions/ActionBase.h":
# both libraries have an actions/ and a Midi/ folder, and a bare
# "actions/..." would find whichever folder came first. The include root of a
# family is a build-tree folder that holds only a link named after it, so a
# target reaches a family's headers only by linking one of its libraries.
function(qv_library_include_root target scope family)
  set(_root ${CMAKE_BINARY_DIR}/include-roots/${family})
  if(NOT IS_SYMLINK ${_root}/${family})
    # A family below a folder ("plugincommon/core") links from a nested path.
    get_filename_component(_parent ${_root}/${family} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${family}/src ${_root}/${family} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${_root})
endfunction()
