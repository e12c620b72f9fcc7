#!/usr/bin/env bash
# spots_as_user.sh PROGRAM CLUSTER_PEER WORK_DIR
# The program on a virtual display with a DX cluster in its settings, as a
# user who set one up and switched "Enable" on: the scripted cluster
# (CLUSTER_PEER, on 127.0.0.1) asks for the callsign, then sends a spot line
# for a frequency the panorama shows. The spot's label is looked for on the
# screen in the server's colour; it is gone after its lifetime (one minute),
# and a second one is gone after a TCI client's "spot_delete:k1abc;" (TCI
# enabled in the same settings). Every step prints what it saw; the last line
# is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 peer=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
lifetime_s=60
# Debian's interpreter, where python3-websockets is installed.
python=/usr/bin/python3
start_display

# The cluster: a prompt without line end, the greeting after the callsign;
# further lines come from this script through the peer's standard input.
mkfifo "$work/peer.in"
exec 4<>"$work/peer.in"
cat >"$work/peer.json" <<'JSON'
[[{"send": "Please enter your call: "}, {"expect": "K1ABC\n"}, {"send": "\r\nHello K1ABC, this is the test cluster.\r\n"}]]
JSON
"$python" "$peer" --script "$work/peer.json" --log "$work/peer.events" <"$work/peer.in" >"$work/peer.log" 2>&1 &
pids+=($!)
wait_for $helper_s "$work/peer.log" '^LISTENING [0-9]+' || { cat "$work/peer.log"; failed=1; finish; exit 1; }
cluster_port=$(awk '/^LISTENING/ {print $2; exit}' "$work/peer.log")
peer_send() { # peer_send TEXT (a JSON string's contents)
  printf '{"send": "%s"}\n' "$1" >&4
}
tci_port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The settings a user leaves behind: a callsign, one server in magenta,
# spots kept one minute, "Enable" on; the TCI server on.
colour=ff00ff
settings_dir=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$settings_dir"
cat >"$settings_dir/options.ini" <<INI
[Spots%20settings]
enable=true
lifetime=1
max_spots=50
callsign=K1ABC
servers=1
server0=127.0.0.1:$cluster_port
server_color0=#$colour

[TCI]
enable=true
port=$tci_port
INI

pan=ReceiverWindow0::Panorama
log=$work/program.log
panview() { grep -E "test seam: pan $pan " "$log" | tail -1 | awk '{print $5, $6, $7}'; }
TARVOS2_TEST_PRINT_RECT=$pan TARVOS2_TEST_PRINT_MESSAGES=1 "$program" >"$log" 2>&1 &
pids+=($!)
program_pid=$!
check "the program starts and shows its panorama" wait_for $start_s "$log" "test seam: rect $pan [0-9-]+ "
check "the program logs in to the cluster in its settings with the callsign, once" \
  wait_for $step_s "$work/peer.log" '^RECV 0 [0-9.]+ 4b314142430a$'

