include(GoogleTest)

# gazet_add_tests(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable per folder; every TEST becomes a CTest case.
function(gazet_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gazet_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GAZET_REAL_DB=${GAZET_REAL_DB}")
endfunction()
