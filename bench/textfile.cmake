# Loading large text files against iconv.
if(TARGET vdklib::runtime)
  add_executable(textfile_bench ${CMAKE_CURRENT_LIST_DIR}/textfile_bench.cpp)
  target_link_libraries(textfile_bench PRIVATE vdklib::vdk vdklib::runtime vdk_bench_main)
  vdk_set_warnings(textfile_bench)
endif()
