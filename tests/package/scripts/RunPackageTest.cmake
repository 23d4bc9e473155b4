# Run by the vdk_package_consumer test (cmake -P); kept out of the folder
# whose *.cmake files are included as test fragments.
# Installs the built project into a fresh prefix, then configures, builds
# and runs the consumer project against it with find_package(vdklib), and
# builds the three programs once more with only pkg-config's flags.
# Expects: BUILD_DIR, SOURCE_DIR, WORK_DIR, CXX_COMPILER, CXX_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
run(${WORK_DIR}/build/graphics_consumer ${WORK_DIR}/graphics-consumer.png)
run(${WORK_DIR}/build/imaging_consumer)

set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/prefix/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs vdklib
  OUTPUT_VARIABLE pkg_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know vdklib")
endif()
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")
foreach(source main graphics imaging)
  run(${CXX_COMPILER} -std=c++20 ${extra_flags} ${SOURCE_DIR}/${source}.cpp
      -o ${WORK_DIR}/${source}-pkg-config ${pkg_flags})
endforeach()
run(${WORK_DIR}/main-pkg-config)
run(${WORK_DIR}/graphics-pkg-config ${WORK_DIR}/graphics-pkg-config.png)
run(${WORK_DIR}/imaging-pkg-config)
