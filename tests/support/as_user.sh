# as_user.sh: what the scripts that use the real program as a user would
# share (sourced, after they set program, sim and work): the bounded waits,
# the checks and their count, the virtual display, the simulated radio as a
# host of its own inside the caller's network namespace, the program's start
# with its test seams, and the pointer at the widgets the program names.
#
# The bounds of the waits, in seconds: the sanitized program on a loaded
# two-core machine takes minutes where a plain build takes seconds. Every wait
# is for a sign (a line in a log, a window, a process's end), and one that
# runs out says what it was waiting for.
start_s=300  # the program's first sign after its start
step_s=180   # any later step of the program
helper_s=120 # the display server, the simulated radio

if [ "${NETNS_RUN_INSIDE:-}" != 1 ] && [ -z "${TARVOS_NETNS:-}" ]; then
  echo "$(basename "$0"): run inside scripts/netns-run" >&2
  exit 1
fi
# A network namespace of the script's own, inside the caller's, so scripts
# that run side by side can each make the same private link to their radio
# (the program's command port and the link's addresses are the same in all).
# The display server stays outside, beside the other tests' servers, and is
# reached through its socket file. Its number is taken explicitly: a server
# given one takes the display's lock file before it makes any socket, while
# one that picks a number itself (-displayfd) makes the sockets first; from
# another network namespace (a second suite run on the same machine) that
# replaces the socket file of a display in use, and the capture tools of
# the script that had it can no longer connect. The scripts of this suite
# take turns choosing a number (flock), and each tries the next free one
# while a server of someone else's takes it first.
if [ "${AS_USER_OWN_NET:-}" != 1 ]; then
  export AS_USER_OWN_NET=1
  mkdir -p "$(dirname "$work")"
  xvfb=
  exec 6>/tmp/.tarvos-as-user-display.lock
  flock 6
  for n in $(seq 20 89); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$work.xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 600); do
      [ -S "/tmp/.X11-unix/X$n" ] && [ "$(cat "/tmp/.X$n-lock" 2>/dev/null | tr -d ' ')" = "$xvfb" ] && break
      kill -0 $xvfb 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 $xvfb 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
      echo "$n" >"$work.display"
      break
    fi
    kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; xvfb=
  done
  flock -u 6
  exec 6>&-
  [ -n "$xvfb" ] || { cat "$work.xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
  export DISPLAY=:$(head -1 "$work.display")
  unshare --net -- sh -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
  rc=$?
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
  exit $rc
fi
rm -rf "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
mkdir -p "$work" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

passed=0 failed=0 xfailed=0
check() { # check WHAT CONDITION...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "PASS $what"; else failed=$((failed + 1)); echo "FAIL $what"; fi
}
# xcheck REASON WHAT CONDITION...: a step that is known not to work yet.
xcheck() {
  local reason=$1 what=$2; shift 2
  if "$@"; then failed=$((failed + 1)); echo "XPASS $what (marked: $reason)"
  else xfailed=$((xfailed + 1)); echo "XFAIL $what ($reason)"; fi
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
  local seconds=$1 what=$2
  local until=$((SECONDS + seconds))
  shift 2
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  echo "  waited $seconds s for $what, in vain"
  return 1
}

pids=()
cleanup() { exec 4>&- 2>/dev/null; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

# start_display: the virtual display of 1600x1000 started above, as DISPLAY,
# once it answers. Xvfb takes the first free display itself and names it once
# it listens (a number picked here could be another session's display).
start_display() {
  wait_until $helper_s "the display to answer" bash -c 'xdotool getmouselocation >/dev/null 2>&1' ||
    { cat "$work.xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
}

# start_sim NAME ARGS...: the simulated radio as a host of its own at
# 192.168.16.200 (its links NAMEh and NAMEr), logging to sim.log; its
# commands come from the file sim_in names, when set.
start_sim() {
  local name=$1; shift
  "$sim" --stream --address 0.0.0.0 --link "${name}h,192.168.16.1/24,${name}r,192.168.16.200/24" "$@" \
    <"${sim_in:-/dev/null}" >"$work/sim.log" 2>&1 &
  pids+=($!)
  wait_for $helper_s "$work/sim.log" '^READY' || { cat "$work/sim.log"; echo "0 passed, 1 failed"; exit 1; }
}

# The rectangle of a widget as the program last printed it: x y w h.
rect() { grep -E "test seam: rect $2 [0-9-]+ " "$1" | tail -1 | awk '{print $5, $6, $7, $8}'; }
click() { # click LOG NAME [BUTTON]
  local r; r=$(rect "$1" "$2")
  [ -n "$r" ] || { echo "  the program has not shown where $2 is"; return 1; }
  set -- $r "${3:-1}"
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click "$5"
}
lines() { wc -l <"$work/sim.log"; }

# start_program LOG: the program with its rectangles of the widgets in
# names printed, and its message boxes printed instead of shown; started once
# it shows the first of them.
start_program() {
  TARVOS2_TEST_PRINT_RECT=$names TARVOS2_TEST_PRINT_MESSAGES=1 "$program" >"$1" 2>&1 &
  pids+=($!)
  program_pid=$!
  wait_for $start_s "$1" "test seam: rect ${names%%,*} [0-9-]+ " && return 0
  tail -20 "$1"
  return 1
}
# power_on LOG: a click on the power button, again when it did not take (on a
# loaded machine the first one can fall before the window takes input). A
# click that took opens the device, so the radio hears from the program at
# once, and its start follows. A click is repeated only after a minute: one
# that waited in the program's queue that long would otherwise be undone.
power_on() {
  local try=0 from until=$((SECONDS + start_s)) reached=
  while [ $SECONDS -lt $until ]; do
    try=$((try + 1))
    from=$(lines)
    click "$1" ButtonPower || return 1
    wait_after 60 "$work/sim.log" "$from" '^REQ ' >/dev/null && { reached=1; break; }
    echo "  click $try on the power button did not reach the radio"
  done
  [ -n "$reached" ] || { echo "  waited $start_s s for a click on the power button to reach the radio, in vain"; return 1; }
  wait_for $step_s "$work/sim.log" 'STREAM|^REQ .* cmd=0x1 '
}

# finish LOG...: the count as the last line; when a check failed, the ends
# of the logs first, to tell what the program and the radio last did.
finish() {
  if [ "$failed" -gt 0 ]; then
    local file
    for file in "$@" "$work/sim.log"; do
      [ -f "$file" ] || continue
      echo "---- the last lines of $(basename "$file")"
      tail -30 "$file"
    done
  fi
  if [ "$xfailed" -gt 0 ]; then
    echo "$passed passed, $failed failed, $xfailed known not to work yet"
  else
    echo "$passed passed, $failed failed"
  fi
  [ "$failed" -eq 0 ]
}
