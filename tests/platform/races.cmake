# Races against a hostile local user, run at their worst moment through the
# test build's fault points.
if(TARGET vdk_platform_fault_points)
  vdk_add_test(platform_races_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreePermissionsRace_test.cpp
    LIBS vdk_platform_fault_points vdk_test_support)
endif()
