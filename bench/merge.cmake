# The update-folder merge against rsync and a plain rename loop, same trees, same run.
if(TARGET vdk_install)
  add_executable(merge_bench ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp)
  target_link_libraries(merge_bench PRIVATE vdk_install vdk_bench_main)
  vdk_set_warnings(merge_bench)
endif()
