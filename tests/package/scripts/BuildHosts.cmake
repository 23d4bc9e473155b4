# Included by the package tests (cmake -P). build_hosts(<root>) builds hosts
# against a tree installed under <root> (a DESTDIR, or the unpacked Debian
# packages) as their authors would: the consumer programs and the examples
# with find_package(vdklib), then each once more with pkg-config's flags
# alone; then runs them all and checks the pictures they write.
# Expects: LIBDIR (the build's absolute libdir, as inside the tree), STATIC
# (whether the libraries are static), CONSUMER_DIR, EXAMPLES_DIR, WORK_DIR,
# CXX_COMPILER, CXX_FLAGS.

function(run)
  cmake_parse_arguments(RUN "" "IN" "" ${ARGN})
  if(NOT RUN_IN)
    set(RUN_IN ${WORK_DIR})
  endif()
  execute_process(COMMAND ${RUN_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${RUN_IN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${RUN_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# A PNG file of some size: what each drawing host must leave behind.
function(expect_png file)
  file(READ ${file} magic LIMIT 8 HEX)
  file(SIZE ${file} size)
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR size LESS 100)
    message(FATAL_ERROR "not a PNG picture: ${file}")
  endif()
endfunction()

# find_package(vdklib) says nothing of the dependencies it looks for.
function(build_with_find_package root project source_dir)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${WORK_DIR}/${project}
      -Dvdklib_DIR=${root}${LIBDIR}/cmake/vdklib
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror ${CXX_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot configure ${source_dir} against the installed package")
  endif()
  if(output MATCHES "Checking for module|Found PkgConfig|Found Threads")
    message(FATAL_ERROR "find_package(vdklib) is not quiet")
  endif()
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${project})
endfunction()

# pkg-config finds the tree's files first and puts <root> before the paths
# they name (the system's own modules, needed only by static libraries, keep
# working: their folders are the compiler's and linker's defaults anyway).
function(build_with_pkg_config root source modules output)
  set(ENV{PKG_CONFIG_PATH} ${root}${LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
  set(static "")
  if(STATIC)
    set(static --static)
  endif()
  execute_process(COMMAND pkg-config --cflags --libs ${static} ${modules}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know ${modules}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
  run(${CXX_COMPILER} -std=c++20 -Wall -Wextra -Werror ${extra} ${source} -o ${output} ${flags})
endfunction()

# Runs one way's programs (consumers and examples in their folders); the
# pictures go to <pictures>.
function(run_hosts consumers examples pictures)
  file(MAKE_DIRECTORY ${pictures})
  run(${consumers}/consumer)
  run(${consumers}/graphics_consumer ${pictures}/graphics-consumer.png)
  run(${consumers}/imaging_consumer)
  run(${examples}/hello IN ${pictures})  # writes hello.png where it runs
  run(${examples}/pdf_page ${EXAMPLES_DIR}/page.pdf ${pictures}/page.png)
  foreach(picture graphics-consumer hello page)
    expect_png(${pictures}/${picture}.png)
  endforeach()
endfunction()

function(build_hosts root)
  # The programs find the tree's shared libraries.
  set(ENV{LD_LIBRARY_PATH} ${root}${LIBDIR})

  build_with_find_package(${root} consumer ${CONSUMER_DIR})
  build_with_find_package(${root} examples ${EXAMPLES_DIR})

  # Each host with the fewest modules it needs.
  set(bin ${WORK_DIR}/pkg-config)
  file(MAKE_DIRECTORY ${bin})
  build_with_pkg_config(${root} ${CONSUMER_DIR}/main.cpp "vdklib" ${bin}/consumer)
  build_with_pkg_config(${root} ${CONSUMER_DIR}/graphics.cpp "vdklib-graphics" ${bin}/graphics_consumer)
  build_with_pkg_config(${root} ${CONSUMER_DIR}/imaging.cpp "vdklib-kit;vdklib-graphics" ${bin}/imaging_consumer)
  build_with_pkg_config(${root} ${EXAMPLES_DIR}/hello.cpp "vdklib-graphics" ${bin}/hello)
  build_with_pkg_config(${root} ${EXAMPLES_DIR}/pdf_page.cpp "vdklib" ${bin}/pdf_page)

  run_hosts(${WORK_DIR}/consumer ${WORK_DIR}/examples ${WORK_DIR}/pictures-find-package)
  run_hosts(${bin} ${bin} ${WORK_DIR}/pictures-pkg-config)
endfunction()
