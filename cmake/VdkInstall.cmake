# Where and how the project's libraries and headers are installed.
#
# Headers go below one folder of the project's own, ${VDK_INSTALL_INCLUDEDIR}
# (include/vdklib), keeping the paths hosts include today: "runtime/...",
# "vdklib/..." and, through the platform folder, <CoreGraphics/...>.
#
# Install components, one Debian package each (cmake/VdkCPack.cmake):
#   libraries    the shared libraries (nothing in a static build)
#   development  headers, the link-time names of the libraries, static
#                libraries, the CMake package and the pkg-config files; the
#                default component, so a plain install(FILES) lands here
#   helper       the install helper
set(VDK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vdklib)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)

# While the major version is 0 every minor release may change the ABI (the
# CMake package accepts only the same minor version), so the SONAME carries
# MAJOR.MINOR: libvdk_core.so.0.1. From 1.0 on it carries the major version alone.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(VDK_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(VDK_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# vdk_find_modules(<NAME> <pkg-config modules...>)
# Finds the modules as the imported target PkgConfig::vdklib_<NAME> for the
# libraries to link, and notes them for the CMake package, which finds them
# again for a host of a static build (cmake/VdkPackage.cmake).
function(vdk_find_modules name)
  pkg_check_modules(vdklib_${name} REQUIRED IMPORTED_TARGET ${ARGN})
  list(JOIN ARGN " " modules)
  set_property(GLOBAL APPEND PROPERTY VDK_FOUND_MODULES "${name}=${modules}")
endfunction()

# vdk_install_library(<target>)
# Versions a library (VERSION/SOVERSION), makes a shared one refuse to link
# with undefined symbols (so a host of that one layer links), and installs it
# into the export set vdklibTargets.
function(vdk_install_library target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${VDK_SOVERSION})
  # Sanitizer runtimes are linked into executables only, so their shared
  # libraries keep undefined references on purpose.
  if(NOT VDK_SANITIZE AND NOT VDK_BUILD_FUZZ)
    target_link_options(${target} PRIVATE
      $<$<STREQUAL:$<TARGET_PROPERTY:${target},TYPE>,SHARED_LIBRARY>:LINKER:--no-undefined>)
  endif()
  set_property(GLOBAL APPEND PROPERTY VDK_INSTALLED_LIBRARIES ${target})
  install(TARGETS ${target} EXPORT vdklibTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endfunction()
