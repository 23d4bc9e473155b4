# Exports the libraries as the CMake package "vdklib":
#   find_package(vdklib) -> vdklib::interfaces, vdklib::runtime,
#   vdklib::graphics, vdklib::vdk (over the kit's concerns vdklib::core,
#   vdklib::text, vdklib::geometry and vdklib::imaging), vdklib::mac and the
#   platform targets under it (vdklib::platform, vdklib::corefoundation,
#   vdklib::applicationservices, vdklib::carbon)
# (the pkg-config files are made in VdkPkgConfig.cmake).
include(CMakePackageConfigHelpers)

set(VDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vdklib)
# Whether the config must find the libraries' own dependencies.
if(BUILD_SHARED_LIBS)
  set(VDK_STATIC_LIBRARIES FALSE)
else()
  set(VDK_STATIC_LIBRARIES TRUE)
endif()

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

