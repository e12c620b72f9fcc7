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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display
start_sim key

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

# The receive frequencies (0.1 Hz) after request line FROM.
freqs() { tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x8 .* freq=" | sed 's/.* freq=//'; }
in_20m() { awk '$1 >= 140000000 && $1 <= 143500000'; }
names=ButtonPower,MainWindow
log=$work/program.log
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

check "the program starts and shows its power button" start_program "$log"
check "a click on the power button starts the radio" power_on "$log"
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
finish "$log"
