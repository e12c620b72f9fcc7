#!/bin/sh
# A program for the launcher to start: writes its pid, its arguments (one a
# line) and its working folder into the file beside itself named after it
# with ".out" appended (complete once it is there), then sleeps until it is
# ended. The pid stays the same: the sleep replaces the shell.
out="$(dirname "$0")/$(basename "$0").out"
{
  echo "pid $$"
  for a in "$@"; do echo "arg $a"; done
  echo "cwd $(pwd)"
} >"$out.tmp" && mv "$out.tmp" "$out"
exec sleep 600
