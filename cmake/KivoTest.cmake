# kivo_add_test(<name> SOURCES <files...> [LIBS <targets...>] [MODULES <targets...>]
#               [MAIN gtest|x11|headless] [PREFIX <text>] [LABELS <labels...>]
#               [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
#
# One recipe for every GoogleTest executable of the suite: our warnings, the repository root on
# the include path, the libraries it links, the modules it loads at run time (MODULES: built
# before it, never linked), its main() and its tests registered with CTest under PREFIX (the
# text in front of each test's own name; none when left out).
#
#   MAIN gtest     GoogleTest's own main (the default)
#   MAIN x11       main() with a private Xvfb for editor tests (tests/host/x11/XvfbMain.cpp)
#   MAIN headless  main() that makes the test's thread JUCE's message thread, no display
#                  (tests/host/headless/HeadlessJuceMain.cpp)
#
# LABELS concurrency also makes the executable part of the target `concurrency_tests`: the
# ThreadSanitizer stage (scripts/test-sanitizers.sh tsan) builds that target and runs
# `ctest -L concurrency`, so a test carrying the label is always built by it.
include(GoogleTest)

add_custom_target(concurrency_tests)

function(kivo_add_test name)
  cmake_parse_arguments(T "" "MAIN;PREFIX;TIMEOUT" "SOURCES;LIBS;MODULES;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_MAIN)
    set(T_MAIN gtest)
  endif()
  if(T_MAIN STREQUAL "gtest")
    set(main_libs GTest::gtest_main)
  elseif(T_MAIN STREQUAL "x11")
    set(main_libs kivo_testhost_x11_main)
  elseif(T_MAIN STREQUAL "headless")
    set(main_libs kivo_headless_gui_main GTest::gtest)
  else()
    message(FATAL_ERROR "kivo_add_test(${name}): MAIN is gtest, x11 or headless, not '${T_MAIN}'")
  endif()

  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${KIVO_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${main_libs})
  if(T_MODULES)
    add_dependencies(${name} ${T_MODULES})
  endif()

  set(properties)
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS ${T_LABELS})
  endif()
  if(T_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${T_ENVIRONMENT})
  endif()
  set(prefix)
  if(T_PREFIX)
    set(prefix TEST_PREFIX ${T_PREFIX})
  endif()
  if(properties)
    gtest_discover_tests(${name} ${prefix} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} ${prefix} DISCOVERY_TIMEOUT 60)
  endif()

  if("concurrency" IN_LIST T_LABELS)
    add_dependencies(concurrency_tests ${name})
  endif()
endfunction()
