# A letter page at 2x through the kit's PDF bridge against poppler in-process,
# pdftocairo and mutool draw, same document, same run.
if(TARGET vdklib::mac AND TARGET vdklib::graphics AND TARGET vdklib::runtime)
  pkg_check_modules(BENCH_POPPLER_GLIB REQUIRED IMPORTED_TARGET poppler-glib)
  add_executable(coregraphics_bench ${CMAKE_CURRENT_LIST_DIR}/coregraphics_bench.cpp)
  target_link_libraries(coregraphics_bench PRIVATE vdklib::mac vdklib::graphics vdklib::runtime vdklib::platform
    PkgConfig::BENCH_POPPLER_GLIB vdk_bench_main)
  vdk_set_warnings(coregraphics_bench)
endif()
