# Exports the libraries as the CMake package "vdklib":
#   find_package(vdklib) -> vdklib::interfaces, vdklib::runtime,
#   vdklib::graphics, vdklib::vdk (over the kit's concerns vdklib::core,
#   vdklib::text, vdklib::geometry and vdklib::imaging), vdklib::mac and the
#   platform targets under it (vdklib::platform, vdklib::corefoundation,
#   vdklib::applicationservices, vdklib::carbon)
# (the pkg-config files are made in VdkPkgConfig.cmake).
include(CMakePackageConfigHelpers)

set(VDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vdklib)
# Whether the config must find the libraries' own dependencies, and the
# pkg-config modules among them, as the build found them (vdk_find_modules).
if(BUILD_SHARED_LIBS)
  set(VDK_STATIC_LIBRARIES FALSE)
else()
  set(VDK_STATIC_LIBRARIES TRUE)
endif()
set(VDK_CONFIG_FIND_MODULES "")
set(VDK_CONFIG_MODULE_NAMES "")
get_property(vdk_found_modules GLOBAL PROPERTY VDK_FOUND_MODULES)
foreach(entry IN LISTS vdk_found_modules)
  string(REGEX MATCH "^([^=]+)=(.*)$" entry "${entry}")
  string(APPEND VDK_CONFIG_FIND_MODULES
    "    pkg_check_modules(vdklib_${CMAKE_MATCH_1} QUIET IMPORTED_TARGET ${CMAKE_MATCH_2})\n")
  string(APPEND VDK_CONFIG_MODULE_NAMES " ${CMAKE_MATCH_1}")
endforeach()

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

