#!/bin/sh
# One fuzz target's run under CTest:
#
#   run-target.sh WORK SECONDS SEEDS TARGET [libFuzzer arguments...]
#
# Starts from an empty working corpus in WORK/corpus (new inputs go there,
# the seed folder SEEDS stays as it is), runs every seed through the target,
# then fuzzes for a time that fits the machine: SECONDS where the run has at
# least eight processors, a share of them in proportion below that (on two
# processors a quarter), and none at all, the seeds alone, where that share
# comes to less than a second. TARVOS_FUZZ_SECONDS, when set, is the time
# instead on any machine (0: the seeds alone; 3600 for an hour by hand).
set -eu
work=$1 seconds=$2 seeds=$3
shift 3
if [ -n "${TARVOS_FUZZ_SECONDS:-}" ]; then
  seconds=$TARVOS_FUZZ_SECONDS
else
  processors=$(nproc)
  if [ "$processors" -lt 8 ]; then
    seconds=$((seconds * processors / 8))
  fi
fi
case $seconds in
  '' | *[!0-9]*) echo "run-target.sh: not a number of seconds: $seconds" >&2; exit 2 ;;
esac
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
cd "$work"
echo "fuzzing for $seconds s after the seeds"
if [ "$seconds" -eq 0 ]; then
  # -runs=0: the seeds are run and checked, then no new input.
  exec "$@" -runs=0 "$work/corpus" "$seeds"
fi
exec "$@" -max_total_time="$seconds" "$work/corpus" "$seeds"
