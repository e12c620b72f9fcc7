#!/usr/bin/env bash
# flood_as_user.sh PROGRAM
# The program with a DX cluster in its settings that floods it (spot lines,
# or option requests it never reads): see flood_program.py.
set -uo pipefail
exec /usr/bin/python3 "$(cd "$(dirname "$0")" && pwd)/flood_program.py" "$@"
