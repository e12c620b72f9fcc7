#!/usr/bin/env bash
# voice_as_user.sh PROGRAM SIM_RADIO WORK_DIR
# The real program's voice messages as a user makes them, beside the
# simulated radio (a host of its own inside the caller's network namespace,
# as scripts/try runs it), on a virtual display, with the pointer where the
# program says its buttons are: power on, record a message from the radio's
# receive audio with the record button, play it on the air with a left click
# on the play button, again with MOX released by hand during the play (the
# next MOX sends the microphone), and play it locally with a right click (the
# radio's receive audio carries the message, and the button unchecks at its
# end); files of other kinds in the message's place key nothing and are
# told why. What the radio was told is read from its request log (0x06: the
# transmit switch) and what it was sent from its captures of the transmit
# and receive replies. Every step prints
# what it saw; the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 sim=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display

# The radio's receive tone 1500 Hz below its centre: the first start listens
# in LSB, VFO A a few hertz off the centre, so the message holds a tone of
# about 1500 Hz; its microphone sends 700 Hz. Commands reach it on a pipe.
mkfifo "$work/sim.in"
exec 4<>"$work/sim.in"
sim_in=$work/sim.in start_sim voi --tone-offset -1500

# The transmit switch commands after line FROM: "<time us> <0|1>".
switches() {
  tail -n +"$(($1 + 1))" "$work/sim.log" | grep -E '^REQ .* cmd=0x6 .* payload=' |
    sed -E 's/^REQ ([0-9]+) .* payload=(..).*/\1 \2/' | awk '{print $1, ($2 == "00" ? 0 : 1)}'
}
names=ButtonPower,ButtonVoiceRec,ButtonVoicePlay,ButtonMox,ButtonIQ,ReceiverGui
log=$work/program.log
message=$XDG_CONFIG_HOME/Kestrova/Tarvos2/voice/tranceiver0.wav
message_samples() { local s; s=$(stat -c %s "$message" 2>/dev/null || echo 0); echo $(((s > 72 ? s - 72 : 0) / 16)); }

check "the program starts and shows its buttons" start_program "$log"
check "a click on the power button starts the radio" power_on "$log"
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
  python3 -c "import sys; sys.exit(0 if $message_ms > 0 and '${on_us:-}' and $on_ms >= 0.9 * $message_ms else 1)"
read -r sent loud <<<"$(python3 "$here/signal.py" capture "$work/tx.wav")"
echo "  the transmit capture: ${loud:-0} ms of signal at ${sent:-none} Hz (the microphone sends 700 Hz)"
check "the radio's transmit capture carries the message's tone" \
  python3 -c "import sys; sys.exit(0 if float('${loud:-0}') > 0 and float('${heard:-0}') > 0 and abs(float('${sent:-nan}') - float('${heard:-nan}')) < 30 else 1)"
check "the capture carries the whole message" \
  python3 -c "import sys; sys.exit(0 if $message_ms > 0 and float('${loud:-0}') >= 0.8 * $message_ms else 1)"

# On the air again, and MOX released by hand during the play: the play ends
# with the transmission, so the next MOX sends the microphone (700 Hz), not
# the rest of the message, and stays on until it is released.
from=$(lines)
click "$log" ButtonVoicePlay 1
check "a left click on the play button keys the radio again" \
  wait_after 60 "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
sleep 0.5
from=$(lines)
click "$log" ButtonMox
check "a click on MOX during the play releases the radio" \
  wait_after 60 "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=00'
from=$(lines)
echo "capture - $work/tx-mic.wav" >&4
wait_after 10 "$work/sim.log" "$from" '^CAPTURE on' || echo "  the radio did not start its capture"
from=$(lines)
click "$log" ButtonMox
check "the next click on MOX keys the radio" \
  wait_after 60 "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=01'
# Longer than the rest of the message: a play still running would have
# ended the transmission by now.
sleep $((samples / 39062 + 2))
check "the radio stays keyed under MOX past the message's length" \
  bash -c "! tail -n +$((from + 1)) '$work/sim.log' | grep -Eq '^REQ .* cmd=0x6 .* payload=00'"
click "$log" ButtonMox
check "a click on MOX releases the radio" \
  wait_after 60 "$work/sim.log" "$from" '^REQ .* cmd=0x6 .* payload=00'
