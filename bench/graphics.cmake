# The graphics runtime against the libraries it wraps (libpng, TurboJPEG,
# pango, cairo) in-process and against Pillow (a python3 subprocess timing
# the same files and pixels in the same run), with ratios and errors.
if(TARGET vdklib::graphics)
  pkg_check_modules(VGS_BENCH_PEERS REQUIRED IMPORTED_TARGET cairo pangocairo libpng libturbojpeg)
  add_executable(graphics_bench ${CMAKE_CURRENT_LIST_DIR}/graphics_bench.cpp)
  target_link_libraries(graphics_bench PRIVATE vdklib::graphics vdklib::runtime
    PkgConfig::VGS_BENCH_PEERS vdk_bench_main)
  vdk_set_warnings(graphics_bench)
endif()
