# The kit's imaging. The graphics environment and saving images run over
# stand-ins for the graphics services; the grey formula, the rounded polygon
# and the formatted text's size search need no drawing runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_graphics_environment_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphicsEnvironment_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
  vdk_add_test(vdk_graphics_standalone_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphicsStandAlone_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
