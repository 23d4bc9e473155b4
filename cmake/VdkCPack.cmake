# Debian packages, made by `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=ON (GNUInstallDirs then
# picks the multiarch library folder). One package per install component
# (cmake/VdkInstall.cmake):
#   libvdklib<SOVERSION>   the shared libraries
#   libvdklib-dev          headers, CMake package, pkg-config files
#   vdklib-installhelper   the install helper, under libexec/vdklib
# Each carries /usr/share/doc/<package>/copyright (from LICENSE) and its
# changelogs.
set(VDK_DEB_LIBRARIES libvdklib${VDK_SOVERSION})
set(VDK_DEB_DEVELOPMENT libvdklib-dev)
set(VDK_DEB_HELPER vdklib-installhelper)
set(VDK_DEB_RELEASE 1)
set(VDK_DEB_MAINTAINER "vdklib maintainers <maintainers@vdklib.example>" CACHE STRING
  "Maintainer field of the Debian packages")
set(VDK_DEB_DIR ${PROJECT_BINARY_DIR}/debian)

# --- /usr/share/doc/<package>: copyright, changelogs, lintian overrides -------

# The machine-readable copyright file of every package, from LICENSE.
function(vdk_write_deb_copyright output)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright[^\n]*" holder "${license}")
  string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" holder "${holder}")
  # Continuation lines start with a space; an empty line becomes " .".
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REPLACE "\n" "\n " license " ${license}")
  string(REGEX REPLACE "\n +\n" "\n .\n" license "${license}")
  string(REGEX REPLACE "\n +\n" "\n .\n" license "${license}")
  file(WRITE ${output}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n\n"
    "Files: *\nCopyright: ${holder}\nLicense: Expat\n${license}\n")
endfunction()

# gzip -9n, as Debian wants changelogs: no name, no time stamp.
function(vdk_gzip input output)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${input} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${input}")
  endif()
endfunction()

set(VDK_DEB_VERSION ${PROJECT_VERSION}-${VDK_DEB_RELEASE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${VDK_DEB_DIR}/changelog.Debian @ONLY)
vdk_gzip(${VDK_DEB_DIR}/changelog.Debian ${VDK_DEB_DIR}/changelog.Debian.gz)
set(vdk_deb_docs ${VDK_DEB_DIR}/changelog.Debian.gz)
foreach(source LICENSE CHANGELOG.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  vdk_write_deb_copyright(${VDK_DEB_DIR}/copyright)
  list(APPEND vdk_deb_docs ${VDK_DEB_DIR}/copyright)
else()
  message(WARNING "No LICENSE: the Debian packages will lack their copyright file")
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  vdk_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${VDK_DEB_DIR}/changelog.gz)
  list(APPEND vdk_deb_docs ${VDK_DEB_DIR}/changelog.gz)
endif()

# Only in the packages (a component install); a plain `cmake --install` skips them.
foreach(component libraries development helper)
  string(TOUPPER ${component} upper)
  install(FILES ${vdk_deb_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VDK_DEB_${upper}}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libraries.lintian-overrides.in
  ${VDK_DEB_DIR}/${VDK_DEB_LIBRARIES} @ONLY)
install(FILES ${VDK_DEB_DIR}/${VDK_DEB_LIBRARIES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  COMPONENT libraries EXCLUDE_FROM_ALL)

# --- the packages -------------------------------------------------------------
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "vdklib maintainers")
set(CPACK_PACKAGE_CONTACT ${VDK_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries development helper)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_COMPONENT_HELPER_DEPENDS libraries)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VDK_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the helper's own libraries in the build tree; the
# helper's package depends on theirs through CPACK_COMPONENT_HELPER_DEPENDS.
get_property(vdk_libraries GLOBAL PROPERTY VDK_INSTALLED_LIBRARIES)
list(TRANSFORM vdk_libraries REPLACE "(.+)" "$<TARGET_FILE_DIR:\\1>")
set(vdk_cpack_project "set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS \"$<JOIN:$<REMOVE_DUPLICATES:${vdk_libraries}>,;>\")\n")
if(NOT BUILD_SHARED_LIBS)
  # The packages hold the shared libraries; a static build has none to give.
  string(APPEND vdk_cpack_project
    "message(FATAL_ERROR \"The Debian packages are made from a build configured with -DBUILD_SHARED_LIBS=ON\")\n")
endif()
file(GENERATE OUTPUT ${VDK_DEB_DIR}/CPackProject.cmake CONTENT "${vdk_cpack_project}")
set(CPACK_PROJECT_CONFIG_FILE ${VDK_DEB_DIR}/CPackProject.cmake)

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME ${VDK_DEB_LIBRARIES})
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # only this package has libraries
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION "component kit and runtimes - shared libraries
The component kit (strings, collections, services, locale, text files,
geometry and imaging), its bridges to the platform frameworks, and this
project's implementations of the component runtime and of the graphics
runtime (over cairo, pango, libpng and TurboJPEG).
.
This package holds the shared libraries.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${VDK_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "component kit and runtimes - development files
The component kit (strings, collections, services, locale, text files,
geometry and imaging), its bridges to the platform frameworks, and this
project's implementations of the component runtime and of the graphics
runtime.
.
This package holds the headers (below /usr/include/vdklib), the CMake
package (find_package(vdklib)) and the pkg-config files: vdklib for the
whole kit, vdklib-runtime, vdklib-graphics, vdklib-kit and vdklib-mac for
one layer each.")

set(CPACK_DEBIAN_HELPER_PACKAGE_NAME ${VDK_DEB_HELPER})
set(CPACK_DEBIAN_HELPER_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_HELPER_DESCRIPTION "install helper of the desktop suite
The program that finishes an update of the suite: it waits out or ends the
suite's running applications, opens up the shared folders, merges the
product folder's update folder into it and runs the suite's system
component once to finish.
.
It is installed off the command search path, as
${CMAKE_INSTALL_FULL_LIBEXECDIR}/vdklib/installhelper, for a product to copy
beside itself.")

include(CPack)
