# The UTF-8 encoders against ICU and glibc iconv, with memcpy as the limit.
pkg_check_modules(VDK_BENCH_ICU_UC IMPORTED_TARGET icu-uc)
if(TARGET PkgConfig::VDK_BENCH_ICU_UC)
  add_executable(encoding_bench ${CMAKE_CURRENT_LIST_DIR}/encoding_bench.cpp
    ${PROJECT_SOURCE_DIR}/vdklib/text/VDKEncodingUTF8.cpp)
  target_link_libraries(encoding_bench PRIVATE vdklib::interfaces PkgConfig::VDK_BENCH_ICU_UC benchmark::benchmark)
  vdk_set_warnings(encoding_bench)
endif()
