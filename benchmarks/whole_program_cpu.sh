#!/usr/bin/env bash
# CPU time of the whole program (user + system, from /proc/<pid>/stat, so a loaded machine does
# not change the figure) over a measured span, once idle and once with simulated units sending
# their status packets.
#
#   benchmarks/whole_program_cpu.sh <kyt> <unitsim> [units=64] [seconds=60] [period-ms=1000]
#
# Runs the program under xvfb-run with a scratch data folder. Packets are counted as
# units * seconds * 1000 / period-ms (each simulated unit sends one status packet per period).
set -euo pipefail
kyt=$(realpath "$1")
unitsim=$(realpath "$2")
units=${3:-64}
seconds=${4:-60}
period=${5:-1000}
warmup=15

scratch=$(mktemp -d /tmp/kyt-cpu.XXXXXX)
sim_pid=""
kyt_pid=""
cleanup() {
    [[ -n $kyt_pid ]] && kill "$kyt_pid" 2>/dev/null || true
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)
cpu_seconds() { # user + system of one process
    awk -v t="$ticks" '{ sub(/^.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"
}

measure() { # label ports
    local label=$1 ports=$2
    mkdir -p "$scratch/data-$label"
    KYT_DATA_DIR="$scratch/data-$label" KYT_SERIAL_PORTS="$ports" \
        xvfb-run -a "$kyt" >"$scratch/kyt-$label.log" 2>&1 &
    local runner=$!
    sleep "$warmup"
    local pid
    pid=$(pgrep -n -f "^$kyt\$" || true)
    if [[ -z $pid ]]; then
        echo "$label: the program is not running (see $scratch/kyt-$label.log)" >&2
        cat "$scratch/kyt-$label.log" >&2
        exit 1
    fi
    local start end
    start=$(cpu_seconds "$pid")
    sleep "$seconds"
    end=$(cpu_seconds "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    awk -v s="$start" -v e="$end" -v secs="$seconds" -v label="$label" \
        -v packets="$3" 'BEGIN {
            cpu = e - s
            printf "%s: %.2f s CPU in %d s (%.2f %% of one core)", label, cpu, secs, 100 * cpu / secs
            if (packets > 0) printf ", %d packets, %.1f us CPU per packet", packets, 1e6 * cpu / packets
            printf "\n"
        }'
}

measure idle "" 0

"$unitsim" --units "$units" --dir "$scratch/ports" --period-ms "$period" \
    >"$scratch/unitsim.env" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do
    [[ -s $scratch/unitsim.env ]] && break
    sleep 0.1
done
ports=$(head -1 "$scratch/unitsim.env")
ports=${ports#KYT_SERIAL_PORTS=}
measure "units-$units" "$ports" $((units * seconds * 1000 / period))
