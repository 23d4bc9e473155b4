# Run by the vdk_package_consumer test (cmake -P); kept out of the folder
# whose *.cmake files are included as test fragments.
# Installs the built project into a staging folder (DESTDIR: inside it the
# paths are the configured prefix and libdir, /usr/lib/x86_64-linux-gnu in a
# packager's build), then builds and runs the consumer programs and the
# examples against it with find_package(vdklib) and with pkg-config alone.
# Expects: BUILD_DIR and BuildHosts.cmake's variables.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/BuildHosts.cmake)

set(ENV{DESTDIR} ${WORK_DIR}/staging)
run(${CMAKE_COMMAND} --install ${BUILD_DIR})
unset(ENV{DESTDIR})
build_hosts(${WORK_DIR}/staging)
