# Spreading work over threads.
if(TARGET vdklib::platform)
  vdk_add_test(platform_work_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParallelWork_test.cpp
    LIBS vdklib::platform)
endif()
