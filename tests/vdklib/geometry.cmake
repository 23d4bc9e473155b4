# Geometry: points, rectangles, lines, polyline reduction, fractions.

# The tests compute expected values with the kit's formulas and compare them
# bit for bit, so they are built without contraction too (as the kit's
# geometry concern is, see vdklib/geometry/CMakeLists.txt).

set(VDK_GEOMETRY_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/geometry/GeometryPoints_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/GeometryRects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/GeometryPolyline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry/GeometryFraction_test.cpp)
set_source_files_properties(${VDK_GEOMETRY_TEST_SOURCES} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

find_package(Threads REQUIRED)
vdk_add_test(vdk_geometry_test
  SOURCES ${VDK_GEOMETRY_TEST_SOURCES}
  LIBS vdklib::geometry Threads::Threads vdk_test_support)

# The reduction against an independent implementation of the same method.
find_package(Boost 1.74 QUIET)
if(Boost_FOUND)
  vdk_add_test(vdk_geometry_peer_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry/GeometryPolylinePeer_test.cpp
    LIBS vdklib::geometry Boost::headers vdk_test_support)
endif()
