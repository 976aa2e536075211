#!/usr/bin/env bash
# Starts the program several times and checks the one-instance-per-path hand-over.
set -euo pipefail
kyt=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
# The program's files and its document association stay in the test's folder.
export KYT_DATA_DIR=$work/documents XDG_DATA_HOME=$work/share
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*" >&2; exit 1; }
sockets() { find "$TMPDIR" -maxdepth 1 -type s | wc -l; }
wait_for_sockets() {
  for _ in $(seq 200); do [ "$(sockets)" -ge "$1" ] && return 0; sleep 0.05; done
  fail "no instance registered (expected $1 sockets)"
}
start() { # start <binary> <log>
  "$1" >"$2" 2>&1 &
  pids+=($!)
  last=$!
}

start "$kyt" "$work/first.log"
first=$last
wait_for_sockets 1

# A second start without a document returns at once and leaves the first running.
timeout 20 "$kyt" || fail "second start without a document did not exit cleanly"
kill -0 "$first" || fail "first instance ended"

# A second start with a document hands over the full path, whatever its length and characters.
# The document is a real one: once opened it stays open, so handing it over again is refused
# whether or not the first instance has read it yet.
d100=$(printf "d%.0s" $(seq 100))
long="$work/$d100/$d100/$d100/Versuch ä 1.kyd"
mkdir -p "$(dirname "$long")"
printf '%s' '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA/><ROWDATA>' \
  '<ROW Experiment="Run 1" rtype="3" Date="739000" Time="36000000"/>' \
  '<ROW ID="KYT01" Port="ttyUSB0" rtype="1" event="4" Date="739000" Time="36060000" NickName="A"/>' \
  '</ROWDATA></DATAPACKET>' >"$long"
timeout 20 "$kyt" "$long" || fail "second start with a document did not exit cleanly"
grep -qF "document received: $long" "$work/first.log" || fail "path not handed over intact"
# A relative path is handed over as the absolute path it names here.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && timeout 20 "$kyt" "run 2.kyd") || fail "second start with a relative path did not exit cleanly"
grep -qF "document received: $work/elsewhere/run 2.kyd" "$work/first.log" || fail "relative path not made absolute"
# The same document again is not queued twice.
timeout 20 "$kyt" "$long"
[ "$(grep -cF "document received: $long" "$work/first.log")" -eq 1 ] || fail "document queued twice"

# A copy at another path is an independent instance.
mkdir "$work/copy"
cp "$kyt" "$work/copy/kyt"
start "$work/copy/kyt" "$work/copy.log"
copy=$last
wait_for_sockets 2
kill -0 "$copy" || fail "copy at another path did not stay up"

# After the first instance ends, even without cleaning up, a new start becomes the first again.
kill -9 "$first"
wait "$first" 2>/dev/null || true
start "$kyt" "$work/third.log"
third=$last
for _ in $(seq 40); do sleep 0.05; done
kill -0 "$third" || fail "start after the first instance ended did not become the first"
timeout 20 "$kyt" "$work/other.kyd" || fail "hand-over to the new first instance failed"
grep -qF "document received: $work/other.kyd" "$work/third.log" || fail "new first did not receive"
echo "single instance: all checks passed"
