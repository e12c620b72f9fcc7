#!/bin/sh
# As peer.sh, but it ignores the request to terminate (TERM), so only a kill
# ends it: the ignored signal stays ignored in the sleep that replaces the
# shell.
trap '' TERM
out="$(dirname "$0")/$(basename "$0").out"
{
  echo "pid $$"
  for a in "$@"; do echo "arg $a"; done
  echo "cwd $(pwd)"
} >"$out.tmp" && mv "$out.tmp" "$out"
exec sleep 600
