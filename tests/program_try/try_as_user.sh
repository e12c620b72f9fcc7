#!/usr/bin/env bash
# try_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# Starts the simulated radio as a host of its own (inside the caller's
# network namespace, as scripts/try does) and the program on a virtual
# display; presses the power button where the program says it is, checks
# that the radio was opened and started and streams, captures the screen,
# switches to full screen and closes the program with its own close button,
# then checks the settings file and its checksum. A second start finds the
# saved state. Every step prints what it saw; the last line is the plain
# "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 work=$3
if [ "${NETNS_RUN_INSIDE:-}" != 1 ] && [ -z "${TARVOS_NETNS:-}" ]; then
  echo "try_as_user: run inside scripts/netns-run" >&2
  exit 1
fi
rm -rf "$work" "$XDG_CONFIG_HOME"
mkdir -p "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
passed=0 failed=0
check() { # check WHAT CONDITION...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "PASS $what"; else failed=$((failed + 1)); echo "FAIL $what"; fi
}
wait_for() { # wait_for SECONDS FILE REGEX
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt $until ]; do
    grep -Eq "$3" "$2" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$sim" --stream --address 0.0.0.0 --link tryh,192.168.16.1/24,tryr,192.168.16.200/24 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for 20 "$work/sim.log" '^READY' || { cat "$work/sim.log"; echo "0 passed, 1 failed"; exit 1; }

# The rectangle of a widget as the program last printed it: x y w h.
rect() { grep -E "test seam: rect $2 [0-9-]+ " "$1" | tail -1 | awk '{print $5, $6, $7, $8}'; }
click() { # click LOG NAME
  local r; r=$(rect "$1" "$2")
  [ -n "$r" ] || return 1
  set -- $r
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}
start_program() { # start_program LOG
  TARVOS2_TEST_PRINT_RECT=ButtonPower,ButtonShowNormal,ButtonClose,MainWindow TARVOS2_TEST_PRINT_MESSAGES=1 \
    "$program" >"$1" 2>&1 &
  pids+=($!)
  program_pid=$!
  wait_for 60 "$1" 'test seam: rect ButtonPower [0-9-]+ '
}

# First run.
check "the program starts and shows its power button" start_program "$work/run1.log"
before=$(grep -c '^REQ' "$work/sim.log")
check "a click on the power button opens and starts the radio" bash -c "
  $(declare -f rect click wait_for); click '$work/run1.log' ButtonPower &&
  wait_for 30 '$work/sim.log' 'STREAM|^REQ .* cmd=0x1 '"
# The radio answers the start by streaming to the program.
sleep 1
after=$(grep -c '^REQ' "$work/sim.log")
check "the program talks to the radio after power on ($before -> $after requests)" test "$after" -gt "$before"
import -window root "$work/main-window-on.png"
check "a capture of the screen" test -s "$work/main-window-on.png"
# Full screen shows the window's own close button, which closes the program.
check "the full-screen button shows the close button" bash -c "
  $(declare -f rect click wait_for); click '$work/run1.log' ButtonShowNormal &&
  wait_for 20 '$work/run1.log' 'test seam: rect ButtonClose [0-9-]+ '"
import -window root "$work/main-window-full.png"
check "the close button ends the program" bash -c "
  $(declare -f rect click); click '$work/run1.log' ButtonClose &&
  for _ in \$(seq 300); do kill -0 $program_pid 2>/dev/null || exit 0; sleep 0.1; done; exit 1"
live=$XDG_CONFIG_HOME/Kestrova/Tarvos2/options.ini.back
check "the settings file is written" test -s "$live"
check "its checksum file matches md5sum" bash -c "
  sum=\$(md5sum '$live' | cut -d' ' -f1) && stored=\$(od -An -tx1 '$live.md5' | tr -d ' \n') &&
  test -n \"\$sum\" && test \"\$stored\" = \"\$sum\""
check "configparser reads it: device 0, the window closed full screen" python3 - "$live" <<'PY'
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
# The window's keys lie in the device's group (QSettings writes the nested
# group "MainWindow" as "MainWindow\key" there).
device = [s for s in c.sections() if c.has_option(s, "MainWindow\\ViewMode")]
ok = c.get("Devices", "currentDevice") == "0" and device == ["Kalyx2"] \
    and c.get("Kalyx2", "MainWindow\\ViewMode") == "1" and c.get("Kalyx2", "MainWindow\\VolumValue") == "0"
print("  device groups", device)
sys.exit(0 if ok else 1)
PY

# Second run: the window comes back full screen, as it was closed.
check "the program starts again" start_program "$work/run2.log"
check "it comes back full screen with its close button" wait_for 30 "$work/run2.log" 'test seam: rect ButtonClose [0-9-]+ '
import -window root "$work/main-window-again.png"
kill "$program_pid" 2>/dev/null
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
