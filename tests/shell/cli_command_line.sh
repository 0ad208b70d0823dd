#!/usr/bin/env bash
# The console runner's command line: --help, --version, refusal of what it does not know, a missing
# client library refused before anything is touched, and a trial run (--check) that changes nothing.
#   cli_command_line.sh CLI MAKE_DEMO
set -u
cli=$1
make_demo=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$cli" --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--help exits with $rc"
for word in "Использование: qx_conv19_20_cli" ПАПКА --server --engine interbase6 --check "пробный запуск" ISC_USER \
            ISC_PASSWORD "спрашивает пароль" QX_SERVER QX_ENGINE QX_CLIENT_LIBRARY " 2 " 130 143; do
  grep -qF -- "$word" <<<"$out" || fail "--help does not mention $word"
done

out=$("$cli" --version 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--version exits with $rc"
grep -qE '^qx_conv19_20_cli [0-9]+(\.[0-9]+)+$' <<<"$out" || fail "--version printed: $out"

for args in "--frobnicate" "-x" "--help=yes" "--check=yes" "one two" "--server" "--engine" "--engine oracle" \
            "--engine=Firebird"; do
  # shellcheck disable=SC2086
  err=$("$cli" $args 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "'$args' exits with $rc, not 2"
  grep -qF "Использование: qx_conv19_20_cli" <<<"$err" || fail "'$args' gives no usage on stderr"
done
# An option given an empty value is a mistake, never a way to say "none".
for option in --engine --server --engine= --server=; do
  if [[ $option == *= ]]; then err=$("$cli" "$option" 2>&1 >/dev/null); else err=$("$cli" "$option" "" 2>&1 >/dev/null); fi
  rc=$?
  [ $rc -eq 2 ] || fail "an empty $option exits with $rc, not 2"
  grep -qF "нужно значение" <<<"$err" || fail "an empty $option says: $err"
done

# A kind of server or a server address that is no such thing is a wrong command line, named by where it
# was given, refused before anything is opened.
for setting in "QX_ENGINE=sybase|QX_ENGINE" "--engine=sybase|--engine" "QX_SERVER=host:/etc/passwd|QX_SERVER" \
               "--server=host:/etc/passwd|--server"; do
  given=${setting%|*}
  named=${setting#*|}
  if [[ $given == --* ]]; then
    err=$("$cli" "$given" "$(mktemp -d)" 2>&1 >/dev/null); rc=$?
  else
    err=$(env "$given" "$cli" "$(mktemp -d)" 2>&1 >/dev/null); rc=$?
  fi
  [ $rc -eq 2 ] || fail "$given exits with $rc, not 2"
  grep -qF "Использование: qx_conv19_20_cli" <<<"$err" || fail "$given gives no usage"
  grep -qF "($named)" <<<"$err" || fail "$given does not name $named: $err"
done

# No client library: our own message naming the file and the setting; both databases as they were.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$make_demo" "$folder" --scale 1 > /dev/null 2>&1 || fail "the demo maker failed"
before=$(cd "$folder" && find . -type f -exec md5sum {} + | sort)
err=$(QX_CLIENT_LIBRARY=/nonexistent/libfbclient.so.2 "$cli" "$folder" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "a missing client library exits with $rc, not 1"
for word in /nonexistent/libfbclient.so.2 QX_CLIENT_LIBRARY "Не удалось загрузить клиентскую библиотеку"; do
  grep -qF -- "$word" <<<"$err" || fail "the missing-library message does not say $word: $err"
done
after=$(cd "$folder" && find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "a run without a client library changed the folder"

# A trial run: exit 0 and its own words, a report marked as a trial, no file left but the report; the
# target is still fresh, so the conversion itself takes it afterwards, and a trial on the converted
# target fails with the run's refusal.
# QX_ENGINE set to nothing counts as not set: the servers are asked.
names=$(ls "$folder/2")
out=$(QX_ENGINE= "$cli" --check "$folder" 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--check exits with $rc"
grep -qF "Пробный запуск: конвертация пройдёт успешно" <<<"$out" || fail "--check printed: $out"
grep -qF "Отчёт о пробной конвертации" "$folder/2/conversion-trial-report.txt" || fail "the trial's report is not its own"
[ "$(ls "$folder/2" | grep -v '^conversion-trial-report.txt$')" = "$names" ] || fail "--check left files: $(ls "$folder/2")"
"$cli" "$folder" > /dev/null 2>&1 || fail "the conversion after --check failed"
[ -f "$folder/2/QX.fresh.GDB" ] || fail "the conversion after --check kept no fresh target"
err=$("$cli" --check "$folder" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "--check on a converted target exits with $rc, not 1"
grep -qF "Обнаружена версия 2.0" <<<"$err" || fail "--check on a converted target says: $err"
echo ok
