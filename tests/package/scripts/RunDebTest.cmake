# Run by the vdk_package_deb test (cmake -P): makes the Debian packages with
# cpack, has lintian check them (it prints its warnings; an error fails),
# checks where they put things, unpacks them into one folder and builds and
# runs the hosts against what they hold (BuildHosts.cmake). Installs nothing
# on the machine.
# Expects: BUILD_DIR, CPACK_COMMAND, LIBEXECDIR (absolute) and
# BuildHosts.cmake's variables.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/BuildHosts.cmake)

run(${CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/debs)
file(GLOB debs ${WORK_DIR}/debs/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected three packages, cpack made: ${debs}")
endif()
run(lintian --fail-on error ${debs})

set(root ${WORK_DIR}/root)
foreach(deb IN LISTS debs)
  execute_process(COMMAND dpkg-deb --field ${deb} Package OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
  if(NOT contents MATCHES " \\./usr/share/doc/${package}/copyright\n")
    message(FATAL_ERROR "${package} has no copyright file")
  endif()
  if(contents MATCHES " \\./(usr/)?s?bin/")
    message(FATAL_ERROR "${package} puts a program on the command search path")
  endif()
  run(dpkg-deb --extract ${deb} ${root})
endforeach()
if(NOT EXISTS ${root}${LIBEXECDIR}/vdklib/installhelper)
  message(FATAL_ERROR "the install helper is not in ${LIBEXECDIR}/vdklib")
endif()

build_hosts(${root})
