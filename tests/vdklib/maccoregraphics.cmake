# The bridges to platform images, PDF pages and icons, over the real
# graphics runtime. What they draw goes to pictures/ in the build tree.
if(TARGET vdklib::mac AND TARGET vdklib::runtime AND TARGET vdklib::graphics)
  vdk_add_test(vdk_mac_coregraphics_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mac/MacCoreGraphics_test.cpp
    LIBS vdklib::mac vdklib::graphics vdklib::runtime vdklib::platform vdk_test_support PkgConfig::CAIRO)
  target_compile_definitions(vdk_mac_coregraphics_test PRIVATE
    VDK_PICTURE_DIR="${CMAKE_BINARY_DIR}/pictures/mac")
endif()
