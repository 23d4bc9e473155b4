#!/bin/sh
# Runs a test, the first process of the PID and mount namespaces that unshare
# made for it (see VdkTesting.cmake), with a /tmp of its own. Its temporary
# files, and the bundles of the processes it starts, are then out of sight of
# every process outside: no census there can read their Info.plist and take
# them for the suite's applications. The mount goes when the test ends.
#
#   RunWithPrivateTmp.sh FOLDER... -- PROGRAM [ARGUMENT...]
#
# Each FOLDER (the source and build trees) stays where it is even when it
# lies below /tmp, as in a clone made there: its top folder below /tmp is
# opened before the mount and bound back into the new /tmp through that
# descriptor (not canonicalised: its name reads as the new /tmp by then).
set -e
descriptor=3
kept=""
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    /tmp/?*)
      top=${1#/tmp/}
      top=${top%%/*}
      case " $kept " in
        *":$top "*) ;;  # already kept
        *)
          eval "exec $descriptor<\"/tmp/\$top\""
          kept="$kept $descriptor:$top"
          descriptor=$((descriptor + 1))
          ;;
      esac
      ;;
  esac
  shift
done
[ "$#" -gt 0 ] && shift  # the "--"
mount -t tmpfs -o mode=1777,nosuid,nodev vdk-test-tmp /tmp
for entry in $kept; do
  mkdir "/tmp/${entry#*:}"
  mount --no-canonicalize --bind "/proc/$$/fd/${entry%%:*}" "/tmp/${entry#*:}"
  eval "exec ${entry%%:*}<&-"
done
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
