#!/usr/bin/env bash
# Runs a Windows program under wine for the tests, in a wine prefix of the tests' own, and passes its
# output and exit code through. A 32-bit program runs in wine's i386 loader, a 64-bit one in wine64,
# each with the test-only client library of its own arch; one prefix serves both.
#
#   run_under_wine.sh [OPTIONS] PROGRAM.exe [ARGUMENTS...]
#   run_under_wine.sh [OPTIONS] --init     a fresh prefix, once per test run (the tests' setup fixture)
#   run_under_wine.sh [OPTIONS] --end      the prefix's wineserver ended and the prefix removed
#
#   --root DIR     where the prefix and its lock live (default $QX_WINE_ROOT or /tmp/qx_wine_UID)
#   --dlls DIR     the Linux build's test-only client libraries: DIR/ARCH/fbclient and DIR/ARCH/gds32,
#                  ARCH i686 or x86_64 (default $QX_WINE_DLLS)
#   --client NAME  fbclient (default): Firebird's fbclient.dll, forwarded to Debian's client of the
#                  program's arch; gds32: the same as an InterBase 6 gds32.dll offers it (no fb_*, no
#                  isc_get_client_*); none: no client library at all
#   --russian      as on a Russian Windows: ANSI code page 1251, OEM 866 (exit 77 when the ru_RU
#                  locale cannot be made)
#
# Runs may overlap (ctest -j): the prefix is made under an exclusive lock, programs run under a shared
# one, and the last run to finish ends the prefix's wineserver. Each arch's engine keeps its lock files
# in the root too, apart from the other's and from the Linux tests' engine.
set -euo pipefail

root="${QX_WINE_ROOT:-${TMPDIR:-/tmp}/qx_wine_$(id -u)}"
dlls="${QX_WINE_DLLS:-}"
client=fbclient
russian=0
action=run
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --dlls) dlls="$2"; shift 2 ;;
    --client) client="$2"; shift 2 ;;
    --russian) russian=1; shift ;;
    --init) action=init; shift ;;
    --end) action=end; shift ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    --) shift; break ;;
    -*) echo "run_under_wine.sh: неизвестный параметр $1 (см. --help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$client" in
  fbclient|gds32|none) ;;
  *) echo "run_under_wine.sh: --client fbclient, gds32 или none, а не $client" >&2; exit 2 ;;
esac
if [ "$action" = run ] && [ $# -eq 0 ]; then
  echo "run_under_wine.sh: не указана программа (см. --help)" >&2
  exit 2
fi
for tool in wineserver flock od; do
  if ! command -v "$tool" > /dev/null; then
    echo "run_under_wine.sh: нет $tool: запустите tools/install_deps.sh" >&2
    exit 1
  fi
done

mkdir -p "$root"
root="$(cd "$root" && pwd)"
prefix="$root/prefix"
export WINEPREFIX="$prefix"
export WINEDEBUG="${QX_WINEDEBUG:--all}"
# Cyrillic arguments reach the program mangled under the C locale.
export LC_ALL=C.UTF-8
unset LANG LANGUAGE
# No browser engine, .NET or menu entries: nothing of that is needed and each costs start-up time.
base_overrides="mscoree,mshtml=d;winemenubuilder.exe=d"

exec 9> "$root/lock"

# Debian's loader for an arch, asked directly: /usr/bin/wine takes the 32-bit one whenever wine32 is
# installed, even where the kernel cannot run it.
loader() {
  local debian=/usr/lib/wine/wine name=wine
  [ "$1" = x86_64 ] && debian=/usr/lib/wine/wine64 name=wine64
  if [ -x "$debian" ]; then echo "$debian"; else command -v "$name" || echo "$name"; fi
}

# The arch of a Windows program, from the machine field of its PE header.
program_arch() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$1" 2> /dev/null | tr -d ' ')
  [ -n "$pe" ] && machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" 2> /dev/null | tr -d ' ')
  case "${machine:-}" in
    014c) echo i686 ;;
    8664) echo x86_64 ;;
    *) return 1 ;;
  esac
}

