# velta_ui_test(name source... [LIBS lib...]): a GoogleTest program that drives real widgets on Qt's offscreen
# platform; leak checks are off because Qt's own start-up allocations would drown them.
function(velta_ui_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  velta_executable(${name} ${T_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/tests/support/UiTestMain.cpp)
  target_link_libraries(${name} PRIVATE velta_test_support GTest::gtest Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE VELTA_PROGRAM_DIR="${PROJECT_BINARY_DIR}/app"
    VELTA_TEST_FONTCONFIG="${VELTA_TEST_FONTCONFIG}")
  # The discovery script splits list values, so each property carries one variable; main() sets the fonts. Suites
  # named ...ChildRun are started by other tests as processes of their own, never by ctest.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES TEST_FILTER "-*ChildRun.*"
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()
