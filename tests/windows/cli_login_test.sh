#!/usr/bin/env bash
# The Windows console runner asks for the password a server refused, as on Linux: under wine, through
# a private server whose SYSDBA password it is not given (no ISC_USER, no ISC_PASSWORD):
#   - with no console (standard input a file): the refusal at once, exit code 1, no question;
#   - on a console (a pseudo-terminal): the question, a wrong password and the question again, saying
#     so, the right one converts; neither password on the screen nor in a file of folder 2.
#
#   cli_login_test.sh WINE_ROOT CLIENT_DLLS WINDOWS_PROGRAMS MAKE_DEMO WITH_PRIVATE_SERVER WORK_FOLDER
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root=$1 dlls=$2 programs=$3 make_demo=$4 with_server=$5 work=$6
# Beside a server of its own, which puts SYSDBA's password in QX_TEST_PASSWORD for this script alone.
if [ -z "${QX_TEST_PASSWORD:-}" ]; then
  exec "$with_server" --password-in QX_TEST_PASSWORD bash "$0" "$@"
fi
password=$QX_TEST_PASSWORD
unset QX_TEST_PASSWORD
cli="$programs/qx_conv19_20_cli.exe"
dir="$work/cli-login.$$"
fail() { echo "cli_login_test.sh: $*" >&2; exit 1; }
if ! script -qec true /dev/null > /dev/null 2>&1 < /dev/null; then
  echo "cli_login_test.sh: здесь нет псевдотерминалов (/dev/ptmx), тест пропущен" >&2
  exit 77
fi
rm -rf "$dir"
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
run=("$here/run_under_wine.sh" --root "$root" --dlls "$dlls" --client fbclient)
question="ПарольпользователяSYSDBA:"  # as the screen shows it without blanks

"$make_demo" "$dir/demo" --scale 1 > /dev/null 2>&1 || fail "the demo maker failed"
cp -r "$dir/demo" "$dir/script"

# ---- No console ----
err=$("${run[@]}" "$cli" "$(windows_path "$dir/script")" < /dev/null 2>&1 > /dev/null); rc=$?
[ $rc -eq 1 ] || fail "with no console the refused login exits with $rc, not 1: $err"
grep -qF "Проверьте имя и пароль в ISC_USER и ISC_PASSWORD." <<<"$err" || fail "with no console: $err"
grep -qF "Пароль пользователя" <<<"$err" && fail "asked for a password with no console: $err"

# ---- A console ----
command="$(printf '%q ' "${run[@]}" "$cli" "$(windows_path "$dir/demo")")"
coproc TERMINAL {
  if script -qec "$command" /dev/null; then status=0; else status=$?; fi
  echo "$status" > "$dir/status"
}
terminal_pid=$TERMINAL_PID
exec {screen_fd}<&"${TERMINAL[0]}" {keys_fd}>&"${TERMINAL[1]}"
raw=""
# What the console shows, without its cursor movements (which also stand for the blanks) and blanks.
shown() { sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b\][^\x07]*\x07//g' <<<"$raw" | tr -d '\r '; }
# Reads the screen until `text` shows `times` times, for at most two minutes.
wait_for() {  # TEXT TIMES
  local chunk deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(grep -oF -- "$1" <<<"$(shown)" | wc -l)" -ge "$2" ] && return 0
    chunk=""
    LC_ALL=C IFS= read -r -t 0.5 -N 4096 chunk <&"$screen_fd"
    local status=$?
    raw+=$chunk
    [ $status -ne 0 ] && [ $status -le 128 ] && break  # the end of the output
  done
  [ "$(grep -oF -- "$1" <<<"$(shown)" | wc -l)" -ge "$2" ]
}
wait_for "$question" 1 || fail "no question on the console: $(shown)"
grep -qF "отказалвовходепользователюSYSDBA." <<<"$(shown)" || fail "the refusal is not on the console: $(shown)"
printf '%s\r' "not-$password" >&"$keys_fd"
wait_for "$question" 2 || fail "no second question after a wrong password: $(shown)"
grep -qF "сноваотказалвовходепользователюSYSDBA." <<<"$(shown)" || fail "the second refusal does not say so: $(shown)"
printf '%s\r' "$password" >&"$keys_fd"
wait_for "Процессконвертацииуспешнозавершен." 1 || fail "no conversion after the right password: $(shown)"
raw+=$(timeout 120 cat <&"$screen_fd")
wait "$terminal_pid" 2> /dev/null
exec {screen_fd}<&- {keys_fd}>&-
status=$(cat "$dir/status" 2> /dev/null)
[ "$status" = 0 ] || fail "the conversion on the console exits with $status: $(shown)"
for secret in "$password" "not-$password"; do
  grep -qF -- "$secret" <<<"$raw" && fail "a password showed on the console"
  grep -rlF -- "$secret" "$dir/demo/2" && fail "a password is in a file of folder 2"
done
echo "cli_login_test.sh: ok"
