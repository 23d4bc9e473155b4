# The UTF-16 and UTF-32 to UTF-8 encoders, checked against ICU on valid text.
pkg_check_modules(VDK_FUZZ_ICU_UC IMPORTED_TARGET icu-uc)
if(TARGET PkgConfig::VDK_FUZZ_ICU_UC)
  foreach(encoding Utf16 Utf32)
    string(TOLOWER ${encoding} lower)
    vdk_add_fuzzer(encoding_${lower}_fuzz
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/Encoding${encoding}_fuzz.cpp ${PROJECT_SOURCE_DIR}/vdklib/text/VDKEncodingUTF8.cpp
      LIBS vdklib::interfaces PkgConfig::VDK_FUZZ_ICU_UC)
  endforeach()
endif()
