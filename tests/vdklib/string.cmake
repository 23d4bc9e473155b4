# VDKString: core, derived operations and the self-check.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_string_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/StringCore_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StringDerived_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StringSelfCheck_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
