# Text files, stream copy, identifier byte order and the environment services,
# run against our own component runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_textfile_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/TextFile_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/TextFileCopy_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/Services_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
