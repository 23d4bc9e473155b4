# The update-folder merge and the whole update run against rsync and a plain
# rename loop, same trees, same run.
if(TARGET vdk_install)
  add_executable(merge_bench ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp)
  target_link_libraries(merge_bench PRIVATE vdk_install vdk_bench_main)
  # The whole update run is timed on the helper's test build.
  target_compile_definitions(merge_bench PRIVATE HELPER_TEST_BUILD_PATH="$<TARGET_FILE:installhelper_test_build>")
  add_dependencies(merge_bench installhelper_test_build)
  vdk_set_warnings(merge_bench)
endif()
