#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: 32-bit (i686) first, then 64-bit (x86_64), each in
# BUILD_DIR/<arch> with tools/windows/<arch>-w64-mingw32.cmake. The last line printed is the folder
# that holds the 32-bit programs; no library ever goes into it (the site's client library is the
# operator's, the test-only one lives with the Linux build's tests).
#
#   tools/build_windows.sh [--arch i686|x86_64]... [--target NAME]... [BUILD_DIR]
#
# BUILD_DIR defaults to build-windows in the source folder. --target limits the build to some targets
# (the Linux build's wine tests use it); without it everything is built.
#
# Whenever the 32-bit build makes both programs, BUILD_DIR/qx_conv19_20-VERSION-win32.zip is the folder
# a site gets: the two programs and the operator's README.txt (tools/windows/README.txt), printed on the
# line before the last.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

arches=()
targets=()
build_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arches+=("$2"); shift 2 ;;
    --target) targets+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "build_windows.sh: неизвестный параметр $1 (см. --help)" >&2; exit 2 ;;
    *) build_dir="$1"; shift ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || arches=(i686 x86_64)
build_dir="${build_dir:-$source_dir/build-windows}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

for arch in "${arches[@]}"; do
  case "$arch" in
    i686|x86_64) ;;
    *) echo "build_windows.sh: архитектура $arch не поддерживается: i686 или x86_64" >&2; exit 2 ;;
  esac
  if ! command -v "$arch-w64-mingw32-g++-posix" > /dev/null; then
    echo "build_windows.sh: нет $arch-w64-mingw32-g++-posix: запустите tools/install_deps.sh" >&2
    exit 1
  fi
done

build_args=()
for t in "${targets[@]}"; do build_args+=(--target "$t"); done

for arch in "${arches[@]}"; do
  dir="$build_dir/$arch"
  cmake -S "$source_dir" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/tools/windows/$arch-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release > "$build_dir/$arch-configure.log" ||
    { cat "$build_dir/$arch-configure.log" >&2; exit 1; }
  cmake --build "$dir" -j2 "${build_args[@]}"
  mkdir -p "$dir/programs"
  # The programs' folder is what operators copy: nothing but programs.
  if compgen -G "$dir/programs/*.dll" > /dev/null; then
    echo "build_windows.sh: в $dir/programs оказалась библиотека; уберите её из сборки" >&2
    exit 1
  fi
done

# The site's zip, of named files only, so that no library can slip in. README.txt as UTF-8 with a byte
# order mark and CRLF line ends: Notepad shows that right on every Windows, whatever its code page.
site_zip() {
  local programs="$1" version staging zip
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/i686/CMakeCache.txt")"
  staging="$build_dir/site"
  zip="$build_dir/qx_conv19_20-$version-win32.zip"
  rm -rf "$staging" "$build_dir"/qx_conv19_20-*-win32.zip
  mkdir -p "$staging"
  cp "$programs/qx_conv19_20.exe" "$programs/qx_conv19_20_cli.exe" "$staging/"
  { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$source_dir/tools/windows/README.txt"; } > "$staging/README.txt"
  (cd "$staging" && cmake -E tar cf "$zip" --format=zip qx_conv19_20.exe qx_conv19_20_cli.exe README.txt)
  rm -rf "$staging"
  echo "$zip"
}
builds_both=1
if [ ${#targets[@]} -gt 0 ]; then
  [[ " ${targets[*]} " == *" qx_conv19_20 "* && " ${targets[*]} " == *" qx_conv19_20_cli "* ]] || builds_both=0
fi

if [[ " ${arches[*]} " == *" i686 "* ]]; then
  [ "$builds_both" -eq 0 ] || site_zip "$build_dir/i686/programs"
  echo "$build_dir/i686/programs"
else
  echo "$build_dir/${arches[0]}/programs"
fi
