# The object model and the collection utilities, run against our own runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_object_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Object_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
  vdk_add_test(vdk_collections_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Collections_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
