#!/usr/bin/env bash
# The formation's passwords stay in DIR/pgpass and PgBouncer's user list: a formation is started
# under strace, and no program it ran had a password among its arguments (what /proc/PID/cmdline
# shows every user), and no log or other file in DIR holds one. Then `stop --ha DIR` stops it.
# Runs where the high-availability suite runs (scripts/test started a formation, or CI).
set -euo pipefail
source_dir=$1
if [[ -z ${ALARMDEF_TEST_HA_URI:-} && ${CI:-} != true ]]; then
    echo "no high-availability formation in this run: skipped"
    exit 77
fi
command -v strace >/dev/null || { echo "no strace"; [[ ${CI:-} == true ]] && exit 1; exit 77; }

work=$(mktemp -d /tmp/alarmdef-secrets-XXXXXX)
ha_dir=""
cleanup() {
    [[ -n $ha_dir ]] && "$source_dir/scripts/pg-ha" stop "$ha_dir" >/dev/null 2>&1 || true
    [[ -n ${tracer:-} ]] && kill "$tracer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# strace follows the formation's daemons too, so it runs until they stop: the start reports
# through a file when it is done.
strace -f -qq --seccomp-bpf -e trace=execve -s 100000 -o "$work/exec.trace" \
    bash -c '"$1/scripts/pg-cluster" start --ha >"$2/env"; echo $? >"$2/started"' _ \
    "$source_dir" "$work" &
tracer=$!
for _ in $(seq 1 1800); do [[ -f $work/started ]] && break; sleep 0.1; done
[[ -f $work/started && $(cat "$work/started") == 0 ]] || { echo "the formation did not start"; exit 1; }
ha_dir=$(sed -n "s/^export ALARMDEF_HA_DIR='\(.*\)'$/\1/p" "$work/env")
[[ -d $ha_dir ]] || { echo "no formation directory in: $(cat "$work/env")"; exit 1; }

cut -d: -f5- "$ha_dir/pgpass" >"$work/passwords"
[[ $(wc -l <"$work/passwords") -eq 4 ]] || { echo "pgpass holds $(wc -l <"$work/passwords") passwords, not 4"; exit 1; }
failed=0
while read -r password; do
    if grep -qF -- "$password" "$work/exec.trace"; then
        echo "a password on a command line:"; grep -m 3 -F -- "$password" "$work/exec.trace"
        failed=1
    fi
    found=$(grep -rlaF --exclude=pgpass --exclude=userlist.txt -- "$password" "$ha_dir" || true)
    if [[ -n $found ]]; then echo "a password in $found"; failed=1; fi
done <"$work/passwords"

"$source_dir/scripts/pg-cluster" stop --ha "$ha_dir" || { echo "stop --ha failed"; failed=1; }
if [[ -d $ha_dir ]]; then echo "stop --ha left $ha_dir"; exit 1; fi
ha_dir=""
wait "$tracer" || true
tracer=""
exit $failed
