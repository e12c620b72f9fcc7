#!/usr/bin/env bash
# voice_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# The real program's voice messages as a user makes them, beside the
# simulated radio (a host of its own inside the caller's network namespace,
# as scripts/try runs it), on a virtual display, with the pointer where the
# program says its buttons are: power on, record a message from the radio's
# receive audio with the record button, play it on the air with a left click
# on the play button, and play it locally with a right click. What the radio
# was told is read from its request log (0x06: the transmit switch) and what
# it was sent from its capture of the transmit replies. Every step prints
# what it saw; the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ "${NETNS_RUN_INSIDE:-}" != 1 ] && [ -z "${TARVOS_NETNS:-}" ]; then
  echo "voice_as_user: run inside scripts/netns-run" >&2
  exit 1
fi
rm -rf "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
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
wait_after() { # wait_after SECONDS FILE FROM REGEX: a matching line after line FROM
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt $until ]; do
    tail -n +"$(($3 + 1))" "$2" 2>/dev/null | grep -Eq "$4" && return 0
    sleep 0.2
  done
  return 1
}
pids=()
cleanup() { exec 4>&- 2>/dev/null; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 60 "$work/display" '^[0-9]+$' || { cat "$work/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The radio's receive tone 1500 Hz below its centre: the first start listens
# in LSB, VFO A a few hertz off the centre, so the message holds a tone of
# about 1500 Hz; its microphone sends 700 Hz. Commands reach it on a pipe.
mkfifo "$work/sim.in"
exec 4<>"$work/sim.in"
"$sim" --stream --tone-offset -1500 --address 0.0.0.0 \
  --link voih,192.168.16.1/24,voir,192.168.16.200/24 <"$work/sim.in" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for 20 "$work/sim.log" '^READY' || { cat "$work/sim.log"; echo "0 passed, 1 failed"; exit 1; }

rect() { grep -E "test seam: rect $2 [0-9-]+ " "$1" | tail -1 | awk '{print $5, $6, $7, $8}'; }
click() { # click LOG NAME [BUTTON]
  local r; r=$(rect "$1" "$2")
  [ -n "$r" ] || return 1
  set -- $r "${3:-1}"
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click "$5"
}
lines() { wc -l <"$work/sim.log"; }
# The transmit switch commands after line FROM: "<time us> <0|1>".
switches() {
  tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E '^REQ .* cmd=0x6 .* payload=' |
    sed -E 's/^REQ ([0-9]+) .* payload=(..).*/\1 \2/' | awk '{print $1, ($2 == "00" ? 0 : 1)}'
}
names=ButtonPower,ButtonVoiceRec,ButtonVoicePlay,ButtonMox,ReceiverGui
log=$work/program.log
start_program() {
  TARVOS2_TEST_PRINT_RECT=$names TARVOS2_TEST_PRINT_MESSAGES=1 "$program" >"$log" 2>&1 &
  pids+=($!)
  wait_for 120 "$log" 'test seam: rect ButtonPower [0-9-]+ ' && return 0
  tail -20 "$log"
  return 1
}
power_on() {
  local try from
  for try in 1 2 3; do
    from=$(lines)
    click "$log" ButtonPower || return 1
    wait_after 30 "$work/sim.log" "$from" '^REQ ' && break
    echo "  click $try on the power button did not reach the radio"
  done
  wait_for 120 "$work/sim.log" '^REQ .* cmd=0x1 '
}
message=$XDG_CONFIG_HOME/Kestrova/Tarvos2/voice/tranceiver0.wav
message_samples() { local s; s=$(stat -c %s "$message" 2>/dev/null || echo 0); echo $(((s > 72 ? s - 72 : 0) / 16)); }

check "the program starts and shows its buttons" start_program
check "a click on the power button starts the radio" power_on
# The voice buttons show once the device's controls are laid out.
sleep 3
for name in ButtonVoiceRec ButtonVoicePlay ButtonMox; do
  r=$(rect "$log" $name)
  echo "  $name at ${r:-nowhere}"
done

# Recording: the record button, two seconds, the record button again.
click "$log" ButtonVoiceRec
until_=$((SECONDS + 120))
while [ $SECONDS -lt $until_ ] && [ "$(message_samples)" -lt 78124 ]; do sleep 0.2; done
click "$log" ButtonVoiceRec
sleep 2
samples=$(message_samples)
echo "  the message holds $samples samples ($(python3 -c "print(round($samples / 39062, 2))") s)"
check "the record button records at least two seconds" test "$samples" -ge 78124
heard=$(python3 "$here/signal.py" message "$message")
echo "  the message's tone: ${heard:-none} Hz"
check "the message holds the radio's receive tone (about 1500 Hz)" \
  python3 -c "import sys; sys.exit(0 if abs(float('${heard:-0}') - 1500) < 40 else 1)"

# On the air: a left click on the play button.
echo "capture - $work/tx.wav" >&4
wait_for 10 "$work/sim.log" '^CAPTURE on' || echo "  the radio did not start its capture"
from=$(lines)
click "$log" ButtonVoicePlay 1
check "a left click on the play button keys the radio (0x06 on)" \
  wait_after 60 "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
import -window root "$work/voice-on-air.png"
check "the radio is released once the message has played (0x06 off)" \
  bash -c "$(declare -f wait_after); wait_after 120 '$work/sim.log' '$from' '^REQ .* cmd=0x6 .* payload=00'"
import -window root "$work/voice-after.png"
echo "capture off" >&4
wait_for 30 "$work/sim.log" '^CAPTURE off' || echo "  the radio did not end its capture"
switches "$from" | sed 's/^/  0x06 at us, on: /'
on_us=$(switches "$from" | awk '$2 == 1 {print $1; exit}')
off_us=$(switches "$from" | awk '$2 == 0 {print $1}' | tail -1)
on_ms=$(python3 -c "print(round((${off_us:-0} - ${on_us:-0}) / 1000))")
message_ms=$(python3 -c "print(round($samples / 39.062))")
echo "  on the air for $on_ms ms, the message lasts $message_ms ms"
check "the radio transmits for as long as the message lasts" \
  python3 -c "import sys; sys.exit(0 if $on_ms >= 0.9 * $message_ms else 1)"
read -r sent loud <<<"$(python3 "$here/signal.py" capture "$work/tx.wav")"
echo "  the transmit capture: ${loud:-0} ms of signal at ${sent:-none} Hz (the microphone sends 700 Hz)"
check "the radio's transmit capture carries the message's tone" \
  python3 -c "import sys; sys.exit(0 if abs(float('${sent:-0}') - float('${heard:-0}')) < 30 else 1)"
check "the capture carries the whole message" \
  python3 -c "import sys; sys.exit(0 if float('${loud:-0}') >= 0.8 * $message_ms else 1)"

# Locally: a right click plays the message without keying the radio, a
# second one stops it.
from=$(lines)
click "$log" ButtonVoicePlay 3
sleep 3
import -window root "$work/voice-local.png"
click "$log" ButtonVoicePlay 3
sleep 1
check "a right click on the play button leaves the radio unkeyed" \
  bash -c "! tail -n +$((from + 1)) '$work/sim.log' | grep -Eq '^REQ .* cmd=0x6 .* payload=01'"
check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
