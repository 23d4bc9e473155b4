# The local runtime's decoders and resource-file reader, fed arbitrary bytes.
if(TARGET vdklib::runtime)
  vdk_add_fuzzer(vdk_fuzz_utf8_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RuntimeUTF8_fuzz.cpp LIBS vdklib::runtime)
  vdk_add_fuzzer(vdk_fuzz_utf16_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RuntimeUTF16_fuzz.cpp LIBS vdklib::runtime)
  vdk_add_fuzzer(vdk_fuzz_resource_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RuntimeResource_fuzz.cpp LIBS vdklib::runtime)
endif()
