# Header-only pieces shared by the tests: temporary folders and the kit's
# environment fixture. Link vdk_test_support to include them as
# "tests/support/<name>.h".
add_library(vdk_test_support INTERFACE)
target_include_directories(vdk_test_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(vdk_test_support INTERFACE GTest::gtest)
