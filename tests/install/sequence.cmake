# The helper's census and its update and installer modes, run for real: probe
# applications in bundles, and the test build of the helper in temporary
# product folders.
add_executable(sequence_probe_app ${CMAKE_CURRENT_LIST_DIR}/sequence/probe_app.cpp)
vdk_set_warnings(sequence_probe_app)

vdk_add_test(install_applications_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Applications_test.cpp
  LIBS vdk_install vdklib::platform vdk_test_support)
target_include_directories(install_applications_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(install_applications_test PRIVATE
  PROBE_APP_PATH="$<TARGET_FILE:sequence_probe_app>")
add_dependencies(install_applications_test sequence_probe_app)

vdk_add_test(install_sequence_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StopPolicy_test.cpp
  LIBS vdk_install vdklib::platform vdk_test_support)
target_include_directories(install_sequence_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(install_sequence_test PRIVATE
  PROBE_APP_PATH="$<TARGET_FILE:sequence_probe_app>"
  HELPER_TEST_BUILD_PATH="$<TARGET_FILE:installhelper_test_build>"
  SHIPPED_HELPER_PATH="$<TARGET_FILE:installhelper>")
add_dependencies(install_sequence_test sequence_probe_app installhelper_test_build installhelper)
