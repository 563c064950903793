#!/usr/bin/env bash
# Run by the ExampleService test: installs this build into a fresh prefix, builds the example
# service (examples/service) against the installed package, and runs it on a copy of the
# bundled definitions: it must start, keep the alarm table in step, route the library's traces
# into its own log, accept a compatible edit and refuse an incompatible one on SIGHUP while
# alarms go on, and shut down cleanly on SIGTERM (under ASan also without a leak).
# Arguments: BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER [SANITIZE, comma-separated]
set -euo pipefail
build=$1 src=$2 work=$3 generator=$4 cxx=$5 sanitize=${6:-}

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
flags=()
if [ -n "$sanitize" ]; then
  flags=("-DCMAKE_CXX_FLAGS=-fsanitize=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$sanitize")
fi
cmake -S "$src/examples/service" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "${flags[@]}" \
  >"$work/configure.log"
cmake --build "$work/build" >"$work/build.log"

cp -r "$src/examples/kort_root" "$work/root"
module=$work/root/common/alarm/conf/transport_alarm_define_ext.xml
log=$work/service.log
"$work/build/alarm_service" --root "$work/root" --db "$work/fmdb.sqlite" \
  --alarm-interval-ms 50 >"$log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $1" >&2
  cat "$log" >&2
  exit 1
}
# Waits (at most 30 s) until the log has a line matching the pattern (grep -E).
wait_for() {
  for _ in $(seq 1 300); do
    grep -qE -- "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no line matching: $1"
}
count() { grep -cE -- "$1" "$log" || true; }

wait_for '^service ready, pid '
wait_for '^service fields [0-9]+, severity column SEVERITY, LOCATION is location, text slot 2/0 is opticalPath, location limit 255$'
wait_for '^service table tbl_alm_log created, [0-9]+ columns$'
wait_for '^library 3 16 QZFMAlarmFieldPropManagerFactory m_config inited$'
wait_for '^service alarm 2: strategy -?[0-9]+ key .* opticalPath=n/a$'

# A compatible edit: a new field in a free slot (and in the table), a changed default.
sed -i -e 's|defaultValue="n/a"|defaultValue="unset"|' \
  -e 's|^\(.*<opticalPath .*\)$|\1\n    <spanName type="StrExt" group="2" index="1" length="64" dbName="SPANNAME" isDBnullAllowed="true"/>|' \
  -e 's|^\(\s*\)<opticalPath/>|\1<opticalPath/><spanName/>|' "$module"
kill -HUP "$pid"
wait_for '^service reload accepted: added=\[spanName\] removed=\[\] changed=\[opticalPath\(defaultValue\)\]'
wait_for '^service table tbl_alm_log reconciled, [0-9]+ columns$'
wait_for 'opticalPath=unset$'

# An incompatible edit: an existing field's column renamed. Refused; alarms go on as before.
sed -i 's|dbName="FIBERCUTFLAG"|dbName="FIBERCUT"|' "$module"
kill -HUP "$pid"
wait_for '^service reload refused: [1-9][0-9]* reason\(s\)$'
wait_for '^service   transport_alarm_define_ext.xml:[0-9]+: fiberCutFlag: '
before=$(count 'opticalPath=unset$')
for _ in $(seq 1 100); do
  [ "$(count 'opticalPath=unset$')" -gt "$before" ] && break
  sleep 0.1
done
[ "$(count 'opticalPath=unset$')" -gt "$before" ] || fail "alarms stopped after the refused reload"

kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
trap - EXIT
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
grep -qE '^service reloads 2, refused 1$' "$log" || fail "reload status"
[ "$(tail -n 1 "$log")" = "service stopped" ] || fail "the last line is not the shut-down"
echo "example service: ok"
