#!/usr/bin/env bash
# Fails when the shared library exports a symbol that is not part of the
# client interface (Orvapi_* classes and orvn_* entry points).
set -euo pipefail
library=$1
unexpected=$(nm -D --defined-only -C "$library" \
  | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' \
  | grep -vE '(^|[^A-Za-z_])(Orvapi|orvn_)' \
  | grep -vE '^(_init|_fini|__bss_start|_edata|_end)$' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exported symbols:"
  echo "$unexpected"
  exit 1
fi
