# The installed package, consumed as a user would: install into a fresh
# prefix, find_package(vdklib), build and run a small program.
if(TARGET vdklib::runtime)
  # The consumer must be built with the same sanitizers as the libraries.
  set(vdk_consumer_flags "")
  if(VDK_SANITIZE)
    set(vdk_consumer_flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
  endif()
  add_test(NAME vdk_package_consumer
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
      -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
      -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCXX_FLAGS=${vdk_consumer_flags}
      -P ${CMAKE_CURRENT_LIST_DIR}/scripts/RunPackageTest.cmake)
  set_tests_properties(vdk_package_consumer PROPERTIES TIMEOUT 600)
endif()
