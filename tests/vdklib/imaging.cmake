# The kit's imaging. The graphics environment and saving images run over
# stand-ins for the graphics services; the grey formula, the rounded polygon
# and the formatted text's size search need no drawing runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_graphics_environment_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging/GraphicsEnvironment_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
  vdk_add_test(vdk_graphics_standalone_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging/GraphicsStandAlone_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()

# The imaging operations through the real graphics runtime. Every picture
# they draw is written under <build>/pictures.
if(TARGET vdklib::graphics)
  vdk_add_test(vdk_graphics_imaging_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/imaging/GraphicsTransforms_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/imaging/GraphicsComposite_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/imaging/GraphicsFiles_test.cpp
    LIBS vdklib::vdk vdklib::graphics vdklib::runtime vdk_test_support)
  target_compile_definitions(vdk_graphics_imaging_test PRIVATE
    VDK_TEST_PICTURE_DIR="${PROJECT_BINARY_DIR}/pictures"
    VDK_TEST_C_COMPILER="${CMAKE_C_COMPILER}")
endif()