sleep 2
read -r px py pw ph <<<"$(rect "$log" "$pan")"
read -r centre span zoom <<<"$(panview)"
echo "  panorama at ${px:-?} ${py:-?} ${pw:-?}x${ph:-?}, centre ${centre:-?} Hz, ${span:-?} Hz wide, zoom ${zoom:-?}"
[ -n "${pw:-}" ] && [ -n "${span:-}" ] || { check "the panorama says where it is and what it shows" false; finish; exit 1; }
# A quarter of the span right of the centre, away from the centre's marker.
khz=$("$python" -c "print('%.1f' % (($centre + $span * ${zoom:-1} ** -1 / 4) / 1000))")
# The labels stand in the upper part of the panorama.
band_h=$((ph / 3))
# The pointer away from the panorama: near it a label is drawn highlighted.
xdotool mousemove 0 0
sleep 1
# Captures of the label band only, so that one takes little time.
band="${pw}x${band_h}+${px}+${py}"
import -window root -crop "$band" +repage "$work/before.png"
# How many pixels of the label band a capture shows tinted towards the
# spot's colour against the capture before any spot.
shot() {
  import -window root -crop "$band" +repage "$work/$1.png" &&
    "$python" "$here/spot_pixels.py" "$work/before.png" "$work/$1.png" 0 0 "$pw" "$band_h" "$colour"
}
baseline=$(shot still)
echo "  pixels tinted without a spot, a second apart: $baseline"
# drawn NAME: a capture within step_s seconds shows the label (more than 20
# pixels tinted); gone NAME SECONDS: one shows it no more (5 or fewer).
seen_at=
drawn() {
  local until=$((SECONDS + step_s)) n
  while [ $SECONDS -lt $until ]; do
    n=$(shot "$1") || return 1
    if [ "$n" -gt $((baseline + 20)) ]; then echo "  $n pixels in the spot's colour"; return 0; fi
  done
  echo "  waited $step_s s for the spot's label on the screen, in vain (last capture: $n pixels)"
  return 1
}
gone() { # gone NAME SECONDS
  local until=$((SECONDS + $2)) n
  while [ $SECONDS -lt $until ]; do
    n=$(shot "$1") || return 1
    if [ "$n" -le $((baseline + 5)) ]; then echo "  $n pixels in the spot's colour"; return 0; fi
    sleep 0.5
  done
  echo "  waited $2 s for the spot's label to go, in vain (last capture: $n pixels)"
  return 1
}

line="DX de W1AW:     $khz  k1abc        cq                1234Z"
sent=$(date +%s.%N)
peer_send "$line\\r\\n"
check "the spot ($line) is drawn on the panorama" drawn spot-drawn
shown=$(date +%s.%N)
# Measured up to the end of the capture that showed it: an upper bound.
echo "  drawn within $("$python" -c "print('%.2f' % ($shown - $sent))") s after the cluster sent it"
import -window root "$work/spot-on-panorama.png"
check "the spot is gone after its lifetime of a minute" gone spot-expired $((lifetime_s + step_s))
expired=$(date +%s.%N)
after=$("$python" -c "print('%.1f' % ($expired - $sent))")
echo "  gone $after s after the cluster sent it"
check "the spot lasted its lifetime ($after s >= $((lifetime_s - 2)) s)" \
  "$python" -c "import sys; sys.exit(0 if $after >= $lifetime_s - 2 else 1)"

# Again, and a TCI client deletes it.
peer_send "DX de W1AW:     $khz  k1abc        cq                1235Z\\r\\n"
check "the spot sent again is drawn" drawn spot-again
again=$(date +%s.%N)
check "a TCI client sends \"spot_delete:k1abc;\" after the server's status dump" "$python" - "$tci_port" $helper_s <<'PY'
import asyncio, sys, time
import websockets

port, bound = int(sys.argv[1]), float(sys.argv[2])

async def main():
    until = time.monotonic() + bound
    while True:
        try:
            ws = await websockets.connect("ws://127.0.0.1:%d" % port)
            break
        except (OSError, websockets.exceptions.WebSocketException):
            if time.monotonic() > until:
                print("  the TCI server did not answer")
                return 1
            await asyncio.sleep(0.5)
    try:
        while True:
            message = await asyncio.wait_for(ws.recv(), bound)
            if message.strip() == "ready;":
                break
        await ws.send("spot_delete:k1abc;")
        await asyncio.sleep(1)
    finally:
        await ws.close()
    return 0

sys.exit(asyncio.run(main()))
PY
check "the deleted spot is gone from the panorama" gone spot-deleted $step_s
deleted=$(date +%s.%N)
left=$("$python" -c "print('%.1f' % ($deleted - $again))")
echo "  gone $left s after it was drawn again"
check "it went at the delete, before its lifetime was over ($left s < $((lifetime_s - 10)) s)" \
  "$python" -c "import sys; sys.exit(0 if $left < $lifetime_s - 10 else 1)"
check "the callsign went to the cluster once" test "$(grep -c '^RECV' "$work/peer.log")" -eq 1
kill "$program_pid" 2>/dev/null
finish "$log" "$work/peer.log"
