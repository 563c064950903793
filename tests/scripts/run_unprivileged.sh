#!/bin/sh
# Runs the GoogleTest cases FILTER of BINARY as a user that file modes hold for. The cases of a
# file the process may not read skip themselves under root, which reads every file whatever
# its mode; CI runs as root, so there they run as the unprivileged "nobody" (the build
# directory is readable by everyone). A run in which a case skipped, or none ran, fails.
set -eu
binary=$1
filter=$2
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv is needed to run $filter as nobody" >&2; exit 1; }
    group=$(id -gn nobody) || { echo "no user nobody to run $filter as" >&2; exit 1; }
    set -- setpriv --reuid=nobody --regid="$group" --clear-groups "$binary"
else
    set -- "$binary"
fi
output=$("$@" --gtest_filter="$filter" 2>&1) || { echo "$output"; exit 1; }
echo "$output"
case "$output" in
    *"[  SKIPPED ]"*) echo "a case skipped as $(id -un)" >&2; exit 1 ;;
    *"[  PASSED  ]"*) ;;
    *) echo "no case ran" >&2; exit 1 ;;
esac
