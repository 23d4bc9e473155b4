# The process-facing platform pieces: running tools, deadlines, the process
# table, property lists, accounts, and permission changes over a tree.
vdk_add_test(platform_processes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ToolRunner_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessTable_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PropertyList_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserAccounts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreePermissions_test.cpp
  LIBS vdklib::platform vdk_test_support)
