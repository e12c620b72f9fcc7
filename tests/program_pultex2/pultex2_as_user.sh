#!/usr/bin/env bash
# pultex2_as_user.sh PROGRAM SIM_RADIO SIM_PULTEX2 WORK_DIR
# The real program with the second-generation panel plug-in, beside the
# simulated radio (a host of its own inside the caller's network namespace)
# and the simulated panel, which the program reaches over a local socket
# (TARVOS_PULTEX2_SIM). The settings file the program starts from ticks the
# panel's "Enable", gives panel button 0 "Band Up" and chooses the headset's
# microphone. After power on: the button steps receiver 1 into the next band
# (0x08, the receive frequency in 0.1 Hz, in the radio's request log), the
# main knob tunes VFO A by its steps, the panel's PTT keys the radio and
# releases it (0x06), and the headphone packets carry the radio's 1 kHz
# receive tone. Under MOX the headset's microphone is on the air; while the
# panel is unplugged the transmission is silent (never the radio's own
# microphone), and the headset's again once it is back. A panel that freezes
# (stopped) while it streams and holds its PTT has its PTT released within
# its bound and is opened again when it goes on. With overflow reports
# queued the program closes: status 0, no instance lock left, the headset
# microphone still the one saved. Every step prints what it saw; the last
# line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 panel=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display
# The radio's receive tone 1000 Hz below its centre: receiver 1 listens in
# LSB on both bands the test visits (the first start's and the next one
# up), so the headphones hear a tone of 1000 Hz. Its commands (the transmit
# capture) come through a pipe.
mkfifo "$work/sim.in"
exec 4<>"$work/sim.in"
sim_in=$work/sim.in start_sim ptx --tone-offset -1000

# The panel, commanded through a pipe; its log has OPEN, WRITE, PHONE lines.
mkfifo "$work/panel.in"
exec 5<>"$work/panel.in"
"$panel" --socket "$work/panel.sock" <"$work/panel.in" >"$work/panel.log" 2>&1 &
pids+=($!)
panel_pid=$!
wait_for $helper_s "$work/panel.log" '^READY' || { cat "$work/panel.log"; echo "0 passed, 1 failed"; exit 1; }
export TARVOS_PULTEX2_SIM=$work/panel.sock
panel_do() { echo "$*" >&5; }

folder=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$folder"
cat >"$folder/options.ini" <<'INI'
[Pultex2_0]
Pultex2\Enable=true
Pultex2\Button0=1
[Kalyx2]
Receiver0\CurrentMic=3
Receiver1\CurrentMic=3
INI

