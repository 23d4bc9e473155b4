# The graphics layer (images, bitmap contexts, PDF pages) and Icon
# Services. What the tests draw goes to pictures/ in the build tree.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
if(TARGET vdklib::coregraphics)
  vdk_add_test(platform_coregraphics_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/CoreGraphics/CGContext_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CoreGraphics/CGImage_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CoreGraphics/CGPDF_test.cpp
    LIBS vdklib::coregraphics vdklib::platform vdk_test_support PkgConfig::CAIRO)
  target_compile_definitions(platform_coregraphics_test PRIVATE
    VDK_PICTURE_DIR="${CMAKE_BINARY_DIR}/pictures/coregraphics")
endif()
if(TARGET vdklib::iconservices)
  vdk_add_test(platform_iconservices_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconServices/Icons_test.cpp
    LIBS vdklib::iconservices vdklib::platform vdk_test_support PkgConfig::CAIRO)
  target_compile_definitions(platform_iconservices_test PRIVATE
    VDK_PICTURE_DIR="${CMAKE_BINARY_DIR}/pictures/iconservices")
endif()
