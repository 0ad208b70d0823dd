#!/usr/bin/env bash
# The zip a site gets (tools/build_windows.sh): exactly the two 32-bit programs, as built, and README.txt
# in UTF-8 with a byte order mark and CRLF line ends, naming every setting the console runner's --help
# names, its options and its exit codes.
#
#   site_zip_test.sh WINDOWS_BUILD LINUX_CLI
set -uo pipefail
build=$1 linux_cli=$2
fail() { echo "site_zip_test.sh: $*" >&2; exit 1; }
zips=("$build"/qx_conv19_20-*-win32.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "not one zip in $build: ${zips[*]}"
zip=${zips[0]}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

names=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$names" = "README.txt qx_conv19_20.exe qx_conv19_20_cli.exe " ] || fail "the zip holds: $names"
(cd "$dir" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
for program in qx_conv19_20.exe qx_conv19_20_cli.exe; do
  cmp -s "$dir/$program" "$build/i686/programs/$program" || fail "$program in the zip is not the one built"
done

readme="$dir/README.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 byte order mark"
iconv -f UTF-8 -t UTF-8 "$readme" > /dev/null 2>&1 || fail "README.txt is not UTF-8"
lines=$(wc -l < "$readme")
crlf=$(grep -c $'\r$' "$readme")
[ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "README.txt: $crlf of $lines lines end in CRLF"
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "README.txt does not end in CRLF"

text=$(tr -d '\r' < "$readme")
words=$("$linux_cli" --help | grep -oE '\b(QX|ISC)_[A-Z_]+\b' | sort -u)
[ -n "$words" ] || fail "the runner's --help names no setting"
for word in $words --server --engine --help fbclient.dll gds32.dll "папку, в которой лежат папки 1 и 2" \
            "запущен на этом же компьютере" "Вход на сервер" "0 конвертация прошла" "1 не прошла" "2 неверная" 130 143 \
            149; do
  grep -qF -- "$word" <<<"$text" || fail "README.txt does not mention $word"
done
echo "site_zip_test.sh: ok"
