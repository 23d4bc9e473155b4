# Replace and GetTokens on a large text against a plain std::wstring version.
if(TARGET vdklib::runtime)
  add_executable(string_bench ${CMAKE_CURRENT_LIST_DIR}/string_bench.cpp)
  target_link_libraries(string_bench PRIVATE vdklib::vdk vdklib::runtime vdk_bench_main)
  vdk_set_warnings(string_bench)
endif()
