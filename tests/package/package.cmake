# The installed package, consumed as a user would: installed into a staging
# folder, and (in a packager's build) as the Debian packages cpack makes;
# hosts are built against each with find_package(vdklib) and pkg-config.
if(TARGET vdklib::runtime)
  # The hosts must be built with the same sanitizers as the libraries.
  set(vdk_consumer_flags "")
  if(VDK_SANITIZE)
    set(vdk_consumer_flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
  endif()
  if(BUILD_SHARED_LIBS)
    set(vdk_static_libraries OFF)
  else()
    set(vdk_static_libraries ON)
  endif()
  set(vdk_host_variables
    -DLIBDIR=${CMAKE_INSTALL_FULL_LIBDIR}
    -DSTATIC=${vdk_static_libraries}
    -DCONSUMER_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
    -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCXX_FLAGS=${vdk_consumer_flags})
  add_test(NAME vdk_package_consumer
    COMMAND ${CMAKE_COMMAND} ${vdk_host_variables}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
      -P ${CMAKE_CURRENT_LIST_DIR}/scripts/RunPackageTest.cmake)
  set_tests_properties(vdk_package_consumer PROPERTIES TIMEOUT 600 LABELS package)

  add_test(NAME vdk_readme_example
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/hello.cpp
      -P ${CMAKE_CURRENT_LIST_DIR}/scripts/CheckReadmeExample.cmake)
  set_tests_properties(vdk_readme_example PROPERTIES LABELS package)

  # The Debian packages: only from a packager's build (shared libraries,
  # prefix /usr), without sanitizers, and where lintian is at hand.
  find_program(VDK_LINTIAN lintian)
  find_program(VDK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(BUILD_SHARED_LIBS AND CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND NOT VDK_SANITIZE
     AND VDK_LINTIAN AND VDK_DPKG_SHLIBDEPS)
    add_test(NAME vdk_package_deb
      COMMAND ${CMAKE_COMMAND} ${vdk_host_variables}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}
        -DCPACK_COMMAND=${CMAKE_CPACK_COMMAND}
        -DLIBEXECDIR=${CMAKE_INSTALL_FULL_LIBEXECDIR}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/package-deb-test
        -P ${CMAKE_CURRENT_LIST_DIR}/scripts/RunDebTest.cmake)
    set_tests_properties(vdk_package_deb PROPERTIES TIMEOUT 600 LABELS package)
  endif()
endif()
