#!/usr/bin/env bash
# The Windows console runner under wine, as an operator runs it:
#   - --help and --version;
#   - no client library anywhere: the program's own message naming the files looked for and the
#     setting, exit 1, the folder untouched;
#   - the sample converted in a folder with a Cyrillic name, through fbclient.dll and through an
#     InterBase 6 style gds32.dll with the careful profile: the same rows as the Linux runner's
#     conversion of the same sample (table fingerprints), the fresh target kept, the report written.
#
#   cli_test.sh WINE_ROOT CLIENT_DLLS WINDOWS_PROGRAMS LINUX_CLI MAKE_DEMO TABLE_DIGEST WORK_FOLDER
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root=$1 dlls=$2 programs=$3 linux_cli=$4 make_demo=$5 digest=$6 work=$7
cli="$programs/qx_conv19_20_cli.exe"
dir="$work/cli.$$"
rm -rf "$dir"
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
fail() { echo "cli_test.sh: $*" >&2; exit 1; }
win() { local client=$1; shift; "$here/run_under_wine.sh" --root "$root" --dlls "$dlls" --client "$client" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
fingerprint() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }

out=$(win none "$cli" --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--help exits with $rc"
for word in "Использование: qx_conv19_20_cli" "Коды выхода" --server --engine QX_CLIENT_LIBRARY fbclient.dll gds32.dll 130 149; do
  grep -qF -- "$word" <<<"$out" || fail "--help does not mention $word"
done
out=$(win none "$cli" --version 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--version exits with $rc"
[ "$(tr -d '\r' <<<"$out")" = "qx_conv19_20_cli 1.0.0.27" ] || fail "--version printed: $out"

# The sample once, and the Linux runner's conversion of it as the measure.
"$make_demo" "$dir/sample" --scale 1 --seed 19 > /dev/null 2>&1 || fail "the demo maker failed"
cp -r "$dir/sample" "$dir/linux"
"$linux_cli" "$dir/linux" > /dev/null 2>&1 || fail "the Linux runner did not convert the sample"
expected=$("$digest" "$dir/linux/2/QX.GDB") || fail "no fingerprint of the Linux conversion"

cp -r "$dir/sample" "$dir/nolib"
before=$(fingerprint "$dir/nolib")
err=$(win none "$cli" "$(windows_path "$dir/nolib")" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "without a client library the runner exits with $rc, not 1: $err"
for word in fbclient.dll gds32.dll QX_CLIENT_LIBRARY "Не найдена клиентская библиотека"; do
  grep -qF -- "$word" <<<"$err" || fail "the missing-library message does not name $word: $err"
done
[ "$before" = "$(fingerprint "$dir/nolib")" ] || fail "a run without a client library changed the folder"

convert() {  # FOLDER_NAME CLIENT [ENV...]
  local folder="$dir/$1" client=$2
  shift 2
  cp -r "$dir/sample" "$folder"
  out=$(env "$@" "$here/run_under_wine.sh" --root "$root" --dlls "$dlls" --client "$client" \
        $([ "$client" = gds32 ] && echo --russian) "$cli" "$(windows_path "$folder")" 2>/dev/null); rc=$?
  [ $rc -eq 0 ] || fail "$client: the conversion in $folder exits with $rc"
  grep -qF "Процесс конвертации успешно завершен." <<<"$out" || fail "$client: no success text: $out"
  [ -f "$folder/2/QX.fresh.GDB" ] || fail "$client: the fresh target was not kept"
  [ -f "$folder/2/conversion-report.txt" ] || fail "$client: no report"
  local got
  got=$("$digest" "$folder/2/QX.GDB") || fail "$client: no fingerprint of the conversion"
  [ "$got" = "$expected" ] || { diff <(echo "$expected") <(echo "$got") >&2; fail "$client: other rows than on Linux"; }
}
convert "Базы клиента" fbclient
convert "Базы клиента InterBase" gds32 QX_ENGINE=interbase6
grep -qF "InterBase 6 (задано QX_ENGINE" "$dir/Базы клиента InterBase/2/conversion-report.txt" ||
  fail "the report does not name the careful profile"
echo ok
