# The shell launcher's argument splitter against a plain reference version.
if(TARGET vdklib::mac)
  vdk_add_fuzzer(mac_shell_arguments_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MacShellArguments_fuzz.cpp
    LIBS vdklib::mac
    RUNS 200000)
endif()
