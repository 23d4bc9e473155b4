# The framework equivalents: CoreFoundation, and Carbon events.
if(TARGET vdklib::corefoundation)
  vdk_add_test(platform_corefoundation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreFoundation_test.cpp
    LIBS vdklib::corefoundation)
endif()
