#!/usr/bin/env bash
# The system interface's console under wine:
#   - to a file or a pipe the program's UTF-8 goes out as the bytes themselves, lines ending in \n;
#   - on a console (here a pseudo-terminal) the Cyrillic text shows, and Ctrl+C typed into it reaches
#     the stop handler: "stopped by Ctrl+C", exit code 130 (qx_console_probe.exe);
#   - the platform tests that need a console (control events, reading the screen back) pass there.
#
#   console_test.sh WINE_ROOT WINDOWS_TESTS_FOLDER WORK_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$1"
probe="$2/qx_console_probe.exe"
platform_tests="$2/qx_platform_tests.exe"
dir="$3/console.$$"
run=("$here/run_under_wine.sh" --root "$root" --client none)
rm -rf "$dir"
mkdir -p "$dir/marks"
trap 'rm -rf "$dir"' EXIT

fail() {
  echo "console_test.sh: $1" >&2
  exit 1
}

if ! script -qec true /dev/null > /dev/null 2>&1 < /dev/null; then
  echo "console_test.sh: здесь нет псевдотерминалов (/dev/ptmx), тест консоли пропущен" >&2
  exit 77
fi

# A command on a pseudo-terminal of its own (script), its keyboard open until the command ends.
terminal_start() {
  rm -f "$dir/status"
  local command
  command="$(printf '%q ' "$@")"
  coproc TERMINAL {
    if script -qec "$command" /dev/null; then status=0; else status=$?; fi
    echo "$status" > "$dir/status"
  }
  terminal_pid=$TERMINAL_PID
  # Bash closes a coprocess's descriptors when it ends: copies of our own outlive it.
  exec {screen_fd}<&"${TERMINAL[0]}" {keys_fd}>&"${TERMINAL[1]}"
}

# Waits for the end; what the terminal showed, without its cursor movements (which also stand for
# the spaces), goes to $screen, the exit code to $status.
terminal_finish() {
  timeout 120 cat <&"$screen_fd" > "$dir/screen" || true
  wait "$terminal_pid" 2> /dev/null || true
  for _ in $(seq 100); do
    [ -s "$dir/status" ] && break
    sleep 0.1
  done
  exec {screen_fd}<&- {keys_fd}>&-
  screen="$(sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b\][^\x07]*\x07//g' "$dir/screen" | tr -d '\r ')"
  status="$(cat "$dir/status" 2> /dev/null || true)"
}

# Waits for the probe's mark NAME for up to 60 s; fails with MESSAGE without it.
wait_for_mark() {
  for _ in $(seq 600); do
    [ -f "$dir/marks/$1" ] && return 0
    sleep 0.1
  done
  fail "$2"
}

# ---- A file and a pipe ----
"${run[@]}" "$probe" "Привет, мир" "ёЁ №" > "$dir/out" 2> "$dir/err"
[ "$(cat "$dir/out"; echo .)" = "$(printf 'terminal: no\nПривет, мир\nёЁ №\n.')" ] ||
  fail "в файл вышло не то: $(od -c "$dir/out" | head -5)"
[ "$(cat "$dir/err"; echo .)" = "$(printf 'stderr: Привет, мир\nstderr: ёЁ №\n.')" ] ||
  fail "в канал ошибок вышло не то: $(od -c "$dir/err" | head -5)"
"${run[@]}" "$probe" "в канал" 2> /dev/null | cat > "$dir/piped"
[ "$(cat "$dir/piped")" = "$(printf 'terminal: no\nв канал')" ] || fail "в канал вышло не то: $(cat "$dir/piped")"

# ---- A console, and Ctrl+C typed into it ----
terminal_start "${run[@]}" "$probe" --wait-stop "Z:${dir//\//\\}\\marks" "Привет, консоль"
wait_for_mark ready "программа не дошла до ожидания Ctrl+C за 60 с"
printf '\003' >&"$keys_fd"
terminal_finish
for expected in "terminal:yes" "Привет,консоль" "stoppedbyCtrl+C"; do
  [[ "$screen" == *"$expected"* ]] || fail "на консоли нет «$expected»: $screen"
done
[ "$(cat "$dir/marks/done" 2> /dev/null)" = "Ctrl+C" ] || fail "обработчик остановки не получил Ctrl+C"
[ "$status" = 130 ] || fail "код выхода $status, а не 130"

# ---- A second Ctrl+C while the stop hangs: the program ends at once, saying so ----
rm -f "$dir/marks/"*
terminal_start "${run[@]}" "$probe" --wait-stop "Z:${dir//\//\\}\\marks" --hang-after-stop "Привет, консоль"
wait_for_mark ready "программа не дошла до ожидания Ctrl+C за 60 с"
printf '\003' >&"$keys_fd"
wait_for_mark hanging "первый Ctrl+C не дошёл до обработчика"
printf '\003' >&"$keys_fd"
terminal_finish
[[ "$screen" == *"endedatonce"* ]] || fail "второй Ctrl+C завершил программу молча: $screen"
[ "$status" = 130 ] || fail "после второго Ctrl+C код выхода $status, а не 130"

# ---- The platform tests that need a console ----
# (Wine makes no Ctrl+Break event, so that one is skipped here.)
terminal_start "${run[@]}" "$platform_tests" --gtest_filter='SystemWindowsConsole.*' --gtest_color=no
terminal_finish
[ "$status" = 0 ] || fail "тесты консоли не прошли: $screen"
for expected in "[OK]SystemWindowsConsole.CtrlCReachesTheStopHandler" "[OK]SystemWindowsConsole.TextShowsOnTheConsoleAsWritten"; do
  [[ "$screen" == *"$expected"* ]] || fail "нет «$expected»: $screen"
done

echo "console_test.sh: ok"
