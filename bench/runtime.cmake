# The runtime's UTF-8 and UTF-16 decoders (both passes, as the kit calls
# them) against glibc's iconv and mbsrtowcs on the same text, same run.
if(TARGET vdklib::runtime)
  add_executable(runtime_bench ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp)
  target_link_libraries(runtime_bench PRIVATE vdklib::runtime benchmark::benchmark)
  vdk_set_warnings(runtime_bench)
endif()
