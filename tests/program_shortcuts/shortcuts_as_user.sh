#!/usr/bin/env bash
# shortcuts_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# The real program's keyboard shortcuts as a user presses them, beside the
# simulated radio (a host of its own inside the caller's network namespace,
# as scripts/try runs it), on a virtual display. The settings file the
# program starts from binds receiver 1's "Band 20M" to F5, its "Rec IQ" to F7
# and "Options" to F6. After power on: F5 tunes the radio into 20 m (0x08,
# the receive frequency in 0.1 Hz, in the radio's request log), F7 starts an
# IQ recording whose file grows and F7 again stops it, F6 opens the options
# window. Every step prints what it saw; the last line is the plain
# "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 work=$3
if [ "${NETNS_RUN_INSIDE:-}" != 1 ] && [ -z "${TARVOS_NETNS:-}" ]; then
  echo "shortcuts_as_user: run inside scripts/netns-run" >&2
  exit 1
fi
rm -rf "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
mkdir -p "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
passed=0 failed=0
# The bounds of the waits, in seconds: the sanitized program on a loaded
# two-core machine takes minutes where a plain build takes seconds. Every wait
# is for a sign, and one that runs out says what it was waiting for.
start_s=300 step_s=180 helper_s=120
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
wait_after() { # wait_after SECONDS FILE FROM REGEX: a matching line after line FROM
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt $until ]; do
    tail -n +"$(($3 + 1))" "$2" 2>/dev/null | grep -Eq "$4" && return 0
    sleep 0.2
  done
  echo "  waited $1 s for /$4/ in $(basename "$2") after line $3, in vain"
  return 1
}
wait_until() { # wait_until SECONDS WHAT COMMAND...: until the command succeeds
  local seconds=$1 until=$((SECONDS + $1)) what=$2
  shift 2
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  echo "  waited $seconds s for $what, in vain"
  return 1
}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/display" '^[0-9]+$' || { cat "$work/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
wait_until $helper_s "the display to answer" bash -c 'xdotool getmouselocation >/dev/null 2>&1' ||
  { cat "$work/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }

"$sim" --stream --address 0.0.0.0 \
  --link keyh,192.168.16.1/24,keyr,192.168.16.200/24 >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/sim.log" '^READY' || { cat "$work/sim.log"; echo "0 passed, 1 failed"; exit 1; }

# The last good copy of the settings, as a user's earlier session left it;
# the program takes it as its work copy at start. Ids: 1 "Options", 66
# receiver 1's "Band 20M", 96 receiver 1's "Rec IQ".
folder=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$folder"
cat >"$folder/options.ini" <<'INI'
[KeySequence]
Enable=true
ID_1=F6
ID_66=F5
ID_96=F7
INI
# IQ recordings are written below the home folder; those of this run are
# newer than its start mark.
touch "$work/started"
recordings() { find "$HOME" -name 'Tarvos2_*.wav' -newer "$work/started" 2>/dev/null | sort; }

rect() { grep -E "test seam: rect $2 [0-9-]+ " "$1" | tail -1 | awk '{print $5, $6, $7, $8}'; }
click() { # click LOG NAME
  local r; r=$(rect "$1" "$2")
  [ -n "$r" ] || return 1
  set -- $r
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}
lines() { wc -l <"$work/sim.log"; }
# The receive frequencies (0.1 Hz) after request line FROM.
freqs() { tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x8 .* freq=" | sed 's/.* freq=//'; }
in_20m() { awk '$1 >= 140000000 && $1 <= 143500000'; }
names=ButtonPower,MainWindow
log=$work/program.log
start_program() {
  TARVOS2_TEST_PRINT_RECT=$names TARVOS2_TEST_PRINT_MESSAGES=1 "$program" >"$log" 2>&1 &
  pids+=($!)
  program_pid=$!
  wait_for $start_s "$log" 'test seam: rect ButtonPower [0-9-]+ ' && return 0
  tail -20 "$log"
  return 1
}
power_on() {
  local try=0 from until=$((SECONDS + step_s)) reached=
  while [ $SECONDS -lt $until ]; do
    try=$((try + 1))
    from=$(lines)
    click "$log" ButtonPower || return 1
    wait_after 30 "$work/sim.log" "$from" '^REQ ' >/dev/null && { reached=1; break; }
    echo "  click $try on the power button did not reach the radio"
  done
  [ -n "$reached" ] || { echo "  waited $step_s s for a click on the power button to reach the radio, in vain"; return 1; }
  wait_for $step_s "$work/sim.log" 'STREAM|^REQ .* cmd=0x1 '
}
# The main window takes the keyboard: the display has no window manager, so
# the input focus is set on it directly, as a click on it would.
# The largest shown window named after the program is the main window.
main_window_id() {
  local id best= area=0 WIDTH HEIGHT
  for id in $(xdotool search --onlyvisible --name '^Tarvos2' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
    if [ $((WIDTH * HEIGHT)) -gt $area ]; then area=$((WIDTH * HEIGHT)); best=$id; fi
  done
  echo "$best"
}
focus_main() {
  local id; id=$(main_window_id)
  [ -n "$id" ] || return 1
  timeout 20 xdotool windowfocus --sync "$id" 2>/dev/null
  test "$(xdotool getwindowfocus 2>/dev/null)" = "$id"
}
recording_size() { local f; f=$(recordings | head -1); [ -n "$f" ] && stat -c %s "$f" || echo 0; }
recording_count() { recordings | wc -l; }

check "the program starts and shows its power button" start_program
check "a click on the power button starts the radio" power_on
# The radio streams and the window has tuned it once the first 0x08 is in.
wait_for $step_s "$work/sim.log" '^REQ .* cmd=0x8 ' >/dev/null
sleep 3
if wait_until $step_s "the main window's focus" focus_main; then
  check "the main window takes the keyboard" true
else
  check "the main window takes the keyboard" false
  for id in $(xdotool search --name . 2>/dev/null); do
    echo "  window $id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
  done
fi

# F5: receiver 1's "Band 20M".
from=$(lines)
before=$(freqs 0 | in_20m | wc -l)
xdotool key F5
check "F5 tunes the radio into 20 m (0x08 within 14.000-14.350 MHz)" \
  wait_until $step_s "a 20 m frequency in the radio's log" bash -c "
    $(declare -f freqs in_20m); work='$work'; test \"\$(freqs $from | in_20m | wc -l)\" -gt 0"
# Whatever else the band change sends has arrived.
sleep 3
tuned=$(freqs "$from" | in_20m | sort -u)
echo "  0x08 in 20 m after F5: $(echo $tuned) (before F5: $before)"
check "F5 asks for one 20 m frequency" test "$(echo "$tuned" | grep -c .)" = 1

# F7 twice: "Rec IQ" starts an IQ recording, then stops it.
xdotool key F7
check "F7 starts an IQ recording file" wait_until $step_s "a recording below $HOME" \
  bash -c "$(declare -f recordings); work='$work'; test -n \"\$(recordings)\""
first=$(recording_size)
echo "  recording $(recordings | head -1)"
check "the recording grows" wait_until $step_s "the recording to grow" \
  bash -c "$(declare -f recordings recording_size); work='$work'; test \"\$(recording_size)\" -gt $first"
xdotool key F7
# The writer's last block is out a moment after the stop.
sleep 3
stopped=$(recording_size)
sleep 5
after=$(recording_size)
echo "  the recording: $first bytes at first, $stopped after the second F7, $after five seconds later"
check "F7 again stops it: the file no longer grows" test "$after" = "$stopped"
check "one recording file" test "$(recording_count)" = 1

# F6: "Options" opens the options window.
check "the main window has the keyboard again" wait_until $step_s "the main window's focus" focus_main
xdotool key F6
check "F6 opens the options window" wait_until $step_s "the options window" \
  bash -c "xdotool search --onlyvisible --name '^Options$' >/dev/null 2>&1"
import -window root "$work/options.png" 2>/dev/null
check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"
kill "$program_pid" 2>/dev/null
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
