# Run by the vdk_readme_example test (cmake -P): the README shows the drawing
# host that the package tests build and run, examples/hello.cpp, as it is.
# Expects: README, EXAMPLE.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "```cpp\n${example}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${EXAMPLE} as it is, in a ```cpp block")
endif()
