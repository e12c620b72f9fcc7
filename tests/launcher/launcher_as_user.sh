#!/usr/bin/env bash
# launcher_as_user.sh PROGRAM PEER WORK_DIR
# The real program from the application folder, as a new user meets the
# launcher: the settings hold one enabled row, whose program (a copy of the
# peer script PEER in a folder with a blank in its name) must run with its
# arguments once the program has started, as the program's child, in its own
# folder, and be gone within 3 s of the window's close button. The close
# button shows in full screen, reached with the pointer where the program
# says its buttons are, on a virtual display. Every step prints what it saw;
# the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 peer_source=$2 work=$3
sim=
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display

# The user's own settings: the last good copy, which the program takes as its
# work copy at start. The launcher's keys lie in the device's group.
peer_dir="$work/my tools"
mkdir -p "$peer_dir"
peer="$peer_dir/peer.sh"
cp "$peer_source" "$peer" && chmod +x "$peer"
report="$peer.out"
settings=$XDG_CONFIG_HOME/Kestrova/Tarvos2
mkdir -p "$settings"
cat >"$settings/options.ini" <<INI
[Devices]
currentDevice=0

[Kalyx2]
Futures\\Path0=$peer
Futures\\Enable0=true
Futures\\arguments0=@ByteArray(--alpha  beta)
INI

names=ButtonPower,ButtonShowNormal,ButtonClose
log=$work/program.log
check "the program starts and shows its buttons" start_program "$log"
check "the enabled row's program has started" wait_until $step_s "the peer's report" test -s "$report"
sed 's/^/  the peer: /' "$report" 2>/dev/null
peer_pid=$(sed -n 's/^pid //p' "$report" 2>/dev/null)
check "it got its two arguments" test "$(sed -n 's/^arg //p' "$report" | paste -sd'|')" = "--alpha|beta"
check "it runs in its own folder, the one with a blank" test "$(sed -n 's/^cwd //p' "$report")" = "$peer_dir"
parent=$(awk '{print $4}' "/proc/${peer_pid:-0}/stat" 2>/dev/null)
check "it runs as the program's child" test "${parent:-x}" = "$program_pid"

# Full screen shows the window's own close button, which closes the program.
click "$log" ButtonShowNormal
check "the full-screen button shows the close button" wait_for $step_s "$log" 'test seam: rect ButtonClose [0-9-]+ '
check "the peer still runs" kill -0 "${peer_pid:-0}"
closed_at=$EPOCHREALTIME
click "$log" ButtonClose
until_=$((SECONDS + step_s))
while kill -0 "${peer_pid:-0}" 2>/dev/null && [ $SECONDS -lt $until_ ]; do sleep 0.05; done
gone_at=$EPOCHREALTIME
gone_s=$(python3 -c "print(round($gone_at - $closed_at, 2))")
echo "  the peer was gone $gone_s s after the click on the close button"
check "the peer is gone within 3 s of closing" python3 -c "import sys; sys.exit(0 if $gone_s <= 3 else 1)"
check "the program ends" wait_until $step_s "the program to end" bash -c "! kill -0 $program_pid 2>/dev/null"
finish "$log"
