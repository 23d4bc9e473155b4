# The update-folder merge, on real temporary trees.
if(TARGET vdk_install)
  add_executable(merge_driver ${CMAKE_CURRENT_LIST_DIR}/merge/merge_driver.cpp)
  target_link_libraries(merge_driver PRIVATE vdk_install)
  vdk_set_warnings(merge_driver)

  vdk_add_test(install_merge_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/Merge_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MergeSafety_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MergeInterrupt_test.cpp
    LIBS vdk_install)
  add_dependencies(install_merge_test merge_driver)
  target_compile_definitions(install_merge_test PRIVATE MERGE_DRIVER="$<TARGET_FILE:merge_driver>")
endif()

# The merge's races against a hostile local user, through the test build's
# fault points.
if(TARGET vdk_install_fault_points)
  vdk_add_test(install_merge_race_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MergeRace_test.cpp
    LIBS vdk_install_fault_points vdk_test_support)
endif()
