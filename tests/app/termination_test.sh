#!/usr/bin/env bash
# A terminating signal ends the program the way its window's close does and the process ends
# normally instead of being killed by the signal; while units run (the close query would refuse)
# the rows are written all the same and every unit gets the exit frame.
set -euo pipefail
kyt=$1
unitsim=$2
work=$(mktemp -d)
pid=
sim=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/share
export KYT_DATA_DIR=$work/docs QT_QPA_PLATFORM=offscreen KYT_SERIAL_PORTS=
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$KYT_DATA_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*" >&2; exit 1; }

for signal in TERM INT HUP; do
  "$kyt" >"$work/kyt.log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    [ -d "$KYT_DATA_DIR/KYT" ] && [ "$(find "$TMPDIR" -maxdepth 1 -type s | wc -l)" -ge 1 ] && break
    sleep 0.05
  done
  [ -d "$KYT_DATA_DIR/KYT" ] || fail "the program did not start"
  kill -"$signal" "$pid"
  status=0
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "SIG$signal did not close the program"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || { cat "$work/kyt.log" >&2; fail "SIG$signal ended the program with status $status"; }
done
# Four running units: SIGTERM ends the program within seconds, the rows are in a temporary save
# and "TempData.xml", every unit got the exit frame, and the trace log says why.
"$unitsim" --units 4 --dir "$work/tty" --period-ms 200 --speed 600 --running \
  >"$work/units.env" 2>"$work/units.log" &
sim=$!
for _ in $(seq 100); do [ -s "$work/units.env" ] && break; sleep 0.1; done
export "$(head -1 "$work/units.env")"
rm -rf "$KYT_DATA_DIR/KYT"
"$kyt" >"$work/kyt.log" 2>&1 &
pid=$!
data=$KYT_DATA_DIR/KYT
# The units are found and their data packets come in: each OD computed goes back to the unit.
for _ in $(seq 600); do
  found=0
  for n in 1 2 3 4; do
    [ "$(grep -c "KYT0000000000$n SetOD" "$work/units.log" || true)" -ge 2 ] && found=$((found + 1))
  done
  [ "$found" -eq 4 ] && break
  sleep 0.1
done
[ "$found" -eq 4 ] || fail "the units' data did not come in"
kill -TERM "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "SIGTERM did not end the program while units ran"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/kyt.log" >&2; fail "SIGTERM while units ran: status $status"; }
[ -f "$data/TempData.xml" ] || fail "no TempData.xml"
saves=("$data/Temporary saves"/*.kyd)
[ -f "${saves[0]}" ] || fail "no temporary save"
grep -q 'event="3"' "$data/TempData.xml" || fail "TempData.xml holds no data row"
cmp -s "$data/TempData.xml" "${saves[0]}" || fail "the temporary save differs from TempData.xml"
for n in 1 2 3 4; do
  grep -q "KYT0000000000$n ExitStop" "$work/units.log" || fail "unit $n got no exit frame"
done
grep -rqs "Termination signal" "$data/Log" || fail "the trace log does not say why the program ended"
echo "termination: all checks passed"
