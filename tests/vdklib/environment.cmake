# The kit's environment: set-up and take-down over a wrapping test root, and
# the release of whatever is still held at process exit.
if(TARGET vdklib::runtime)
  vdk_add_test(vdk_environment_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Environment_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)

  # A program that exits with the environment still built: the holders must
  # release everything during static destruction, while the runtime still
  # works. It fails if any runtime object is left afterwards.
  add_executable(vdk_environment_exit_test ${CMAKE_CURRENT_LIST_DIR}/EnvironmentExit_test.cpp)
  target_link_libraries(vdk_environment_exit_test PRIVATE vdklib::vdk vdklib::runtime)
  vdk_set_warnings(vdk_environment_exit_test)
  add_test(NAME vdk_environment_exit_test COMMAND vdk_environment_exit_test)
endif()

# A program that exits with stand-ins in the holders: they must be released
# in the reverse of the holders' definition order, the root last.
add_executable(vdk_environment_exit_order_test ${CMAKE_CURRENT_LIST_DIR}/EnvironmentExitOrder_test.cpp)
target_link_libraries(vdk_environment_exit_order_test PRIVATE vdklib::vdk vdk_test_support)
vdk_set_warnings(vdk_environment_exit_order_test)
add_test(NAME vdk_environment_exit_order_test COMMAND vdk_environment_exit_order_test)
