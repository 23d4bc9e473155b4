# Polyline reduction against boost::geometry::simplify, same points, same run.

find_package(Boost 1.74 QUIET)
if(Boost_FOUND)
  add_executable(polyline_bench ${CMAKE_CURRENT_LIST_DIR}/polyline_bench.cpp)
  target_link_libraries(polyline_bench PRIVATE vdklib::geometry Boost::headers benchmark::benchmark)
  vdk_set_warnings(polyline_bench)
endif()
