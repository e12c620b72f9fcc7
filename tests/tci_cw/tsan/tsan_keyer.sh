#!/bin/sh
# Builds the keyer, the 1 ms timer and tsan_keyer.cpp with clang under
# ThreadSanitizer (Qt itself uninstrumented) and runs them for ten seconds.
# Usage: tsan_keyer.sh SOURCE_DIR [BUILD_DIR] [SECONDS]
set -eu
src=$(cd "$1" && pwd)
out=${2:-$(mktemp -d)}
seconds=${3:-10}
mkdir -p "$out"
here="$src/tests/tci_cw/tsan"
moc=/usr/lib/qt5/bin/moc
qt="$(pkg-config --cflags Qt5Core)"
inc="-I$src/cw -I$src/libs/zq_library -I$src/libs/SpinLock -I$src/libs/zq_library/source/thread"
$moc $inc "$src/cw/CwStateMachine.h" -o "$out/moc_CwStateMachine.cpp"
$moc $inc "$src/libs/zq_library/HighResTimer.h" -o "$out/moc_HighResTimer.cpp"
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=thread $qt $inc \
  "$src/cw/CwStateMachine.cpp" "$out/moc_CwStateMachine.cpp" \
  "$src/libs/zq_library/HighResTimer.cpp" "$out/moc_HighResTimer.cpp" \
  "$here/tsan_keyer.cpp" \
  $(pkg-config --libs Qt5Core) -lpthread -o "$out/tsan_keyer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tsan.supp" \
  QT_QPA_PLATFORM=offscreen "$out/tsan_keyer" "$seconds"
