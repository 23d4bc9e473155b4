# Character encoding conversions.
pkg_check_modules(VDK_ICU_UC IMPORTED_TARGET icu-uc)

# The UTF-8 encoders need no runtime: their test builds them on their own.
if(TARGET PkgConfig::VDK_ICU_UC)
  vdk_add_test(encoding_utf8_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodingUTF8_test.cpp ${PROJECT_SOURCE_DIR}/vdklib/VDKEncodingUTF8.cpp
    LIBS vdklib::interfaces PkgConfig::VDK_ICU_UC)
endif()

# The conversion buffers need the kit's environment over the local runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(encoding_buffers_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodingBuffers_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
