# The process-facing platform pieces: running tools, deadlines, the process
# table, property lists, accounts, and permission changes over a tree.
vdk_add_test(platform_processes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ToolRunner_test.cpp
  LIBS vdklib::platform)
