# The kit's base (vdklib/core): the environment and its release at exit,
# the object model, collections, VDKString and the environment services.
set(VDK_CORE_TESTS ${CMAKE_CURRENT_LIST_DIR}/core)

# vdk_add_exit_test(<name> <source> <libraries...>)
# A program that checks, from its own .fini_array, what static destruction
# left behind. glibc runs that after the static destructors of the program
# itself but before those of its shared libraries, so the libraries whose
# destructors are checked are built into the program, whatever the build's
# library type.
function(vdk_add_exit_test name source)
  list(TRANSFORM ARGN REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE objects)
  add_executable(${name} ${source} ${objects})
  target_link_libraries(${name} PRIVATE vdklib::interfaces)
  vdk_set_warnings(${name})
endfunction()

if(TARGET vdklib::runtime)
  # Set-up and take-down over a wrapping test root.
  vdk_add_test(vdk_environment_test
    SOURCES ${VDK_CORE_TESTS}/Environment_test.cpp
    LIBS vdklib::vdk vdklib::runtime vdk_test_support)

  # A program that exits with the environment still built: the holders must
  # release everything during static destruction, while the runtime still
  # works. It fails if any runtime object is left afterwards.
  vdk_add_exit_test(vdk_environment_exit_test ${VDK_CORE_TESTS}/EnvironmentExit_test.cpp vdk_core vdk_runtime)
  target_link_libraries(vdk_environment_exit_test PRIVATE pugixml::pugixml)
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
vdk_add_exit_test(vdk_environment_exit_order_test ${VDK_CORE_TESTS}/EnvironmentExitOrder_test.cpp vdk_core)
target_link_libraries(vdk_environment_exit_order_test PRIVATE vdk_test_support)
add_test(NAME vdk_environment_exit_order_test COMMAND vdk_environment_exit_order_test)
