#!/usr/bin/env bash
# Cross-compiles the Windows host unit with its check program and runs it under
# wine in a throw-away prefix, once with the dark and once with the light app theme.
#   check_win32.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
out=$2/win32-check
mkdir -p "$out"

for tool in x86_64-w64-mingw32-g++ wine xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps" >&2
    exit 1
  fi
done

x86_64-w64-mingw32-g++ -std=c++20 -municode -static -O1 -Wall -Wextra -Werror \
  -I"$src/host" "$src/host/win32/win32_host.cpp" "$src/tests/host/win32_host_check.cpp" \
  -o "$out/win32_host_check.exe" -ldwmapi -lshell32 -ladvapi32 -luser32 -lole32 -lgdi32

prefix=$(mktemp -d /tmp/sadorik-wine.XXXXXX)
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
export DISPLAY=

run_wine() {
  xvfb-run -a -s "-screen 0 2560x1600x24" "$@"
}

run_wine wineboot -i >/dev/null 2>&1
# 150 % scaling for the whole (virtual) desktop.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
wineserver -w

status=0
for light in 0 1; do
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
    /v AppsUseLightTheme /t REG_DWORD /d $light /f >/dev/null
  wineserver -w
  echo "== AppsUseLightTheme = $light"
  run_wine wine "$out/win32_host_check.exe" $light "Тошкент o‘zbek 東京" || status=1
  wineserver -w
done
exit $status
