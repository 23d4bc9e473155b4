# File references, the File Manager operations, the file type report,
# folder listings and the guarded reader of named files.
if(TARGET vdklib::platform)
  vdk_add_test(platform_files_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FileRef_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/FileType_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/GuardedFile_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DirectoryListing_test.cpp
    LIBS vdklib::platform vdk_test_support)
endif()
