# pkg-config files for hosts that do not use CMake: one per layer a host can
# link alone, and vdklib.pc for the whole kit over both runtimes.
#
#   vdklib-runtime    the component runtime (and the runtime interfaces)
#   vdklib-graphics   the graphics runtime, on vdklib-runtime
#   vdklib-kit        the component kit; a kit host also links a runtime
#   vdklib-mac        the kit's bridges and the platform frameworks they use
#   vdklib            all of the above
#
# Paths are absolute, from the install prefix and libdir given when the build
# was configured (what the Debian packages install is configured with /usr).
# The libraries' own dependencies (Requires.private, Libs.private) are named
# only in a static build: a shared library brings its own, and naming them
# would make a host install their development files for nothing.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VDK_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(VDK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${VDK_INSTALL_INCLUDEDIR}")
  set(VDK_PC_INCLUDEDIR "${VDK_INSTALL_INCLUDEDIR}")
else()
  set(VDK_PC_INCLUDEDIR "\${prefix}/${VDK_INSTALL_INCLUDEDIR}")
endif()

# Appends the line "<key>: <values...>" to the variable <fields>, unless
# there are no values.
function(vdk_append_pc_field fields key)
  if(ARGN)
    list(JOIN ARGN " " values)
    set(${fields} "${${fields}}${key}: ${values}\n" PARENT_SCOPE)
  endif()
endfunction()

# vdk_add_pkgconfig(<name> DESCRIPTION <text> [REQUIRES <modules...>]
#   [LIBS <libraries...>] [CFLAGS <flags...>]
#   [STATIC_REQUIRES <modules...>] [STATIC_LIBS <flags...>])
# Writes and installs <name>.pc; LIBS are the layer's own libraries, most
# dependent first.
function(vdk_add_pkgconfig name)
  cmake_parse_arguments(PC "" "DESCRIPTION" "REQUIRES;LIBS;CFLAGS;STATIC_REQUIRES;STATIC_LIBS" ${ARGN})
  if(BUILD_SHARED_LIBS)
    unset(PC_STATIC_REQUIRES)
    unset(PC_STATIC_LIBS)
  endif()
  list(TRANSFORM PC_LIBS PREPEND "-l")
  if(PC_LIBS)
    list(PREPEND PC_LIBS "-L\${libdir}")
  endif()
  # Only the fields this layer has.
  set(VDK_PC_FIELDS "")
  vdk_append_pc_field(VDK_PC_FIELDS Requires ${PC_REQUIRES})
  vdk_append_pc_field(VDK_PC_FIELDS Requires.private ${PC_STATIC_REQUIRES})
  vdk_append_pc_field(VDK_PC_FIELDS Cflags ${PC_CFLAGS})
  vdk_append_pc_field(VDK_PC_FIELDS Libs ${PC_LIBS})
  vdk_append_pc_field(VDK_PC_FIELDS Libs.private ${PC_STATIC_LIBS})
  set(VDK_PC_NAME ${name})
  set(VDK_PC_DESCRIPTION ${PC_DESCRIPTION})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vdklib-layer.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

vdk_add_pkgconfig(vdklib-runtime
  DESCRIPTION "The component runtime of vdklib and the runtime interfaces"
  LIBS vdk_runtime
  CFLAGS "-I\${includedir}"
  STATIC_REQUIRES pugixml)
vdk_add_pkgconfig(vdklib-graphics
  DESCRIPTION "The graphics runtime of vdklib"
  REQUIRES vdklib-runtime
  LIBS vdk_graphics
  STATIC_REQUIRES cairo pangocairo fontconfig libpng libturbojpeg)
vdk_add_pkgconfig(vdklib-kit
  DESCRIPTION "The component kit of vdklib, over the runtime interfaces (link a runtime too)"
  LIBS vdk_imaging vdk_geometry vdk_text vdk_core
  CFLAGS "-I\${includedir}")
vdk_add_pkgconfig(vdklib-mac
  DESCRIPTION "The bridges of vdklib's component kit to the platform frameworks"
  REQUIRES vdklib-kit
  LIBS vdk_mac vdk_iconservices vdk_coregraphics vdk_carbon vdk_applicationservices vdk_corefoundation vdk_platform
  CFLAGS "-I\${includedir}/platform"
  STATIC_REQUIRES libmagic pugixml liburiparser glib-2.0 cairo poppler-glib poppler-cpp
  STATIC_LIBS -l${CMAKE_DL_LIBS} -pthread)
vdk_add_pkgconfig(vdklib
  DESCRIPTION "The component kit of vdklib with its bridges over its component and graphics runtimes"
  REQUIRES vdklib-mac vdklib-graphics)