# A 64-bit prefix wherever wine64 is there: it runs 32-bit programs too.
make_prefix() {
  local started=$SECONDS boot
  boot=$(loader x86_64)
  [ -x "$boot" ] || boot=$(loader i686)
  rm -rf "$prefix" "$root/firebird"
  if ! WINEDLLOVERRIDES="$base_overrides" "$boot" wineboot -i > "$root/init.log" 2>&1 || ! wineserver -w ||
     [ ! -f "$prefix/system.reg" ]; then
    echo "run_under_wine.sh: не удалось создать префикс wine $prefix; см. $root/init.log" >&2
    if grep -q "Exec format error" "$root/init.log"; then
      echo "run_under_wine.sh: здесь не запускаются 32-битные программы (ядро без ia32_emulation)" >&2
    fi
    exit 1
  fi
  # Each library goes where its programs' C:\Windows\System32 is: for 32-bit ones syswow64 in a 64-bit
  # prefix. Wine finds a library there by its placeholder and loads the real one from WINEDLLPATH.
  local arch system name
  for arch in i686 x86_64; do
    system="$prefix/drive_c/windows/system32"
    [ "$arch" = i686 ] && [ -d "$prefix/drive_c/windows/syswow64" ] && system="$prefix/drive_c/windows/syswow64"
    for name in fbclient gds32; do
      if [ -n "$dlls" ] && [ -f "$dlls/$arch/$name/$name.dll" ]; then cp "$dlls/$arch/$name/$name.dll" "$system/"; fi
    done
  done
  # Wine's own fonts (fonts-wine: MS Sans Serif, Tahoma, ...) go where this wine looks for them, the
  # prefix's Fonts folder, which a new prefix leaves empty here: else windows get a substitute face.
  if [ -d /usr/share/wine/fonts ]; then cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"; fi
  echo "run_under_wine.sh: префикс wine готов за $((SECONDS - started)) с: $prefix" >&2
}

# ru_RU.UTF-8 made from the system's locale sources into the root, so nothing is installed.
make_russian_locale() {
  [ -d "$root/locale/ru_RU.UTF-8" ] && return 0
  command -v localedef > /dev/null && [ -f /usr/share/i18n/locales/ru_RU ] || return 1
  mkdir -p "$root/locale"
  localedef -i ru_RU -f UTF-8 "$root/locale/ru_RU.UTF-8" > /dev/null 2>&1 || [ -f "$root/locale/ru_RU.UTF-8/LC_CTYPE" ]
}

case "$action" in
  init)
    flock -x 9
    make_prefix
    exit 0
    ;;
  end)
    flock -x 9
    wineserver -k > /dev/null 2>&1 || true
    wineserver -w > /dev/null 2>&1 || true
    rm -rf "$prefix" "$root/firebird"
    exit 0
    ;;
esac

if [ ! -f "$1" ] || ! arch=$(program_arch "$1"); then
  echo "run_under_wine.sh: $1 не программа Windows для i686 или x86_64" >&2
  exit 2
fi
wine=$(loader "$arch")

# The exclusive lock waits for every program running in the prefix: taken only when something is missing.
flock -s 9
if [ ! -f "$prefix/system.reg" ] || { [ "$russian" -eq 1 ] && [ ! -d "$root/locale/ru_RU.UTF-8" ]; }; then
  flock -x 9
  [ -f "$prefix/system.reg" ] || make_prefix
  if [ "$russian" -eq 1 ] && ! make_russian_locale; then
    echo "run_under_wine.sh: нет локали ru_RU: установите пакет locales (tools/install_deps.sh)" >&2
    exit 77
  fi
  flock -s 9
fi

if [ "$russian" -eq 1 ]; then
  export LOCPATH="$root/locale" LC_ALL=ru_RU.UTF-8
fi
case "$client" in
  fbclient) export WINEDLLOVERRIDES="$base_overrides;fbclient=b;gds32=d" ;;
  gds32) export WINEDLLOVERRIDES="$base_overrides;gds32=b;fbclient=d" ;;
  none) export WINEDLLOVERRIDES="$base_overrides;fbclient,gds32=d" ;;
esac
unset WINEDLLPATH
if [ "$client" != none ]; then
  if [ -z "$dlls" ] || [ ! -f "$dlls/$arch/$client/$client.dll.so" ]; then
    echo "run_under_wine.sh: нет $dlls/$arch/$client/$client.dll.so: соберите тесты (cmake --build build)" >&2
    exit 1
  fi
  export WINEDLLPATH="$dlls/$arch/$client"
fi
# Each client keeps its own root (its plugins are of its arch); each arch's engine keeps its lock files
# apart, since the two cannot share them.
mkdir -p "$root/firebird/$arch/lock" "$root/firebird/$arch/tmp"
unset FIREBIRD
export FIREBIRD_LOCK="$root/firebird/$arch/lock" FIREBIRD_TMP="$root/firebird/$arch/tmp"

# The last run out ends the wineserver and the prefix's processes with it.
finish() {
  exec 9>&-
  exec 9> "$root/lock"
  if flock -n -x 9; then wineserver -k > /dev/null 2>&1 || true; fi
}
trap finish EXIT

set +e
"$wine" "$@"
status=$?
set -e
exit "$status"
