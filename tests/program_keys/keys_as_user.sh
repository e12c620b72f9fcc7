#!/usr/bin/env bash
# keys_as_user.sh PROGRAM WORK_DIR
# Starts the program on a virtual display with a settings file whose panel
# "DI" flag is on, clicks its RX2 button on and off where the program says the
# button is, and watches the panel key hub follow ("test seam: keys rx2
# enable"); closes it with the window's own close button, reads the settings
# file back with configparser, and does the same once more. Every step prints
# what it saw; the last line is the plain "N passed, N failed" count.
set -uo pipefail
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/as_user.sh"
start_display
# The panel key hub reports its second receiver's switch.
export TARVOS2_TEST_PRINT_KEYS=1

count() { grep -c "$2" "$1" 2>/dev/null; }
names=ButtonRx2Enabled,ButtonShowNormal,ButtonClose,MainWindow
# switch_rx2 LOG ON: clicks the RX2 button until the key hub reports ON (a
# click on a loaded machine can fall before the window takes input); a click
# that took is reported once.
switch_rx2() {
  local until=$((SECONDS + step_s)) seen
  seen=$(count "$1" "test seam: keys rx2 enable ")
  while [ $SECONDS -lt $until ]; do
    click "$1" ButtonRx2Enabled || return 1
    local wait_until_s=$((SECONDS + 30))
    while [ $SECONDS -lt $wait_until_s ]; do
      if [ "$(count "$1" "test seam: keys rx2 enable ")" -gt "$seen" ]; then
        grep "test seam: keys rx2 enable " "$1" | tail -1 | grep -q "enable $2\$"
        return
      fi
      sleep 0.2
    done
    echo "  a click on RX2 did not reach the key hub"
  done
  echo "  waited $step_s s for the key hub to report RX2 $2, in vain"
  return 1
}
# close_program LOG: full screen shows the window's own close button (a run
# that starts full screen shows it at once), which ends the program.
close_program() {
  if ! grep -Eq 'test seam: rect ButtonClose [0-9-]+ ' "$1"; then
    click "$1" ButtonShowNormal && wait_for $step_s "$1" 'test seam: rect ButtonClose [0-9-]+ ' || return 1
  fi
  click "$1" ButtonClose && wait_until $step_s "the program to end" bash -c "! kill -0 $program_pid 2>/dev/null"
}
config=$XDG_CONFIG_HOME/Kestrova/Tarvos2
live=$config/options.ini.back
di_on() { # di_on FILE: configparser finds "DI" on in the group "KeyControl"
  python3 - "$1" <<'PY'
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
value = c.get("KeyControl", "DI", fallback=None)
print("  KeyControl/DI:", value)
sys.exit(0 if value == "true" else 1)
PY
}

# The last good copy of the settings holds the flag on, as "1" (a work copy
# without its checksum is replaced by it at start); the program writes it back
# as "true", so the file read after each run is the program's own.
mkdir -p "$config"
printf '[KeyControl]\nDI=1\n' >"$config/options.ini"

for run in 1 2; do
  log=$work/run$run.log
  check "run $run: the program starts and shows its RX2 button" start_program "$log"
  check "run $run: a click on RX2 switches the panel's second receiver on" switch_rx2 "$log" 1
  check "run $run: a second click switches it off" switch_rx2 "$log" 0
  check "run $run: the key hub reported each change once" test "$(count "$log" 'test seam: keys rx2 enable ')" -eq 2
  check "run $run: the close button ends the program" close_program "$log"
  check "run $run: configparser reads DI on from the settings file" di_on "$live"
done
finish "$work/run1.log" "$work/run2.log"
