// Runs one merge, so that tests can interrupt it from outside:
//   merge_driver <update folder> <product folder>
// Exits 0 when the merge succeeded, 255 when it failed, 2 on bad usage.
#include "install/Merge.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  return MoveDirectory(argv[1], argv[2]) ? 0 : 255;
}
