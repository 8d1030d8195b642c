#!/usr/bin/env bash
# Fails when the shared library exports a symbol that is not part of the
# client interface (Orvapi_* classes and orvn_* entry points), or one that is
# not under the version node of the library's version script.
set -euo pipefail
library=$1
node=${2:-ORVAPI_0}
unexpected=$(nm -D --defined-only -C "$library" \
  | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' \
  | sed -E 's/@@?[A-Za-z0-9_.]+$//' \
  | grep -vE '(^|[^A-Za-z_])(Orvapi|orvn_)' \
  | grep -vE "^(_init|_fini|__bss_start|_edata|_end|$node)\$" || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exported symbols:"
  echo "$unexpected"
  exit 1
fi
# Every defined symbol (the node's own marker aside) carries the node.
unversioned=$(readelf --dyn-syms -W "$library" \
  | awk 'NR > 3 && $7 != "UND" && $8 != "" { print $8 }' \
  | grep -vE "^$node(@@$node)?\$" \
  | grep -vE "@@$node\$" || true)
if [ -n "$unversioned" ]; then
  echo "exported symbols outside the version node $node:"
  echo "$unversioned"
  exit 1
fi
