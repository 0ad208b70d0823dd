#!/usr/bin/env bash
# The Windows window under wine on a virtual display of its own (xvfb-run), in a wine prefix of its own
# so that every window of the prefix goes to that display; code page 1251 as on a Russian Windows; the
# programs of ARCH's build (i686 or x86_64):
#   - qx_window_tests.exe: the window in the test's own process (metrics, font, help text laid out,
#     keys, the run's rhythm, the caption from a record without FileVersion) and the version record
#     and manifest of the four programs, both builds'; its look once more under code page 1252;
#   - the window on a demo folder, its button pressed from another process: the information box, the
#     window gone, the target converted (qx_window_driver.exe --converts);
#   - the same with a second attachment to the target held through a private server that the window
#     uses too: the gate's error box, the window idle with the button enabled (--target-busy);
#   - through a private server without ISC_PASSWORD: the login box, Esc, then a wrong password and the
#     right one (--asks-login);
#   - the conversion and a missing old database's error box in a folder whose path is long and
#     Cyrillic; every box of the driver inside the screen.
# With QX_WINDOW_SHOTS set to a folder, the screen at every box goes there as PNG files, ARCH-MODE-*.png.
#
#   window_test.sh WINE_ROOT CLIENT_DLLS WINDOWS_BUILD ARCH MAKE_DEMO WITH_PRIVATE_SERVER WORK_FOLDER
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${QX_WINDOW_TEST_DISPLAY:-}" ]; then
  command -v xvfb-run > /dev/null || { echo "window_test.sh: нет xvfb-run: запустите tools/install_deps.sh" >&2; exit 1; }
  export QX_WINDOW_TEST_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

root=$1 dlls=$2 windows=$3 arch=$4 make_demo=$5 with_server=$6 work=$7
tests="$windows/$arch/tests"
programs="$windows/$arch/programs"
dir="$work/window.$$"
rm -rf "$dir"
mkdir -p "$dir"
win() { "$here/run_under_wine.sh" --root "$root" --dlls "$dlls" --client fbclient --russian "$@"; }
cleanup() {
  "$here/run_under_wine.sh" --root "$root" --end > /dev/null 2>&1
  rm -rf "$dir" "${short:-}"
}
trap cleanup EXIT
fail() { echo "window_test.sh: $*" >&2; exit 1; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

started=$SECONDS
win "$tests/qx_window_tests.exe" --gtest_color=no \
    --program "$(windows_path "$windows/i686/programs/qx_conv19_20.exe")" \
    --program "$(windows_path "$windows/i686/programs/qx_conv19_20_cli.exe")" \
    --program "$(windows_path "$windows/x86_64/programs/qx_conv19_20.exe")" \
    --program "$(windows_path "$windows/x86_64/programs/qx_conv19_20_cli.exe")"
status=$?
[ $status -eq 77 ] && exit 77  # no Russian locale to be had
[ $status -eq 0 ] || fail "qx_window_tests.exe failed"
# Where the code page is not 1251, the texts are Cyrillic all the same.
"$here/run_under_wine.sh" --root "$root" --dlls "$dlls" --client fbclient "$tests/qx_window_tests.exe" \
    --gtest_color=no --gtest_filter='WinWindow.*' || fail "qx_window_tests.exe failed under code page 1252"

# The driver in FOLDER with MODE, its screenshots (if asked for) named by both; what goes before it runs
# it (the private server).
drive() {  # FOLDER MODE [COMMAND BEFORE...]
  local folder=$1 mode=$2
  shift 2
  local shots=""
  if [ -n "${QX_WINDOW_SHOTS:-}" ]; then
    shots="$dir/shots-$mode"
    mkdir -p "$shots"
  fi
  QX_WINDOW_SHOTS="${shots:+$(windows_path "$shots")}" "$@" "$here/run_under_wine.sh" --root "$root" --dlls "$dlls" \
    --client fbclient --russian "$tests/qx_window_driver.exe" "$(windows_path "$programs/qx_conv19_20.exe")" \
    "$(windows_path "$folder")" "--$mode"
  local status=$?
  if [ -n "$shots" ]; then
    mkdir -p "$QX_WINDOW_SHOTS"
    for shot in "$shots"/*.bmp; do
      [ -e "$shot" ] && convert "$shot" "$QX_WINDOW_SHOTS/$arch-$mode-$(basename "${shot%.bmp}").png"
    done
  fi
  return $status
}

# The demo converted in a folder whose path is long and Cyrillic, as the boxes show it: over 120 letters,
# in a short temporary folder, so that the engine's 255 bytes for a file name hold it wherever the
# build is.
short=$(mktemp -d /tmp/qx_window.XXXXXX)
long="$short/Базы клиентов для перехода на новую версию/Филиал на Северной улице, бухгалтерия и отдел продаж/Конвертация"
mkdir -p "$(dirname "$long")"
"$make_demo" "$long" > /dev/null 2>&1 || fail "the demo maker failed"
cp -r "$long" "$dir/busy"
cp -r "$long" "$dir/login"
drive "$long" converts || fail "the conversion in the window"
drive "$dir/busy" target-busy "$with_server" || fail "the refused conversion in the window"
drive "$dir/login" asks-login "$with_server" --password-in QX_TEST_PASSWORD || fail "the login asked for in the window"
rm "$long/1/Qx.gdb"
drive "$long" fails-at-once || fail "a missing old database in the window"
echo "window_test.sh: $arch ok in $((SECONDS - started)) s"
