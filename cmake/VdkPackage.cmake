# Exports the libraries as the CMake package "vdklib":
#   find_package(vdklib) -> vdklib::interfaces, vdklib::runtime,
#   vdklib::graphics, vdklib::vdk (over the kit's concerns vdklib::core,
#   vdklib::text, vdklib::geometry and vdklib::imaging), vdklib::mac and the
#   platform targets under it (vdklib::platform, vdklib::corefoundation,
#   vdklib::applicationservices, vdklib::carbon)
# and, for hosts that do not use CMake, the pkg-config file "vdklib.pc" for
# the whole kit (the kit, its bridges, both runtimes and their libraries).
include(CMakePackageConfigHelpers)

set(VDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vdklib)

install(EXPORT vdklibTargets NAMESPACE vdklib:: DESTINATION ${VDK_CMAKE_DIR})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/vdklibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vdklibConfig.cmake
  INSTALL_DESTINATION ${VDK_CMAKE_DIR})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/vdklibConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/vdklibConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vdklibConfigVersion.cmake
  DESTINATION ${VDK_CMAKE_DIR})

# Relocatable: the prefix is found from the file's own place.
configure_file(${CMAKE_CURRENT_LIST_DIR}/vdklib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vdklib.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vdklib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
