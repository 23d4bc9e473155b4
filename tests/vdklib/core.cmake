# The kit's base (vdklib/core): the environment and its release at exit,
# the object model, collections, VDKString and the environment services.
set(VDK_CORE_TESTS ${CMAKE_CURRENT_LIST_DIR}/core)

if(TARGET vdklib::runtime)
  # Set-up and take-down over a wrapping test root.
  vdk_add_test(vdk_environment_test
    SOURCES ${VDK_CORE_TESTS}/Environment_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)

  # A program that exits with the environment still built: the holders must
  # release everything during static destruction, while the runtime still
  # works. It fails if any runtime object is left afterwards.
  add_executable(vdk_environment_exit_test ${VDK_CORE_TESTS}/EnvironmentExit_test.cpp)
  target_link_libraries(vdk_environment_exit_test PRIVATE vdklib::vdk vdklib::runtime)
  vdk_set_warnings(vdk_environment_exit_test)
  add_test(NAME vdk_environment_exit_test COMMAND vdk_environment_exit_test)

  # The object model and the collection utilities.
  vdk_add_test(vdk_object_test
    SOURCES ${VDK_CORE_TESTS}/Object_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
  vdk_add_test(vdk_collections_test
    SOURCES ${VDK_CORE_TESTS}/Collections_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)

  # VDKString: core, derived operations and the self-check.
  vdk_add_test(vdk_string_test
    SOURCES
      ${VDK_CORE_TESTS}/StringCore_test.cpp
      ${VDK_CORE_TESTS}/StringDerived_test.cpp
      ${VDK_CORE_TESTS}/StringSelfCheck_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)

  # The environment services.
  vdk_add_test(vdk_services_test
    SOURCES ${VDK_CORE_TESTS}/Services_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)
endif()

# A program that exits with stand-ins in the holders: they must be released
# in the reverse of the holders' definition order, the root last.
add_executable(vdk_environment_exit_order_test ${VDK_CORE_TESTS}/EnvironmentExitOrder_test.cpp)
target_link_libraries(vdk_environment_exit_order_test PRIVATE vdklib::vdk vdk_test_support)
vdk_set_warnings(vdk_environment_exit_order_test)
add_test(NAME vdk_environment_exit_order_test COMMAND vdk_environment_exit_order_test)
