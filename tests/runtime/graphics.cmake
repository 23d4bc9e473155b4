# The graphics runtime: bitmaps, drawing, text, the coders and the image
# table. Every picture a test draws is written under pictures/graphics/.
if(TARGET vdklib::graphics)
  vdk_add_test(vdk_graphics_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/graphics/Bitmap_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/graphics/Drawing_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/graphics/Text_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/graphics/Codecs_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/graphics/PixelMemory_test.cpp
    LIBS vdklib::graphics vdklib::runtime vdk_test_support)
endif()
