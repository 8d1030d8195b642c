#!/usr/bin/env bash
# Fails when a file of one of protocol/'s rooms includes a header of a room on
# its own floor or above. The floors, lowest first:
#   wire (encoding)  <  transport, events (side by side)  <  connection.
# A room may include only rooms of lower floors (and anything outside
# protocol/).
set -euo pipefail
protocol=${1:-$(dirname "$0")/../../protocol}

# The rooms a room may not include.
declare -A forbidden=(
  [wire]="transport events connection"
  [transport]="events connection"
  [events]="transport connection"
  [connection]=""
)

status=0
for room in "${!forbidden[@]}"; do
  [ -d "$protocol/$room" ] || { echo "missing room protocol/$room"; status=1; continue; }
  for above in ${forbidden[$room]}; do
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"protocol/$above/" "$protocol/$room" || true)
    if [ -n "$hits" ]; then
      echo "protocol/$room must not include protocol/$above:"
      echo "$hits"
      status=1
    fi
  done
done
exit $status
