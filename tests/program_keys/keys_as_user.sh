#!/usr/bin/env bash
# keys_as_user.sh PROGRAM WORK_DIR
# Starts the program on a virtual display with a settings file whose panel
# "DI" flag is on, clicks its RX2 button on and off where the program says the
# button is, and watches the panel key hub follow ("test seam: keys rx2
# enable"); closes it with the window's own close button, reads the settings
# file back with configparser, and does the same once more. Every step prints
# what it saw; the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 work=$2
if [ "${NETNS_RUN_INSIDE:-}" != 1 ] && [ -z "${TARVOS_NETNS:-}" ]; then
  echo "keys_as_user: run inside scripts/netns-run" >&2
  exit 1
fi
rm -rf "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
mkdir -p "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
passed=0 failed=0
# The bounds of the waits, in seconds: the sanitized program on a loaded
# two-core machine takes minutes where a plain build takes seconds. Every wait
# is for a sign, and one that runs out says what it was waiting for.
start_s=300  # the program's first sign after its start
step_s=180   # any later step of the program
helper_s=120 # the display server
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
  echo "  waited $1 s for /$3/ in $(basename "$2"), in vain"
  return 1
}
wait_until() { # wait_until SECONDS WHAT COMMAND...: until the command succeeds
  local until=$((SECONDS + $1)) what=$2
  shift 2
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  echo "  waited $1 s for $what, in vain"
  return 1
}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

# Xvfb takes the first free display itself and names it once it listens.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/display" '^[0-9]+$' || { cat "$work/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
wait_until $helper_s "the display to answer" bash -c 'xdotool getmouselocation >/dev/null 2>&1' ||
  { cat "$work/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }

# The rectangle of a widget as the program last printed it: x y w h.
rect() { grep -E "test seam: rect $2 [0-9-]+ " "$1" | tail -1 | awk '{print $5, $6, $7, $8}'; }
click() { # click LOG NAME
  local r; r=$(rect "$1" "$2")
  [ -n "$r" ] || return 1
  set -- $r
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}
count() { grep -c "$2" "$1" 2>/dev/null; }
names=ButtonRx2Enabled,ButtonShowNormal,ButtonClose,MainWindow
start_program() { # start_program LOG
  TARVOS2_TEST_PRINT_RECT=$names TARVOS2_TEST_PRINT_KEYS=1 TARVOS2_TEST_PRINT_MESSAGES=1 \
    "$program" >"$1" 2>&1 &
  pids+=($!)
  program_pid=$!
  wait_for $start_s "$1" 'test seam: rect ButtonRx2Enabled [0-9-]+ ' && return 0
  tail -20 "$1"
  return 1
}
# switch_rx2 LOG ON: clicks the RX2 button until the key hub reports ON (a
# click on a loaded machine can fall before the window takes input); a click
# that took is reported once.
switch_rx2() {
  local until=$((SECONDS + step_s)) seen
  seen=$(count "$1" "test seam: keys rx2 enable ")
  while [ $SECONDS -lt $until ]; do
    click "$1" ButtonRx2Enabled || return 1
    local wait_until_s=$((SECONDS + 30))
    while [ $SECONDS -lt $wait_until_s ]; do
      if [ "$(count "$1" "test seam: keys rx2 enable ")" -gt "$seen" ]; then
        grep "test seam: keys rx2 enable " "$1" | tail -1 | grep -q "enable $2\$"
        return
      fi
      sleep 0.2
    done
    echo "  a click on RX2 did not reach the key hub"
  done
  echo "  waited $step_s s for the key hub to report RX2 $2, in vain"
  return 1
}
# close_program LOG: full screen shows the window's own close button (a run
# that starts full screen shows it at once), which ends the program.
close_program() {
  if ! grep -Eq 'test seam: rect ButtonClose [0-9-]+ ' "$1"; then
    click "$1" ButtonShowNormal && wait_for $step_s "$1" 'test seam: rect ButtonClose [0-9-]+ ' || return 1
  fi
  click "$1" ButtonClose && wait_until $step_s "the program to end" bash -c "! kill -0 $program_pid 2>/dev/null"
}
config=$XDG_CONFIG_HOME/Kestrova/Tarvos2
live=$config/options.ini.back
di_on() { # di_on FILE: configparser finds "DI" on in the group "KeyControl"
  python3 - "$1" <<'PY'
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
value = c.get("KeyControl", "DI", fallback=None)
print("  KeyControl/DI:", value)
sys.exit(0 if value == "true" else 1)
PY
}

# The last good copy of the settings holds the flag on, as "1" (a work copy
# without its checksum is replaced by it at start); the program writes it back
# as "true", so the file read after each run is the program's own.
mkdir -p "$config"
printf '[KeyControl]\nDI=1\n' >"$config/options.ini"

for run in 1 2; do
  log=$work/run$run.log
  check "run $run: the program starts and shows its RX2 button" start_program "$log"
  check "run $run: a click on RX2 switches the panel's second receiver on" switch_rx2 "$log" 1
  check "run $run: a second click switches it off" switch_rx2 "$log" 0
  check "run $run: the key hub reported each change once" test "$(count "$log" 'test seam: keys rx2 enable ')" -eq 2
  check "run $run: the close button ends the program" close_program "$log"
  check "run $run: configparser reads DI on from the settings file" di_on "$live"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
