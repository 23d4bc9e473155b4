# Encodings, text files and stream copy (vdklib/text).
set(VDK_TEXT_TESTS ${CMAKE_CURRENT_LIST_DIR}/text)
pkg_check_modules(VDK_ICU_UC IMPORTED_TARGET icu-uc)

# The UTF-8 encoders need no runtime: their test builds them on their own.
if(TARGET PkgConfig::VDK_ICU_UC)
  vdk_add_test(encoding_utf8_test
    SOURCES ${VDK_TEXT_TESTS}/EncodingUTF8_test.cpp ${PROJECT_SOURCE_DIR}/vdklib/text/VDKEncodingUTF8.cpp
    LIBS vdklib::interfaces PkgConfig::VDK_ICU_UC)
endif()

# The conversion buffers and the text files need the kit's environment over
# the local runtime.
if(TARGET vdklib::runtime)
  vdk_add_test(encoding_buffers_test
    SOURCES ${VDK_TEXT_TESTS}/EncodingBuffers_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
  vdk_add_test(vdk_textfile_tests
    SOURCES
      ${VDK_TEXT_TESTS}/TextFile_test.cpp
      ${VDK_TEXT_TESTS}/TextFileCopy_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()
