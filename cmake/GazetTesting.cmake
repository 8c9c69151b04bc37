if(GAZET_BUILD_TESTS)
  include(GoogleTest)
endif()

# gazet_add_tests(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable per folder; every TEST becomes a CTest case.
# Callers that go on to set properties of <name> do so inside
# if(GAZET_BUILD_TESTS): without tests the target does not exist.
function(gazet_add_tests name)
  if(NOT GAZET_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gazet_test_kit GTest::gtest GTest::gtest_main)
  # A cross build lists its tests when CTest runs (under the emulator), not
  # while it builds.
  if(CMAKE_CROSSCOMPILING)
    set(mode PRE_TEST)
  else()
    set(mode POST_BUILD)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${mode}
    PROPERTIES ENVIRONMENT "GAZET_REAL_DB=${GAZET_REAL_DB}")
endfunction()
