#!/usr/bin/env bash
# pultex2_as_user.sh PROGRAM SIM_RADIO SIM_PULTEX2 WORK_DIR
# The real program with the second-generation panel plug-in, beside the
# simulated radio (a host of its own inside the caller's network namespace)
# and the simulated panel, which the program reaches over a local socket
# (TARVOS_PULTEX2_SIM). The settings file the program starts from ticks the
# panel's "Enable" and gives panel button 0 "Band Up". After power on: the
# button steps receiver 1 into the next band (0x08, the receive frequency in
# 0.1 Hz, in the radio's request log), the main knob tunes VFO A by its
# steps, the panel's PTT keys the radio and releases it (0x06), and the
# headphone packets carry the radio's receive audio. Every step prints what
# it saw; the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 panel=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display
start_sim ptx

# The panel, commanded through a pipe; its log has OPEN, WRITE, PHONE lines.
mkfifo "$work/panel.in"
exec 5<>"$work/panel.in"
"$panel" --socket "$work/panel.sock" <"$work/panel.in" >"$work/panel.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/panel.log" '^READY' || { cat "$work/panel.log"; echo "0 passed, 1 failed"; exit 1; }
export TARVOS_PULTEX2_SIM=$work/panel.sock
panel_do() { echo "$*" >&5; }

folder=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$folder"
cat >"$folder/options.ini" <<'INI'
[Pultex2_0]
Pultex2\Enable=true
Pultex2\Button0=1
INI

# Receiver 1's receive frequencies (0.1 Hz) after request line FROM.
freqs() { tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E "^REQ .* cmd=0x8 .* arg=0 .* freq=" | sed 's/.* freq=//'; }
last_freq() { freqs 0 | tail -1; }
# Waits until receiver 1 is told a frequency other than $2 after line $1.
new_freq() {
  wait_until $step_s "a new receive frequency" bash -c "
    $(declare -f freqs); work='$work'; freqs $1 | grep -qvx '$2'"
}

names=ButtonPower,ReceiverGui
log=$work/program.log
check "the program starts and shows its power button" start_program "$log"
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

# The headset: the panel's microphone clocks both directions. Its packets
# (10 ms each) are sent on cue one at a time, about as often as the panel
# sends them, for some seconds: the receive audio then keeps ahead of the
# headphone blocks, so the last block is a full one.
for _ in $(seq 400); do
  panel_do mic send 1
  sleep 0.01
done
sleep 1
# The panel reports the peaks of its last decoded block: asked after each of
# up to twenty more packets, one with sound (not the -200 dBFS of silence)
# is enough, as a block can fall where the receive audio ran short.
heard=0
for _ in $(seq 20); do
  panel_do mic send 1
  sleep 0.05
  plines=$(wc -l <"$work/panel.log")
  panel_do phone
  wait_after $helper_s "$work/panel.log" "$plines" '^PHONE ' >/dev/null
  read -r _ blocks left right <<<"$(grep '^PHONE ' "$work/panel.log" | tail -1)"
  python3 -c "import sys; sys.exit(0 if int('${blocks:-0}') > 0 and float('${left:--200}') > -90 else 1)" && { heard=1; break; }
done
echo "  headphone blocks decoded: ${blocks:-0}, the last one's peaks ${left:-?} dBFS left, ${right:-?} dBFS right"
check "the headphone packets carry the radio's receive audio (not silence)" test "$heard" = 1

check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"
kill "$program_pid" 2>/dev/null
finish "$log" "$work/panel.log"
