#!/usr/bin/env bash
# sync_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# The synchronisation link as a new user sets it up: a settings file with
# "SyncControl/Connect" on and the port of the scripted service
# (tests/sync_peer, on 127.0.0.1), the real program on a virtual display
# beside the simulated radio. The service gets its request; a state it sends
# with VFO A 7074000 Hz for receiver 0 retunes transceiver 0, which the radio
# logs (0x08: the receive frequency, 0x09: the transmit frequency, both in
# 0.1 Hz); a frequency typed in the program goes to the service as one
# record; the options page's Connect button shows the connected picture
# (captured as sync-page.png). Every step prints what it saw; the last line
# is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display
start_sim syn

# The service, scripted through a pipe; what it sees goes to peer.log.
mkfifo "$work/peer.in"
exec 5<>"$work/peer.in"
python3 "$here/../sync_peer/sync_peer.py" <&5 >"$work/peer.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/peer.log" '^listening [0-9]+' || { cat "$work/peer.log"; echo "0 passed, 1 failed"; exit 1; }
port=$(awk '/^listening/ {print $2; exit}' "$work/peer.log")
echo "  the service listens on 127.0.0.1:$port"
peer() { echo "$1" >&5; }
records() { grep -c '^record ' "$work/peer.log"; }
# The field FIELD of the records after record FROM, one a line.
fields() {
  grep '^record ' "$work/peer.log" | tail -n +"$(($2 + 1))" | sed -E 's/^record [0-9]+ //' |
    python3 -c "import json, sys; [print(json.loads(l)['$1']) for l in sys.stdin]"
}

# The user's settings: the link open, on the service's port.
folder=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$folder"
cat >"$folder/options.ini" <<INI
[Kalyx2]
SyncControl\\IP_Address=127.0.0.1
SyncControl\\Port=$port
SyncControl\\Connect=true
INI

names=ButtonPower,ButtonOptions,ButtonNumPad,WidgetNumPud,ReceiverGui
log=$work/program.log
check "the program starts and shows its buttons" start_program "$log"
shown=$SECONDS
check "the service gets the program's request" \
  wait_for $step_s "$work/peer.log" '^record [0-9]+ .*"hex": "e202(00){51}"'
echo "  the request had come $((SECONDS - shown)) s after the window showed (polled every 0.2 s)"

check "a click on the power button starts the radio" power_on "$log"
sleep 3
# What went out at the connect and the start is the program's real state: no
# VFO of 0 Hz (a window's reading before it holds a frequency) that would
# tune the peer's radio away.
low_vfos() {
  grep '^record ' "$work/peer.log" | sed -E 's/^record [0-9]+ //' | python3 -c "import json, sys
print(sum(1 for r in map(json.loads, sys.stdin) if r['kind'] == 0 and min(r['vfoA'], r['vfoB']) <= 0))"
}
echo "  records so far: $(records), VFO A: $(fields vfoA 0 | sort -u | tr '\n' ' ')"
check "no state record carries a VFO A or B of 0 Hz" [ "$(low_vfos)" = 0 ]

# The service retunes receiver 0, a second after a state whose VFOs are 0 Hz
# (as a peer that reads its window too early sends one): that one tunes
# nothing.
freqs() { tail -n +"$(($2 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x$1 .* freq=" | sed 's/.* freq=//'; }
from=$(lines)
peer '{"do": "send", "records": [{"receiver": 0, "vfoA": 0.0, "vfoB": 0.0, "modulation": 3}, {"receiver": 0, "vfoA": 7074000.0, "vfoB": 7074000.0, "modulation": 3}], "split": [53], "gap_ms": 1000}'
tuned() { freqs 8 "$from" | grep -qx 70740000 || freqs 9 "$from" | awk '$1 >= 70600000 && $1 <= 70800000 {f = 1} END {exit !f}'; }
check "a state with VFO A 7074000 for receiver 0 retunes transceiver 0" wait_until $step_s "the radio's 0x08 or 0x09 near 7074000 Hz" tuned
echo "  0x08 after the state: $(freqs 8 "$from" | tr '\n' ' ')"
echo "  0x09 after the state: $(freqs 9 "$from" | tr '\n' ' ')"
# 0.1 Hz: nothing below 1 MHz on the way to 7.074 MHz.
nowhere=$({ freqs 8 "$from"; freqs 9 "$from"; } | awk '$1 < 10000000 {n++} END {print n + 0}')
check "the 0 Hz state tuned the radio nowhere" [ "$nowhere" = 0 ]

# The user types a frequency: SET, the digits, Enter.
sleep 1
from_rec=$(records)
shown_lines=$(wc -l <"$log")
click "$log" ButtonNumPad
wait_after $step_s "$log" "$shown_lines" 'test seam: rect WidgetNumPud [0-9-]+ ' || echo "  the keypad did not show"
sleep 1
xdotool type --delay 80 7030000
xdotool key Return
check "the typed frequency goes to the service" \
  wait_until $step_s "a record with VFO A 7030000" bash -c "$(declare -f fields); work='$work'; fields vfoA $from_rec | grep -qx 7030000.0"
# Settled: two seconds without a new record.
settled=$(records) since=$SECONDS
until_=$((SECONDS + step_s))
while [ $SECONDS -lt $until_ ] && [ $((SECONDS - since)) -lt 2 ]; do
  sleep 0.2
  n=$(records)
  [ "$n" != "$settled" ] && { settled=$n; since=$SECONDS; }
done
xdotool key Escape
echo "  records after typing: receivers $(fields receiver "$from_rec" | tr '\n' ' '), VFO A $(fields vfoA "$from_rec" | tr '\n' ' ')"
check "one record carries the typed frequency, for receiver 0" \
  bash -c "[ \"\$($(declare -f fields); work='$work'; fields vfoA $from_rec | grep -cx 7030000.0)\" = 1 ]"

# The options page of the link: the Connect button shows the connected
# picture (the green of connect.png; disconnect.png is red).
click "$log" ButtonOptions
check "Options opens the options window" \
  wait_until $step_s "the options window" bash -c "xdotool search --onlyvisible --name '^Options$' >/dev/null 2>&1"
win=$(xdotool search --onlyvisible --name '^Options$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
# The first entry of the list, then seven to the right: "KestrovaSync".
xdotool mousemove $((X + 40)) $((Y + 40)) click 1
sleep 0.5
for _ in 1 2 3 4 5 6 7; do xdotool key Right; sleep 0.1; done
sleep 2
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/sync-page.png"
# The page below the list of pages (whose icons have greens and reds of
# their own): the address row with the button.
convert "$work/sync-page.png" -crop "${WIDTH}x80+0+80" +repage "$work/sync-row.png"
count() { convert "$work/sync-row.png" -fuzz 6% -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:round(mean*w*h)]' info:; }
green=$(count '#2e9d3a') red=$(count '#b03030') amber=$(count '#e0a020')
echo "  the options window at ${X},${Y} ${WIDTH}x${HEIGHT}; its address row: $green green, $red red and $amber amber pixels"
check "the Connect button shows the connected picture" bash -c "[ $green -ge 20 ] && [ $red -lt 5 ] && [ $amber -lt 5 ]"
check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"
finish "$log" "$work/peer.log"
