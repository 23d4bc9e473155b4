#!/bin/sh
# Runs a test, the first process of the PID and mount namespaces that unshare
# made for it (see VdkTesting.cmake), with a /tmp of its own. Its temporary
# files, and the bundles of the processes it starts, are then out of sight of
# every process outside: no census there can read their Info.plist and take
# them for the suite's applications. The mount goes when the test ends.
set -e
mount -t tmpfs -o mode=1777,nosuid,nodev vdk-test-tmp /tmp
export TMPDIR=/tmp
exec "$@"
