#!/usr/bin/env bash
# try_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# Starts the simulated radio as a host of its own (inside the caller's
# network namespace, as scripts/try does) and the program on a virtual
# display, and uses it as a new user would, with the pointer and the keys
# where the program says its widgets are: power on and look at the spectrum
# and the waterfall, drag the panorama, click a station, type a frequency,
# pick a band and a mode, close with the window's own button and start
# again. What the radio was told is read from its request log (0x08: the
# receive frequency, 0x09: the transmit frequency, both in 0.1 Hz). Every
# step prints what it saw; the last line is the plain "N passed, N failed"
# count. A step marked as not working yet prints XFAIL with its reason when
# it fails and counts as failed (XPASS) when it passes.
set -uo pipefail
program=$1 sim=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display

# The radio's tone sits well off the centre, where no marker is drawn, and
# inside the span the panorama shows at the radio's first sample rate
# (39062.5 Hz, of which 36000 Hz are shown).
tone=10000
start_sim try --tone-offset $tone

pan=ReceiverWindow0::Panorama
# What the panorama last said it shows: centre (Hz), width (Hz), zoom.
panview() { grep -E "test seam: pan $pan " "$1" | tail -1 | awk '{print $5, $6, $7}'; }
# The frequencies (0.1 Hz) of command CMD (8 or 9) after request line FROM.
freqs() { tail -n +"$(($2 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x$1 .* freq=" | sed 's/.* freq=//'; }
wait_freq() { # wait_freq CMD FROM: the first such frequency after line FROM
  local until=$((SECONDS + step_s)) f
  while [ $SECONDS -lt $until ]; do
    f=$(freqs "$1" "$2" | head -1)
    [ -n "$f" ] && { echo "$f"; return 0; }
    sleep 0.2
  done
  echo "  waited $step_s s for a 0x$1 request after line $2 of the radio's log, in vain" >&2
  return 1
}
# settled_freq CMD FROM: the last such frequency after line FROM, once no new
# one has come for two seconds (a drag sends every step on its way).
settled_freq() {
  local until=$((SECONDS + step_s)) seen=-1 changed=$SECONDS n
  while [ $SECONDS -lt $until ]; do
    n=$(freqs "$1" "$2" | wc -l)
    [ "$n" != "$seen" ] && { seen=$n; changed=$SECONDS; }
    if [ "$seen" -gt 0 ] && [ $((SECONDS - changed)) -ge 2 ]; then
      freqs "$1" "$2" | tail -1
      return 0
    fi
    sleep 0.2
  done
  echo "  waited $step_s s for the 0x$1 requests after line $2 of the radio's log to settle, in vain" >&2
  return 1
}
near() { python3 -c "import sys; sys.exit(0 if abs(float('$1') - float('$2')) <= float('$3') else 1)"; }
names=ButtonPower,ButtonShowNormal,ButtonClose,MainWindow,$pan,ButtonNumPad,WidgetNumPud,button:40M,button:CW,ReceiverGui
# waterfall_moves X Y W H COLUMN: two captures a second apart show the
# waterfall moved down at COLUMN. A slow machine can take a while to fill the
# waterfall that far down, so pairs are taken until one shows it.
waterfall_moves() {
  local until=$((SECONDS + step_s))
  while [ $SECONDS -lt $until ]; do
    import -window root "$work/waterfall-a.png"
    sleep 1
    import -window root "$work/waterfall-b.png"
    python3 "$here/picture.py" moved "$work/waterfall-a.png" "$work/waterfall-b.png" "$@" && return 0
  done
  echo "  waited $step_s s for the waterfall to move down at column $5, in vain"
  return 1
}
log1=$work/run1.log

# First run.
check "the program starts and shows its power button" start_program "$log1"
before=$(grep -c '^REQ' "$work/sim.log")
on_line=$(lines)
check "a click on the power button opens and starts the radio" power_on "$log1"
# The radio answers the start by streaming to the program.
sleep 1
after=$(grep -c '^REQ' "$work/sim.log")
check "the program talks to the radio after power on ($before -> $after requests)" test "$after" -gt "$before"

# The spectrum: the tone's column, then the waterfall a second later.
sleep 3
read -r px py pw ph <<<"$(rect "$log1" "$pan")"
read -r centre span zoom <<<"$(panview "$log1")"
echo "  panorama at ${px:-?} ${py:-?} ${pw:-?}x${ph:-?}, centre ${centre:-?} Hz, ${span:-?} Hz wide, zoom ${zoom:-?}"
import -window root "$work/main-window-on.png"
check "a capture of the screen" test -s "$work/main-window-on.png"
if [ -n "${pw:-}" ] && [ -n "${span:-}" ]; then
  # The column that shows the tone: column x shows the frequencies from
  # (x - width / 2) x span / width on, so the tone lies in the one below.
  expected=$(python3 -c "import math; print($pw // 2 + math.floor($tone / $span * $pw * $zoom))")
  # The spectrum fills the upper part of the panorama, the waterfall the lower.
  sh=$((ph * 2 / 5))
  column=$(python3 "$here/picture.py" peak "$work/main-window-on.png" "$px" "$py" "$pw" "$sh")
  echo "  brightest spectrum column $column, the tone's column $expected"
  check "the tone is the spectrum's peak, within 2 px of its column" near "$column" "$expected" 2
  # At the first start the waterfall starts 400 px down, or halfway down in a
  # panorama too short for that: its lowest quarter lies inside it either way.
  wy=$((ph * 3 / 4))
  check "a second later the waterfall has moved down at that column" \
    waterfall_moves "$px" $((py + wy)) "$pw" $((ph - wy)) "$expected"
else
  check "the panorama is on the screen" false
fi

