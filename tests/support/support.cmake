# Header-only pieces shared by the tests: temporary folders, the kit's
# environment fixture and the picture writer. Link vdk_test_support to
# include them as "tests/support/<name>.h".
pkg_check_modules(VDK_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(vdk_test_support INTERFACE)
target_include_directories(vdk_test_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(vdk_test_support INTERFACE GTest::gtest PkgConfig::VDK_TEST_CAIRO)
# The one folder every test writes its pictures into (tests/support/Pictures.h).
target_compile_definitions(vdk_test_support INTERFACE VDK_TEST_PICTURES="${PROJECT_BINARY_DIR}/pictures")
