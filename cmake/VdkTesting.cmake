find_package(GTest REQUIRED)
include(GoogleTest)

# --- Tests that watch the machine's processes -------------------------------
#
# The helper's census and the Process Manager look at every process of the
# machine. A test built on them would wait on, or in kill mode kill, another
# test's processes or a developer's own running suite, so it runs where it
# sees only its own: in a PID namespace of its own (its own /proc, and a /tmp
# of its own that hides its processes' bundles from censuses outside) when
# the machine allows one, or else one at a time behind a CTest lock.
#
# VDK_TEST_PROCESS_ISOLATION: "auto" tries a namespace at configure time and
# falls back to the lock; "namespace" insists on one; "lock" never tries.
set(VDK_TEST_PROCESS_ISOLATION auto CACHE STRING
  "How tests that watch processes are kept apart: auto, namespace or lock")
set_property(CACHE VDK_TEST_PROCESS_ISOLATION PROPERTY STRINGS auto namespace lock)

# The libraries that look at every process; a test linking one, directly or
# through other libraries, is kept apart.
set(VDK_PROCESS_WATCHING_LIBRARIES vdk_install vdk_install_fault_points vdk_applicationservices)
set(VDK_PROCESS_LOCK vdk_machine_processes)

# Sets `out` to a command prefix that runs a program in fresh PID and mount
# namespaces with its own /proc and /tmp (RunWithPrivateTmp.sh), or to "" when
# this machine allows none. As root the namespaces need nothing more; a user
# needs an unprivileged user namespace, where the launcher mounts as its root
# and then gives the test back the user's own IDs (RunWithPrivateTmp.sh), so
# that tests that need root still see that they lack it. The test is the
# namespace's first process:
# whatever it leaves running ends with it, and orphans of its children come
# back to it.
function(_vdk_find_namespace_launcher out)
  set(${out} "" PARENT_SCOPE)
  find_program(VDK_UNSHARE unshare)
  if(NOT VDK_UNSHARE)
    return()
  endif()
  foreach(namespaces "--pid" "--user;--map-root-user;--pid")
    set(launcher ${VDK_UNSHARE} ${namespaces} --fork --mount-proc --kill-child
      /bin/sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunWithPrivateTmp.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} --)
    execute_process(COMMAND ${launcher} true RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
      set(${out} "${launcher}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(VDK_TEST_NAMESPACE_LAUNCHER "")
if(NOT VDK_TEST_PROCESS_ISOLATION STREQUAL "lock")
  _vdk_find_namespace_launcher(VDK_TEST_NAMESPACE_LAUNCHER)
  if(NOT VDK_TEST_NAMESPACE_LAUNCHER AND VDK_TEST_PROCESS_ISOLATION STREQUAL "namespace")
    message(FATAL_ERROR "VDK_TEST_PROCESS_ISOLATION is namespace, but this machine allows no PID namespace")
  endif()
endif()
if(VDK_TEST_NAMESPACE_LAUNCHER)
  message(STATUS "Tests that watch processes run in PID namespaces of their own")
else()
  message(STATUS "Tests that watch processes run one at a time (CTest lock ${VDK_PROCESS_LOCK})")
endif()

# Sets `out` to whether `target` links one of VDK_PROCESS_WATCHING_LIBRARIES,
# directly or through the libraries it links.
function(_vdk_watches_processes target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST VDK_PROCESS_WATCHING_LIBRARIES)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${item} ${property})
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# --- Labels -----------------------------------------------------------------
#
# Every test carries one CTest label, its group, taken from where the file
# that registers it lies (relative to the project), so a fragment moved to
# another folder takes the label of its new place. Pairs of a pattern and a
# label; the first pattern that matches wins, "unit" when none does. (The
# fuzzers label themselves "fuzz" in fuzz/.)
set(VDK_TEST_LABEL_RULES
  "^tests/install/" install
  "^tests/package/" package
  "/mac|^tests/platform/(frameworks|coregraphics)\\.cmake$" bridges
  "graphics|imaging" graphics)

# Sets `out` to the label of the tests that the file `listFile` registers.
function(vdk_test_label_for listFile out)
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${listFile})
  set(rules ${VDK_TEST_LABEL_RULES})
  while(rules)
    list(POP_FRONT rules pattern label)
    if(where MATCHES "${pattern}")
      set(${out} ${label} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${out} unit PARENT_SCOPE)
endfunction()

# Labels, after `listFile` was included, the tests it added with add_test
# (those of vdk_add_test label themselves): every test of this folder not in
# `before` that has no label yet.
function(vdk_label_tests_added_by listFile before)
  vdk_test_label_for(${listFile} label)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST before)
      get_test_property(${test} LABELS labels)
      if(NOT labels)
        set_tests_properties(${test} PROPERTIES LABELS ${label})
      endif()
    endif()
  endforeach()
endfunction()

# --- Registration -------------------------------------------------------------

# vdk_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABEL <label>]
#              [PROPERTIES ...])
# Builds one GoogleTest executable and registers each of its tests with CTest;
# PROPERTIES are CTest properties given to every one of them. LABEL replaces
# the label of the calling file's folder. A test linking a library that
# watches processes is kept apart from the others (see above).
function(vdk_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vdk_set_warnings(${name})
  if(NOT ARG_LABEL)
    vdk_test_label_for(${CMAKE_CURRENT_LIST_FILE} ARG_LABEL)
  endif()
  set(properties TIMEOUT 600 LABELS ${ARG_LABEL})
  _vdk_watches_processes(${name} watches)
  if(watches AND VDK_TEST_NAMESPACE_LAUNCHER)
    # Discovery and every run go through the launcher.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${VDK_TEST_NAMESPACE_LAUNCHER}")
  elseif(watches)
    list(APPEND properties RESOURCE_LOCK ${VDK_PROCESS_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties} ${ARG_PROPERTIES})
endfunction()