# A 200 px drag to the right with the right button (the left one drags
# VFO A) moves the view down by 200 columns' worth.
old=$(freqs 8 "$on_line" | tail -1)
from=$(lines)
xdotool mousemove $((px + pw / 3)) $((py + ph / 5)) mousedown 3
for _ in $(seq 10); do xdotool mousemove_relative 20 0; sleep 0.05; done
xdotool mouseup 3
new=$(settled_freq 8 "$from")
want=$(python3 -c "print(${old:-0} - ${span:-0} * 200 / ${pw:-1} * 10)")
echo "  0x08 before ${old:-none}, after the drag ${new:-none}, expected $want"
check "a 200 px drag to the right sends the old centre minus 200 columns" \
  near "${new:-0}" "$want" "$(python3 -c "print(${span:-0} / ${pw:-1} * 10)")"

# A click on the panorama tunes VFO A there; the transmit frequency follows.
sleep 1
read -r centre span zoom <<<"$(panview "$log1")"
from=$(lines)
xdotool mousemove $((px + pw / 4)) $((py + ph / 5)) click 1
tx=$(wait_freq 9 "$from")
# The first start listens in LSB with break-in on: ready to key CW, the radio
# is told to transmit one CW pitch (700 Hz by default) below VFO A, where a
# keyed tone goes out in LSB; 0x09 is VFO A less that pitch.
pitch=700
want=$(python3 -c "print((${centre:-0} - ${span:-0} / 4 - $pitch) * 10)")
echo "  0x09 after the click ${tx:-none}, expected about $want (VFO A less the CW pitch)"
check "a click tunes VFO A and the next 0x09 carries it" \
  near "${tx:-0}" "$want" "$(python3 -c "print(2 * ${span:-0} / ${pw:-1} * 10)")"

# A typed frequency: SET, the digits, Enter.
from=$(lines)
shown=$(wc -l <"$log1")
click "$log1" ButtonNumPad
check "SET opens the keypad" wait_after $step_s "$log1" "$shown" 'test seam: rect WidgetNumPud [0-9-]+ '
# A user looks at the pop-up before typing (on a loaded machine the pop-up
# can be on the screen a moment before it takes the keys).
sleep 1
xdotool type --delay 80 7030000
xdotool key Return
typed=$(wait_freq 8 "$from")
echo "  0x08 after SET 7030000: ${typed:-none}"
check "SET 7030000 and Enter give 0x08 with 70300000" test "${typed:-0}" = 70300000
xdotool key Escape

# A band and a mode, then close.
click "$log1" button:40M
sleep 0.5
click "$log1" button:CW
sleep 1
read -r rx ry rw rh <<<"$(rect "$log1" ReceiverGui)"
import -window root "$work/main-window.png"
if [ -n "${rw:-}" ]; then
  convert "$work/main-window.png" -crop "${rw}x${rh}+${rx}+${ry}" +repage "$work/transceiver-window.png"
fi
check "a capture of the transceiver window" test -s "$work/transceiver-window.png"
first_on=$(freqs 8 "$on_line" | head -1)
last=$(freqs 8 "$on_line" | tail -1)
# Idle in CW with break-in on, 0x09 carries VFO A itself.
vfo_a=$(freqs 9 "$on_line" | tail -1)
echo "  0x08 of the first run: first ${first_on:-none}, last ${last:-none}; last 0x09 (VFO A) ${vfo_a:-none}"
check "band 40M moves the receive frequency into 40 m" \
  python3 -c "import sys; sys.exit(0 if 70000000 <= int('${last:-0}') <= 72000000 else 1)"
# Full screen shows the window's own close button, which closes the program.
check "the full-screen button shows the close button" bash -c "
  $(declare -f rect click wait_for); click '$log1' ButtonShowNormal &&
  wait_for $step_s '$log1' 'test seam: rect ButtonClose [0-9-]+ '"
import -window root "$work/main-window-full.png"
check "the close button ends the program" bash -c "
  $(declare -f rect click wait_until); click '$log1' ButtonClose &&
  wait_until $step_s 'the program to end' bash -c '! kill -0 $program_pid 2>/dev/null'"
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
# CW is mode 5; the first transceiver's keys lie in "Receiver0" of the device,
# its band's mode under "mode<band>" beside "currentBand" (40 m is band 2).
check "configparser finds the first transceiver's mode CW for its band 40 m in the settings file" \
  python3 - "$live" <<'PY'
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
keys = {k.lower(): v for k, v in c.items("Kalyx2")} if c.has_section("Kalyx2") else {}
band = keys.get("receiver0\\currentband")
mode = keys.get(f"receiver0\\mode{band}")
print("  current band", band, "its mode", mode)
sys.exit(0 if band == "2" and mode == "5" else 1)
PY

# Second run: the window comes back full screen, as it was closed, and the
# radio is tuned where the first run left it. A band's frequency is kept as
# its centre plus VFO A's offset from it and comes back as the centre: the
# first centre is the first run's last VFO A (the 40 m band's stack puts VFO A
# a few hertz off the centre), in 40 m.
log2=$work/run2.log
check "the program starts again" start_program "$log2"
check "it comes back full screen with its close button" wait_for $step_s "$log2" 'test seam: rect ButtonClose [0-9-]+ '
from=$(lines)
power_on "$log2"
first=$(wait_freq 8 "$from")
echo "  first 0x08 after power on: ${first:-none}"
check "the first 0x08 of the second run is where the first run left VFO A, in 40 m" \
  bash -c "test -n '${first:-}' && test '${first:-x}' = '${vfo_a:-y}' && test '${last:-0}' != '${first_on:-0}' &&
    test '${first:-0}' -ge 70000000 && test '${first:-0}' -le 72000000"
import -window root "$work/main-window-again.png"
kill "$program_pid" 2>/dev/null
finish "$log1" "$log2"
