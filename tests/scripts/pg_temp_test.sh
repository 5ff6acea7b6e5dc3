#!/usr/bin/env bash
# The throwaway server's script: stop takes away what start made, so the
# next start in the same folder begins afresh, and leaves alone a folder
# that start did not prepare.
set -u
pgtemp="$1"
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || { echo "sem PostgreSQL instalado"; exit 77; }
base="$(mktemp -d "${TMPDIR:-/tmp}/krav-pgtemp.XXXXXX")"
chmod 755 "$base"
trap '"$pgtemp" stop "$base/servidor" >/dev/null 2>&1; rm -rf "$base"' EXIT
falha() { echo "FALHA: $*"; exit 1; }
for vez in 1 2; do
  "$pgtemp" start "$base/servidor" >/dev/null || falha "start $vez"
  "$pgtemp" stop "$base/servidor" || falha "stop $vez"
  [ ! -e "$base/servidor" ] || falha "pasta deixada pelo stop $vez: $(ls -A "$base/servidor" | tr '\n' ' ')"
done
mkdir -p "$base/alheia/data"
echo manter >"$base/alheia/arquivo"
"$pgtemp" stop "$base/alheia" 2>/dev/null
[ -f "$base/alheia/arquivo" ] && [ -d "$base/alheia/data" ] || falha "pasta alheia tocada pelo stop"
echo "pg-temp: start e stop deixam a pasta como estava"