# Receiver 1's receive frequencies (0.1 Hz) after request line FROM.
freqs() { tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x8 .* arg=0 .* freq=" | sed 's/.* freq=//'; }
last_freq() { freqs 0 | tail -1; }
# Waits until receiver 1 is told a frequency other than $2 after line $1.
new_freq() {
  wait_until $step_s "a new receive frequency" bash -c "
    $(declare -f freqs); work='$work'; freqs $1 | grep -qvx '$2'"
}

names=ButtonPower,ButtonMox,ReceiverGui
log=$work/program.log
# The program's standard input, held open by a process of its own: the
# program closes its window when that one ends.
mkfifo "$work/program.in"
sleep 100000 >"$work/program.in" &
input_holder=$!
pids+=($input_holder)
# (A program started in the background takes its input from nowhere unless
# its own command names it.) Its end is judged by its status: a crash, or an
# error the sanitizers stop on, is not 0. Their leak check stays with the
# tests in process: under the virtual display the program loses a few blocks
# in libraries unloaded before the check, which it cannot name.
printf '#!/bin/sh\nexport ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"\nexec "%s" "$@" <"%s"\n' \
  "$program" "$work/program.in" >"$work/program-with-input"
chmod +x "$work/program-with-input"
export TARVOS2_TEST_QUIT_ON_EOF=1
program=$work/program-with-input check "the program starts and shows its power button" start_program "$log"
unset TARVOS2_TEST_QUIT_ON_EOF
check "the plug-in opens the panel it finds (the device box holds Pultex2)" \
  wait_for $step_s "$work/panel.log" '^OPEN '
check "a click on the power button starts the radio" power_on "$log"
wait_for $step_s "$work/sim.log" '^REQ .* cmd=0x8 .* arg=0 ' >/dev/null
sleep 5

# Panel button 0, "Band Up": pressed and released.
f0=$(last_freq)
from=$(lines)
panel_do controls 1 0 0 0 0
sleep 0.5
panel_do controls 0 0 0 0 0
check "Band Up on the panel tunes receiver 1 (0x08)" new_freq "$from" "$f0"
sleep 3
banded=$(freqs "$from" | grep -vx "$f0" | sort -u)
echo "  receiver 1 at $f0 before, then: $(echo $banded) (0.1 Hz)"
check "one new frequency, in another band (more than 1 MHz away)" \
  python3 -c "import sys; v='''$banded'''.split(); sys.exit(0 if len(v) == 1 and abs(int(v[0]) - int('$f0')) > 10000000 else 1)"

# settle: until receiver 1 has been told no new frequency for three
# seconds (what a band change sends can come late on a loaded machine).
settle() {
  local until=$((SECONDS + step_s)) n
  while [ $SECONDS -lt $until ]; do
    n=$(lines)
    sleep 3
    [ -z "$(freqs "$n" | grep -vx "$(last_freq)")" ] && [ "$(freqs "$n" | sort -u | wc -l)" -le 1 ] && return 0
  done
  echo "  receiver 1's frequency did not settle"
  return 1
}

# The main knob: one step, then ten.
settle
f1=$(last_freq)
from=$(lines)
panel_do controls 0 1 0 0 0
check "one main-knob step tunes VFO A" new_freq "$from" "$f1"
settle
f2=$(last_freq)
from=$(lines)
panel_do controls 0 10 0 0 0
check "ten main-knob steps tune VFO A" new_freq "$from" "$f2"
settle
f3=$(last_freq)
echo "  one step: $f1 -> $f2, ten steps: $f2 -> $f3 (0.1 Hz)"
check "ten steps move VFO A ten times as far as one" \
  python3 -c "import sys; a=int('$f2')-int('$f1'); b=int('$f3')-int('$f2'); sys.exit(0 if a != 0 and b == 10 * a else 1)"

# The panel's PTT: transmit while held.
from=$(lines)
panel_do inputs 4
check "the panel's PTT keys the radio (0x06 on)" wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
from=$(lines)
panel_do inputs 0
check "its release ends the transmission (0x06 off)" wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=00'

# The headset: the panel's microphone clocks both directions. From here on
# the panel sends a microphone packet every 10 ms on its own clock, as it
# does while streaming; each brings back one 480-sample headphone block of
# what the radio's receive audio delivered meanwhile, which runs at the same
# 48000 Hz. Blocks the panel's headphone queue refuses show in the
# program's log ("Failed to write ... samples to Pultex2").
refused() { grep -c 'Failed to write' "$log"; }
# phone: the panel's headphone report, "PHONE <blocks> <left dBFS> <right
# dBFS> <left Hz> <right Hz> <silent blocks>" (the frequencies and silent
# blocks over the last second of decoded samples).
phone() {
  local n; n=$(wc -l <"$work/panel.log")
  panel_do phone
  wait_after $helper_s "$work/panel.log" "$n" '^PHONE ' >/dev/null || return 1
  tail -n +"$((n + 1))" "$work/panel.log" | grep -m1 '^PHONE '
}
refused0=$(refused)
read -r _ blocks0 _ <<<"$(phone)"
panel_do mic pace on
# Three seconds of headphone blocks (a loaded machine can take longer).
until_=$((SECONDS + step_s))
blocks=${blocks0:-0}
while [ $SECONDS -lt $until_ ] && [ "${blocks:-0}" -lt $((${blocks0:-0} + 300)) ]; do
  sleep 1
  read -r _ blocks _ <<<"$(phone)"
done
echo "  headphone blocks decoded: ${blocks0:-?} before the panel set the pace, ${blocks:-?} after"
# The tone over the last second of headphone samples, read up to five
# times a second apart: on a machine loaded enough to hold the program's
# receive audio up for most of a second, that second is silence.
heard=0 tone=0
for _ in 1 2 3 4 5; do
  read -r _ blocks left right lhz rhz silent <<<"$(phone)"
  echo "  last second: ${lhz:-?} Hz left, ${rhz:-?} Hz right, ${silent:-?} silent blocks; last block's peaks ${left:-?} / ${right:-?} dBFS"
  python3 -c "import sys; sys.exit(0 if float('${left:--200}') > -90 else 1)" && heard=1
  python3 -c "import sys; sys.exit(0 if abs(float('${lhz:-nan}') - 1000) <= 5 and abs(float('${rhz:-nan}') - 1000) <= 5 else 1)" && { tone=1; break; }
  sleep 1
done
refused1=$(refused)
echo "  headphone blocks the panel's queue refused: ${refused0:-?} before, $((refused1 - refused0)) while the panel set the pace"
check "the headphone packets carry the radio's receive audio (not silence)" test "$heard" = 1
check "the headphones hear the radio's 1 kHz receive tone (within 5 Hz)" test "$tone" = 1
panel_do mic pace off

# The headset's microphone on the air (the settings file chose it) while
# MOX, not the panel, keys the radio; the panel unplugged meanwhile and
# plugged back. The transmit capture holds the headset's 1500 Hz tone, then
# silence while the panel is away (never the radio's own microphone, which
# sends 700 Hz), then the headset's tone again; nothing reaches full scale.
# stream_for N: until the panel has had N more headphone blocks back: each
# answers one of its microphone packets, so the program has taken that much
# of the headset's audio meanwhile.
stream_for() {
  local b0 b until=$((SECONDS + step_s))
  read -r _ b0 _ <<<"$(phone)"
  while [ $SECONDS -lt $until ]; do
    read -r _ b _ <<<"$(phone)"
    [ "${b:-0}" -lt "${b0:-0}" ] && b0=0
    [ "${b:-0}" -ge $((${b0:-0} + $1)) ] && return 0
    sleep 0.2
  done
  echo "  the headset streamed fewer than $1 blocks in $step_s s"
  return 1
}
panel_do mic tone 1500 -12
panel_do mic pace on
stream_for 20
from=$(lines)
echo "capture - $work/tx.wav" >&4
wait_after 30 "$work/sim.log" "$from" '^CAPTURE on' || echo "  the radio did not start its capture"
from=$(lines)
click "$log" ButtonMox
check "MOX keys the radio (0x06 on)" wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
stream_for 100
opens=$(grep -c '^OPEN ' "$work/panel.log")
panel_do unplug
sleep 2
panel_do plug sim-pultex2/1
check "the panel plugged back is opened again" \
  wait_until $step_s "a new open of the panel" bash -c "[ \$(grep -c '^OPEN ' '$work/panel.log') -gt $opens ]"
check "its headset streams again" stream_for 100
from=$(lines)
click "$log" ButtonMox
check "MOX releases the radio (0x06 off)" wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=00'
from=$(lines)
echo "capture off" >&4
wait_after 30 "$work/sim.log" "$from" '^CAPTURE off' || echo "  the radio did not end its capture"
read -r -a aired <<<"$(python3 "$here/tx_capture.py" "$work/tx.wav" 1500 700)"
echo "  on the air, 20 ms blocks: ${aired[*]}"
# judge: the runs, their largest sample last.
judge() {
  python3 - "${aired[@]}" <<'PY'
import sys
runs = [(k, int(n)) for k, n in (a.split(":") for a in sys.argv[1:-1])]
peak = float(sys.argv[-1])
# Not one block of the radio's own microphone.
foreign = sum(n for k, n in runs if k == "foreign")
# After the headset's first tone block: the panel's absence, the longest
# silence (at least a second), and after it at least half a second of the
# headset's tone again (in pieces, where a loaded machine was late with it).
first = next((i for i, (k, n) in enumerate(runs) if k == "tone"), len(runs))
away = max(((n, i) for i, (k, n) in enumerate(runs) if k == "silent" and i > first), default=(0, len(runs)))
back = sum(n for k, n in runs[away[1] + 1:] if k == "tone")
shape = first < len(runs) and away[0] >= 50 and back >= 25
print("  the radio's microphone: %d blocks; silent while away: %d blocks, the tone after it: %d; largest sample %.4f"
      % (foreign, away[0], back, peak))
sys.exit(0 if foreign == 0 and shape and peak < 0.9999 else 1)
PY
}
check "the headset's tone, silence while it is away (never the radio's microphone), its tone again; below full scale" judge
panel_do mic pace off
sleep 1

# A frozen panel: stopped while its headset streams (a microphone packet
# every 10 ms) and its PTT is held. The program takes it as lost once it has
# sent nothing for a second, and says so; the panel is opened again once it
# goes on.
mono_us() { python3 -c 'import time; print(int(time.monotonic() * 1e6))'; }
opens=$(grep -c '^OPEN ' "$work/panel.log")
panel_do mic pace on
sleep 1
from=$(lines)
panel_do inputs 4
check "the panel's PTT keys the radio (0x06 on) while its headset streams" \
  wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
from=$(lines)
frozen=$(mono_us)
kill -STOP "$panel_pid"
check "the frozen panel's PTT is released (0x06 off)" \
  wait_after $step_s "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=00'
off=$(tail -n +"$((from + 1))" "$work/sim.log" | grep -m1 -E '^REQ .* cmd=0x6 .* payload=00' | awk '{print $2}')
kill -CONT "$panel_pid"
released_ms=$(( (${off:-0} - frozen) / 1000 ))
echo "  the transmission ended ${released_ms} ms after the panel froze"
check "not before the panel's bound of 1 s, nor long after it (within 3 s)" \
  test "$released_ms" -ge 980 -a "$released_ms" -le 3000
check "the program's log tells why" grep -q 'sent nothing for 1000 ms' "$log"
panel_do inputs 0
panel_do mic pace off
check "the panel is opened again once it goes on" \
  wait_until $step_s "a new open of the panel" bash -c "[ \$(grep -c '^OPEN ' '$work/panel.log') -gt $opens ]"

check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"

# Headphone overflow reports queued (200 of them: each one held the link
# thread 50 ms before), then the program closes (its standard input ends):
# a clean end.
for _ in $(seq 200); do echo "error 0x40"; done >&5
kill "$input_holder"
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
check "the program ends after its input ends" wait_until $step_s "the program's end" ended
wait "$program_pid"
status=$?
echo "  exit status $status"
check "the program ends with status 0" test "$status" = 0
check "it leaves no instance lock" test ! -e "$folder/instance.lock"
# The close writes the settings beside the file it read (options.ini.back,
# taken in at the next start).
saved=$folder/options.ini.back
check "the close saved the settings" test -s "$saved"
check "the headset microphone chosen in the settings file is kept (CurrentMic=3)" \
  grep -qx 'Receiver0\\CurrentMic=3' "$saved"
grep -E 'CurrentMic' "$saved" | sed 's/^/  saved: /'
finish "$log" "$work/panel.log"
