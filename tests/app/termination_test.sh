#!/usr/bin/env bash
# A terminating signal closes the program the way its window does: the close runs and the
# process ends normally instead of being killed by the signal.
set -euo pipefail
kyt=$1
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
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
echo "termination: all checks passed"
