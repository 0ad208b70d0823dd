#!/usr/bin/env bash
# The console runner's command line: --help, --version, and refusal of what it does not know.
set -u
cli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$cli" --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--help exits with $rc"
for word in "usage: qx_conv19_20_cli" FOLDER --server ISC_USER ISC_PASSWORD QX_SERVER " 2 " 130 143; do
  grep -qF -- "$word" <<<"$out" || fail "--help does not mention $word"
done

out=$("$cli" --version 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--version exits with $rc"
grep -qE '^qx_conv19_20_cli [0-9]+(\.[0-9]+)+$' <<<"$out" || fail "--version printed: $out"

for args in "--frobnicate" "-x" "--help=yes" "one two" "--server"; do
  # shellcheck disable=SC2086
  err=$("$cli" $args 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "'$args' exits with $rc, not 2"
  grep -qF "usage: qx_conv19_20_cli" <<<"$err" || fail "'$args' gives no usage on stderr"
done
# A server address that is no host[/port] is refused before anything is opened.
err=$("$cli" --server "host:/etc/passwd" "$(mktemp -d)" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "a bad --server exits with $rc, not 1"
echo ok
