#!/bin/bash
# The TZ5 window tried as a new user would, on an Xvfb display, driven by
# xdotool: choose SPEAKER in pbF5's menu, click the RIT button, type a
# profile name and press Return, close the window and start it again.
# Captures go to the folder given as the second argument (default: a
# temporary folder); their names are printed at the end.
#   try_window.sh HOST [CAPTURE_DIR]   (HOST: the built tz5_window_host)
# Run it inside scripts/netns-run. Exit status 0 when every step held.
set -u
host=${1:?tz5_window_host}
shots=${2:-$(mktemp -d)}
work=$(mktemp -d)
mkdir -p "$shots"
settings=$work/tarvos.ini
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The sanitizers' leak report at exit is not this journey's business.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

fail() { echo "FAIL: $*"; exit 1; }
# Generous bounds: the sanitized host on two loaded cores takes minutes.
READY_S=600
ANSWER_S=120

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "${pid:-}" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "no display"

start() {
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in"
    : >"$work/out"
    "$host" --settings "$settings" <"$work/in" >"$work/out" 2>"$work/err.$1" &
    pid=$!
    exec 3>"$work/in"
    wait_line '^ready$' $READY_S || { cat "$work/err.$1"; fail "the window did not come up"; }
}
# wait_line REGEX SECONDS: the first new line of the host matching REGEX.
seen=0
wait_line() {
    local deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        local line
        line=$(tail -n +$((seen + 1)) "$work/out" | grep -m1 -n -E "$1")
        if [ -n "$line" ]; then
            seen=$((seen + ${line%%:*}))
            answer=${line#*:}
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}
ask() { echo "$1" >&3; wait_line "$2" $ANSWER_S || fail "no answer to '$1'"; }
center() { # "rect NAME X Y W H" -> "X Y" of its centre
    set -- $answer
    echo $(($3 + $5 / 2)) $(($4 + $6 / 2))
}
click_widget() {
    ask "rect $1" "^(rect $1 |missing )"
    [[ $answer == rect* ]] || fail "$answer"
    xdotool mousemove $(center) click 1
}
capture() { import -window root "$shots/$1" && captures+=("$shots/$1"); }
captures=()

start 1
ask "caption pbF5" '^caption pbF5 '
[[ $answer == 'caption pbF5 <RX ANT> noicon' ]] || fail "fresh pbF5: $answer"

# pbF5's menu: SPEAKER.
click_widget pbF5
for _ in $(seq 100); do
    echo "action pbF5 SPEAKER" >&3
    wait_line '^(rect action |missing )' $ANSWER_S || fail "no answer about the menu"
    [[ $answer == rect* ]] && break
    sleep 0.3
done
[[ $answer == rect* ]] || fail "the menu of pbF5 did not open"
xdotool mousemove $(center) click 1
for _ in $(seq 100); do
    ask "caption pbF5" '^caption pbF5 '
    [[ $answer == 'caption pbF5 <> icon' ]] && break
    sleep 0.3
done
[[ $answer == 'caption pbF5 <> icon' ]] || fail "pbF5 after SPEAKER: $answer"
sleep 1
capture 01-pbF5-speaker.png
ask "rect pbF5" '^rect pbF5 '
set -- $answer
convert "$shots/01-pbF5-speaker.png" -crop "${5}x${6}+${3}+${4}" +repage "$shots/02-pbF5-key.png" &&
    captures+=("$shots/02-pbF5-key.png")
# The key shows a picture: bright pixels where the text would be, none of it text.
bright=$(convert "$shots/02-pbF5-key.png" -colorspace gray -threshold 70% -format '%[fx:mean*w*h]' info:)
awk -v b="$bright" 'BEGIN { exit !(b >= 20) }' || fail "no speaker picture on pbF5 ($bright bright pixels)"

# RIT: checked, its text in the accent colour.
click_widget pbRit
for _ in $(seq 100); do
    ask "checked pbRit" '^checked pbRit '
    [[ $answer == 'checked pbRit 1' ]] && break
    sleep 0.3
done
[[ $answer == 'checked pbRit 1' ]] || fail "pbRit after the click: $answer"
xdotool mousemove 5 5
sleep 1
capture 03-rit.png
ask "rect pbRit" '^rect pbRit '
set -- $answer
convert "$shots/03-rit.png" -crop "${5}x${6}+${3}+${4}" +repage "$shots/04-rit-key.png" && captures+=("$shots/04-rit-key.png")
accent=$(convert "$shots/04-rit-key.png" -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 { if ($3 >= 0 && $3 <= 11 && $4 >= 161 && $4 <= 177 && $5 >= 236 && $5 <= 252) n++ } END { print n + 0 }')
[ "$accent" -ge 10 ] || fail "pbRit text not in rgb(3, 169, 244): $accent pixels"

# A profile: PROFILES on pbF6 through its menu, then the panel's F6 key
# (pressed and released on the panel's bus) opens the profile page.
click_widget pbF6
for _ in $(seq 100); do
    echo "action pbF6 PROFILES" >&3
    wait_line '^(rect action |missing )' $ANSWER_S || fail "no answer about the menu"
    [[ $answer == rect* ]] && break
    sleep 0.3
done
[[ $answer == rect* ]] || fail "the menu of pbF6 did not open"
xdotool mousemove $(center) click 1
ask "caption pbF6" '^caption pbF6 '
[[ $answer == 'caption pbF6 <PROF.> noicon' ]] || fail "pbF6 after PROFILES: $answer"
ask "panel 5" '^panel 5$'
for _ in $(seq 100); do
    ask "rect leProfileNameTZ5" '^rect leProfileNameTZ5 '
    set -- $answer
    ask "visible leProfileNameTZ5" '^visible leProfileNameTZ5 '
    [[ $answer == 'visible leProfileNameTZ5 1' ]] && break
    sleep 0.3
done
[[ $answer == 'visible leProfileNameTZ5 1' ]] || fail "the profile page did not open"
click_widget leProfileNameTZ5
xdotool type --delay 60 "Field day"
xdotool key Return
wait_line '^profileAdded ' $ANSWER_S || fail "no profileAdded after Return"
[[ $answer == 'profileAdded Field day' ]] || fail "$answer"
sleep 1
capture 05-profile.png
added=$(grep -c '^profileAdded ' "$work/out")
[ "$added" -eq 1 ] || fail "profileAdded $added times"

# Close, then start again: pbF5 keeps the speaker.
echo quit >&3
wait "$pid" || fail "the host ended with $?"
exec 3>&-
grep -q 'Function4=14' "$settings" || fail "the assignment was not written: $(cat "$settings")"
seen=0
start 2
ask "caption pbF5" '^caption pbF5 '
[[ $answer == 'caption pbF5 <> icon' ]] || fail "pbF5 after the restart: $answer"
sleep 1
capture 06-restarted.png
echo quit >&3
wait "$pid" || fail "the second host ended with $?"

echo "captures:"
printf '%s\n' "${captures[@]}"
echo "PASS"
