#!/bin/sh
# Runs a test, the first process of the PID and mount namespaces that unshare
# made for it (see VdkTesting.cmake), with a /tmp of its own. Its temporary
# files, and the bundles of the processes it starts, are then out of sight of
# every process outside: no census there can read their Info.plist and take
# them for the suite's applications. The mount goes when the test ends.
set -e
mount -t tmpfs -o mode=1777,nosuid,nodev vdk-test-tmp /tmp
export TMPDIR=/tmp
# A user without root gets here as root of a user namespace, root only in
# name; the test must run as the user it is, so it gets the user's own IDs
# back in a namespace nested inside.
read -r inner outer count </proc/self/uid_map
if [ "$inner" != "$outer" ]; then
  read -r inner outerGroup count </proc/self/gid_map
  exec unshare --map-user="$outer" --map-group="$outerGroup" -- "$@"
fi
exec "$@"
