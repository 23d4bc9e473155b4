# Strict warnings for the project's own targets only; consumers of the
# installed package never inherit them.
function(vdk_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion-null)
endfunction()
