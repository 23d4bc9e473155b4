# The bridges to the platform, on real processes, bundles, files and a
# library.
pkg_check_modules(VDK_TEST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
if(TARGET vdklib::mac AND TARGET vdklib::runtime)
  add_executable(vdk_mac_probe ${CMAKE_CURRENT_LIST_DIR}/mac/mac_probe.cpp)
  target_link_libraries(vdk_mac_probe PRIVATE vdklib::mac)
  vdk_set_warnings(vdk_mac_probe)
  add_library(vdk_mac_test_library MODULE ${CMAKE_CURRENT_LIST_DIR}/mac/mac_test_library.cpp)

  vdk_add_test(vdk_mac_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mac/MacCoreFoundation_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mac/MacShell_test.cpp
    LIBS vdklib::mac vdklib::runtime vdk_test_support)
  # These look for applications by fixed identifiers among all running
  # processes: vdk_add_test keeps them apart from other tests' processes.
  vdk_add_test(vdk_mac_process_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mac/MacProcess_test.cpp
    LIBS vdklib::mac vdklib::runtime vdk_test_support PkgConfig::VDK_TEST_GLIB)
  foreach(test vdk_mac_test vdk_mac_process_test)
    add_dependencies(${test} vdk_mac_probe vdk_mac_test_library)
    target_compile_definitions(${test} PRIVATE
      VDK_MAC_PROBE="$<TARGET_FILE:vdk_mac_probe>"
      VDK_MAC_TEST_LIBRARY="$<TARGET_FILE:vdk_mac_test_library>")
  endforeach()
endif()
