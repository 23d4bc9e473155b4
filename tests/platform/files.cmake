# File references, the File Manager operations and the file type report.
if(TARGET vdklib::platform)
  vdk_add_test(platform_files_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FileRef_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/FileType_test.cpp
    LIBS vdklib::platform)
endif()