from=$(lines)
echo "capture off" >&4
wait_after 30 "$work/sim.log" "$from" '^CAPTURE off' || echo "  the radio did not end its capture"
read -r sent loud <<<"$(python3 "$here/signal.py" capture "$work/tx-mic.wav")"
echo "  the transmit capture under MOX: ${loud:-0} ms of signal at ${sent:-none} Hz"
check "MOX after the released play sends the microphone (700 Hz)" \
  python3 -c "import sys; sys.exit(0 if float('${loud:-0}') > 500 and abs(float('${sent:-nan}') - 700) < 30 else 1)"

# Locally: a right click plays the message in the receive audio without
# keying the radio, and the play button unchecks when the message ends. The
# radio's own tone and noise fall silent first, so what its receive audio
# carries is the message alone.
from=$(lines)
echo "tone 0 0" >&4
wait_after 10 "$work/sim.log" "$from" '^TONE' || echo "  the radio did not take its new levels"
sleep 3
# The play button as the screen shows it.
# The pointer rests on it throughout, as after the click, so its hover look
# is the same in every picture.
look() { # look OUT
  local r out=$1; r=$(rect "$log" ButtonVoicePlay); set -- $r
  import -window root -crop "${3}x${4}+${1}+${2}" "png:$out" 2>/dev/null
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }
look_idle=$work/play-idle.png look_now=$work/play-now.png
r=$(rect "$log" ButtonVoicePlay); set -- $r
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2))
sleep 1
look "$look_idle"
from=$(lines)
echo "capture $work/rx.wav -" >&4
wait_after 10 "$work/sim.log" "$from" '^CAPTURE on' || echo "  the radio did not start its capture"
from=$(lines)
click "$log" ButtonVoicePlay 3
played_at=$(date +%s%3N)
checked() { look "$look_now" && [ "$(differ "$look_idle" "$look_now")" -gt 0 ]; }
unchecked() { look "$look_now" && [ "$(differ "$look_idle" "$look_now")" -eq 0 ]; }
check "a right click checks the play button" wait_until 60 "the play button to check" checked
import -window root "$work/voice-local.png"
check "the play button unchecks once the message has played" wait_until $step_s "the play button to uncheck" unchecked
played_ms=$(($(date +%s%3N) - played_at))
echo "  unchecked $played_ms ms after the right click (the message lasts $message_ms ms)"
check "it unchecks no sooner than the message ends" test "$played_ms" -ge $((message_ms * 9 / 10))
sleep 1
from=$(lines)
echo "capture off" >&4
wait_after 30 "$work/sim.log" "$from" '^CAPTURE off' || echo "  the radio did not end its capture"
read -r correlation loud <<<"$(/usr/bin/python3 "$here/signal.py" heard "$message" "$work/rx.wav")"
echo "  the receive audio: correlation ${correlation:-none} with the message, ${loud:-0} ms loud"
check "the receive audio carries the message (correlation with the recording)" \
  python3 -c "import sys; sys.exit(0 if float('${correlation:-0}') > 0.9 else 1)"
check "the receive audio carries it once, as long as it lasts" \
  python3 -c "import sys; sys.exit(0 if 0.8 * $message_ms <= float('${loud:-0}') <= 1.2 * $message_ms + 200 else 1)"
check "a right click on the play button leaves the radio unkeyed" \
  bash -c "! tail -n +$((from + 1)) '$work/sim.log' | grep -Eq '^REQ .* cmd=0x6 .* payload=01'"
# Recording is possible again: the record button starts a new message.
click "$log" ButtonVoiceRec
check "the record button records again after the play" \
  wait_until 60 "a new recording" bash -c "[ \$(stat -c %s '$message') -lt $((72 + 16 * samples)) ]"
click "$log" ButtonVoiceRec
check "no message box came up" bash -c "! grep -q 'test seam: message' '$log'"

