find_package(GTest REQUIRED)
include(GoogleTest)

# vdk_add_test(<name> SOURCES <files...> [LIBS <targets...>] [PROPERTIES ...])
# Builds one GoogleTest executable and registers each of its tests with CTest;
# PROPERTIES are CTest properties given to every one of them.
function(vdk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vdk_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
endfunction()
