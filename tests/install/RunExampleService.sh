#!/usr/bin/env bash
# Run by the ExampleService test: installs this build into a fresh prefix, builds the example
# service (examples/service) against the installed package with CMake and with the pkg-config
# line docs/using.md gives, and runs it on a copy of the bundled definitions: it must start,
# keep the alarm table in step, route the library's traces into its own log, accept a
# compatible edit and refuse an incompatible one on SIGHUP while alarms go on, log the reload
# status and write the live slot history after each reload, leave a removed field's column
# (with its values) to the operator, refuse a new field in that column's slot as the installed
# `alarmdef diff --live` said it would, and shut down cleanly on SIGTERM (under ASan also
# without a leak). The pkg-config build is started and stopped once.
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
stop() {
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
  [ "$(tail -n 1 "$log")" = "service stopped" ] || fail "the last line is not the shut-down"
}

# The pkg-config build, by the line docs/using.md gives (with this build's compiler and
# sanitizers in place of c++), started and stopped once.
log=$work/pkg-config.log
line=$(grep -m1 '^c++ -std=c++17 ' "$src/docs/using.md") || fail "no pkg-config line in docs/using.md"
line=${line/#c++ /\"\$cxx\" ${sanitize:+-fsanitize=$sanitize }}
line=${line/-o alarm_service /-o \"\$work/pkg-config/alarm_service\" }
mkdir -p "$work/pkg-config"
(cd "$src/examples/service" && PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" eval "$line") \
  >"$log" 2>&1 || fail "the pkg-config build failed: $line"
cp -r "$src/examples/kort_root" "$work/pkg-config/root"
"$work/pkg-config/alarm_service" --root "$work/pkg-config/root" \
  --db "$work/pkg-config/fmdb.sqlite" --alarm-interval-ms 50 >"$log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
wait_for '^service table tbl_alm_log created, [0-9]+ columns$'
wait_for '^service alarm 2: '
stop

cp -r "$src/examples/kort_root" "$work/root"
module=$work/root/common/alarm/conf/transport_alarm_define_ext.xml
log=$work/service.log
slots=$work/live-slots.json
tool=$work/prefix/bin/alarmdef
"$work/build/alarm_service" --root "$work/root" --db "$work/fmdb.sqlite" \
  --alarm-interval-ms 50 >"$log" 2>&1 &
pid=$!

wait_for '^service ready, pid '
wait_for '^service fields [0-9]+, severity column SEVERITY, LOCATION is location, text slot 2/0 is opticalPath, location limit 255$'
wait_for '^service table tbl_alm_log created, [0-9]+ columns$'
wait_for '^library 3 16 QZFMAlarmFieldPropManagerFactory m_config inited$'
wait_for '^service alarm 2: strategy -?[0-9]+ key .* opticalPath=n/a$'
wait_for "^service live slot history written to $slots\$"

# A compatible edit: a new field in a free slot (and in the table), a changed default.
sed -i -e 's|defaultValue="n/a"|defaultValue="unset"|' \
  -e 's|^\(.*<opticalPath .*\)$|\1\n    <spanName type="StrExt" group="2" index="1" length="64" dbName="SPANNAME" isDBnullAllowed="true"/>|' \
  -e 's|^\(\s*\)<opticalPath/>|\1<opticalPath/><spanName/>|' "$module"
kill -HUP "$pid"
wait_for '^service reload accepted: added=\[spanName\] removed=\[\] changed=\[opticalPath\(defaultValue\)\]'
wait_for '^service reload status: result 33000, files [0-9a-f]{16}, live [0-9a-f]{16}, retained sets 1, retained bytes [1-9][0-9]*, reloads 1, refused 0, [0-9]+ us$'
wait_for '^service table tbl_alm_log reconciled, [0-9]+ columns$'
wait_for 'opticalPath=unset$'
cp -r "$work/root" "$work/deployed"  # the files of the live set

# An incompatible edit: an existing field's column renamed. Refused; alarms go on as before.
sed -i 's|dbName="FIBERCUTFLAG"|dbName="FIBERCUT"|' "$module"
kill -HUP "$pid"
wait_for '^service reload refused: [1-9][0-9]* reason\(s\)$'
wait_for '^service   transport_alarm_define_ext.xml:[0-9]+: fiberCutFlag: '
wait_for '^service reload status: result 33002, .*, reloads 2, refused 1, '
before=$(count 'opticalPath=unset$')
for _ in $(seq 1 100); do
  [ "$(count 'opticalPath=unset$')" -gt "$before" ] && break
  sleep 0.1
done
[ "$(count 'opticalPath=unset$')" -gt "$before" ] || fail "alarms stopped after the refused reload"

# A field removed: accepted, and its column stays with its values, left to the operator.
cp "$work/deployed/common/alarm/conf/transport_alarm_define_ext.xml" "$module"
sed -i -e '/<spanName type=/d' -e 's|<spanName/>||' "$module"
kill -HUP "$pid"
wait_for '^service reload accepted: added=\[\] removed=\[spanName\]'
wait_for '^service table tbl_alm_log: left to the operator: drop column SPANNAME$'
wait_for '^service reload status: result 33000, .*, reloads 3, refused 1, '
wait_for '^service table tbl_alm_log reconciled, [0-9]+ columns$'
"$tool" table columns tbl_alm_log --db "$work/fmdb.sqlite" --root "$work/root" \
  >"$work/columns.txt" 2>&1 || fail "alarmdef table columns: $(cat "$work/columns.txt")"
grep -q SPANNAME "$work/columns.txt" || fail "the removed field's column was dropped"
rm -rf "$work/deployed" && cp -r "$work/root" "$work/deployed"

# Another field in the removed field's slot: the directories alone look compatible, the live
# slot history says what the service then says.
cp -r "$work/root" "$work/next"
next_module=$work/next/common/alarm/conf/transport_alarm_define_ext.xml
sed -i 's|^\(.*<opticalPath .*\)$|\1\n    <ringName type="StrExt" group="2" index="1" length="32" dbName="RINGNAME" isDBnullAllowed="true"/>|' \
  "$next_module"
rc=0
"$tool" diff --from "$work/deployed" --root "$work/next" >"$work/diff.txt" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "diff without --live: exit $rc: $(cat "$work/diff.txt")"
rc=0
"$tool" diff --from "$work/deployed" --root "$work/next" --live "$slots" >"$work/diff-live.txt" \
  2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "diff --live: exit $rc: $(cat "$work/diff-live.txt")"
grep -q 'ringName: StrExt slot group 2 index 1 was held by the field spanName' \
  "$work/diff-live.txt" || fail "diff --live: $(cat "$work/diff-live.txt")"
cp "$next_module" "$module"
kill -HUP "$pid"
wait_for '^service   transport_alarm_define_ext.xml:0: ringName: StrExt slot group 2 index 1 was held by the field spanName'
wait_for '^service reload status: result 33002, .*, reloads 4, refused 2, '

stop
trap - EXIT
grep -qE '^service reloads 4, refused 2$' "$log" || fail "reload status"
echo "example service: ok"