# Files the program does not play, in the message's place: a left click on
# the play button keys nothing (no 0x06 on reaches the radio) and a message
# names the reason.
voice_header() { # voice_header FILE RATE FORMAT SAMPLES: the recorder's 72-byte header
  python3 - "$@" <<'PY'
import struct, sys
path, rate, fmt, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
h = bytearray(72)
h[0:4] = b"RIFF"; h[16:20] = b"WAVE"; h[20:24] = b"fmt "; h[60:64] = b"data"
struct.pack_into("<QHH", h, 24, 16, fmt, 2); struct.pack_into("<QQHH", h, 40, rate, rate * 8, 4, 32)
struct.pack_into("<q", h, 64, 16 * n)
open(path, "wb").write(bytes(h) + b"\x00" * (16 * n))
PY
}
refused_file() { # refused_file KIND: puts the file KIND names in the message's place
  rm -rf "$message"
  case $1 in
  empty) : >"$message" ;;
  header) voice_header "$message" 39062 1 0 ;;
  cut) voice_header "$message" 39062 1 0 && truncate -s 40 "$message" ;;
  44100) voice_header "$message" 44100 1 4000 ;;
  format3) voice_header "$message" 39062 3 4000 ;;
  mono16) sox -n -r 39062 -c 1 -b 16 "$message" synth 0.5 sine 1000 ;;
  stereo) sox -n -r 48000 -c 2 -b 16 "$message" synth 0.5 sine 1000 ;;
  float64) sox -n -r 39062 -c 1 -b 64 -e floating-point "$message" synth 0.5 sine 1000 ;;
  folder) mkdir -p "$message" ;;
  esac
}
for row in "empty:the file is empty" "header:a header only" "cut:cut short" "44100:sampled at 44100 Hz" \
  "format3:sample format is 3" "mono16:1 channel.s., 16 bits" "stereo:2 channel.s., 16 bits" \
  "float64:64 bits" "folder:is a folder"; do
  kind=${row%%:*} reason=${row#*:}
  refused_file "$kind"
  from=$(lines) said=$(wc -l <"$log")
  click "$log" ButtonVoicePlay 1
  check "a $kind file in the message's place: a message names why it is not played" \
    wait_after 20 "$log" "$said" "test seam: message The voice message .* is not played: .*$reason"
  check "a $kind file in the message's place keys nothing" \
    bash -c "! tail -n +$((from + 1)) '$work/sim.log' | grep -Eq '^REQ .* cmd=0x6 .* payload=01'"
done
rm -rf "$message"

# A logout while an IQ recording and a voice recording run: SIGTERM closes
# the program as its window's close does, and each file holds a header that
# counts every sample in it (sox and ffprobe read that length).
iq_folder=$HOME/Tarvos2
rm -rf "$iq_folder"
click "$log" ButtonIQ
click "$log" ButtonVoiceRec
iq_file() { ls "$iq_folder"/*.wav 2>/dev/null | head -1; }
check "the IQ button records" wait_until 60 "an IQ recording of two seconds" \
  bash -c "f=\$(ls '$iq_folder'/*.wav 2>/dev/null | head -1); [ -n \"\$f\" ] && [ \$(stat -c %s \"\$f\") -gt 500000 ]"
check "the record button records" wait_until 60 "a voice recording of two seconds" \
  bash -c "[ \$(stat -c %s '$message' 2>/dev/null || echo 0) -gt 1250000 ]"
kill -TERM "$program_pid"
ended_by=
wait_until $step_s "the program's end after SIGTERM" bash -c "! kill -0 $program_pid 2>/dev/null" &&
  { wait "$program_pid"; ended_by=$?; }
echo "  the program ended with $ended_by after SIGTERM"
check "SIGTERM closes the program as its window's close does" \
  bash -c "[ '$ended_by' = 0 ] && grep -q 'test seam: closing on a signal' '$log'"
counted() { # counted FILE HEADER_AT: the samples the header's data size counts equal those in the file
  python3 - "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(data) and data[at:at + 4] != b"data":
    at += 8 + struct.unpack_from("<I", data, at + 4)[0]
size = struct.unpack_from("<I", data, at + 4)[0]
print(size, len(data) - at - 8)
sys.exit(0 if size == len(data) - at - 8 and size > 0 else 1)
PY
}
iq=$(iq_file)
echo "  the IQ recording $(basename "${iq:-none}"): data size and bytes: $(counted "${iq:-/dev/null}")"
check "the IQ recording's header counts every sample it holds" counted "${iq:-/dev/null}"
iq_samples=$(soxi -s "${iq:-/dev/null}" 2>/dev/null)
probed=$(ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 "${iq:-/dev/null}" 2>/dev/null)
echo "  sox reads ${iq_samples:-nothing}, ffprobe ${probed:-nothing} samples"
check "sox and ffprobe read the IQ recording's length" \
  bash -c "[ -n '$iq_samples' ] && [ '$iq_samples' = '$probed' ] && [ '$iq_samples' -gt 0 ]"
voice_bytes=$(python3 -c "import struct; d=open('$message','rb').read(); print(struct.unpack_from('<q', d, 64)[0], len(d) - 72)")
echo "  the voice message's length field and sample bytes: $voice_bytes"
check "the voice recording's header counts every sample it holds" \
  python3 -c "import sys; a, b = map(int, '$voice_bytes'.split()); sys.exit(0 if a == b and a > 0 else 1)"
finish "$log"
