# The local component runtime's own behaviour.
vdk_add_test(vdk_runtime_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Root_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/String_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Collections_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileReplace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Conversion_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Resource_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Services_test.cpp
  LIBS vdklib::runtime vdk_test_support)
