# The graphics runtime's two decoders, fed arbitrary bytes through the
# factory's CreateBitmapImageFromIO.
if(TARGET vdklib::graphics)
  find_package(ZLIB REQUIRED)
  vdk_add_fuzzer(vdk_fuzz_png_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphicsPng_fuzz.cpp LIBS vdklib::graphics vdklib::runtime ZLIB::ZLIB)
  vdk_add_fuzzer(vdk_fuzz_jpeg_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphicsJpeg_fuzz.cpp LIBS vdklib::graphics vdklib::runtime)
endif()
