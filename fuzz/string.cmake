# VDKString::Replace and GetTokens checked against plain std::wstring versions.
if(TARGET vdklib::runtime)
  foreach(fuzzer string_replace_fuzzer string_tokens_fuzzer)
    vdk_add_fuzzer(${fuzzer}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${fuzzer}.cpp
      LIBS vdklib::vdk vdklib::runtime)
  endforeach()
endif()
