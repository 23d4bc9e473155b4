# Polyline reduction against boost::geometry::simplify, same points, same run.

# As in the test fragment: the geometry unit is built without fused
# multiply-add contraction, also when the tests are not configured.
set_source_files_properties(${PROJECT_SOURCE_DIR}/vdklib/VDKGeometry.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/vdklib
  PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

find_package(Boost 1.74 QUIET)
if(Boost_FOUND)
  add_executable(polyline_bench ${CMAKE_CURRENT_LIST_DIR}/polyline_bench.cpp)
  target_link_libraries(polyline_bench PRIVATE vdklib::vdk Boost::headers benchmark::benchmark)
  vdk_set_warnings(polyline_bench)
endif()
