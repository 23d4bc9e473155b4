# The framework equivalents: CoreFoundation, and Carbon events.
if(TARGET vdklib::corefoundation)
  vdk_add_test(platform_corefoundation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreFoundation_test.cpp
    LIBS vdklib::corefoundation)
endif()

pkg_check_modules(VDK_PLATFORM_TEST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
if(TARGET vdklib::carbon)
  vdk_add_test(platform_applicationservices_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApplicationServices_test.cpp
    LIBS vdklib::carbon PkgConfig::VDK_PLATFORM_TEST_GLIB)
endif()
