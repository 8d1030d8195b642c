#!/usr/bin/env bash
# Fails when the shared library exports a symbol that is not part of the
# client interface (Orvapi_* classes and orvn_* entry points), or one that is
# not under the version node the library's version script gives it: the
# calls a later node names (by their demangled names) under that node as
# their default, and under the first node besides (programs linked before
# the later node record them there); every other symbol under the first
# node alone.
#   check_exports.sh <library> <version script>
set -euo pipefail
library=$1
map=$2
status=0
nodes=$(sed -nE 's/^([A-Za-z0-9_.]+) *\{.*/\1/p' "$map")
first=$(head -n 1 <<<"$nodes")
# The nodes' own markers, as a pattern.
markers=$(sed 's/\./\\./g' <<<"$nodes" | paste -sd '|')
# "node|demangled name" of each call a later node names.
later=$(awk '
  /^[A-Za-z0-9_.]+ *\{/ { node = $1; sub (/\{.*/, "", node); n++ }
  n > 1 && /^ *"[^"]+";/ { match ($0, /"[^"]+"/); print node "|" substr ($0, RSTART + 1, RLENGTH - 2) }
' "$map")
# "name@version" (@@ for the default) of every dynamic symbol the library
# defines for others: global and weak ones. The local entries some linkers
# keep in the table (gold: thread-local variables that a relocation of the
# initial-exec model names) bind nothing outside the library.
exported=$(nm -D --extern-only --defined-only -C "$library" | cut -d ' ' -f 3-)

unexpected=$(sed -E 's/@@?[A-Za-z0-9_.]+$//' <<<"$exported" \
  | grep -vE '(^|[^A-Za-z_])(Orvapi|orvn_)' \
  | grep -vE "^(_init|_fini|__bss_start|_edata|_end|$markers)\$" || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exported symbols:"
  echo "$unexpected"
  status=1
fi

expected_elsewhere=()
while IFS='|' read -r node name; do
  [ -n "$node" ] || continue
  expected_elsewhere+=("$name@@$node" "$name@$first")
  for entry in "$name@@$node" "$name@$first"; do
    grep -qxF "$entry" <<<"$exported" || { echo "missing: $entry"; status=1; }
  done
done <<<"$later"
# Every other symbol (the nodes' own markers aside) carries the first node
# as its default.
outside=$(grep -vE "@@$first\$" <<<"$exported" \
  | grep -vxE "$markers" \
  | grep -vxF -f <(printf '%s\n' "${expected_elsewhere[@]}" '') || true)
if [ -n "$outside" ]; then
  echo "exported symbols outside the version node the version script gives them:"
  echo "$outside"
  status=1
fi
exit $status
