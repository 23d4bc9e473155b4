# The kit's imaging against memcpy and Pillow (run in a subprocess).
if(TARGET vdklib::graphics)
  add_executable(imaging_bench ${CMAKE_CURRENT_LIST_DIR}/imaging_bench.cpp)
  target_link_libraries(imaging_bench PRIVATE vdklib::vdk vdklib::graphics vdklib::runtime vdk_bench_main)
  vdk_set_warnings(imaging_bench)
endif()
