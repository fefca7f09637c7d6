#!/bin/sh
# Runs COMMAND in BUILD_DIR with Wine ready for the Windows build's tests: an X server of its own,
# a Wine prefix of its own for this run (a copy of one booted once into BUILD_DIR) and one
# wineserver that stays up for the whole run. All of them end with the command.
#   tests/windows/run_under_wine.sh BUILD_DIR COMMAND...
# Inside such a run, a test that needs all of that to itself (its own windows on the screen, its
# own program folder, a wineserver nobody else keeps busy) runs in the current folder with
#   sh run_under_wine.sh --alone COMMAND...
set -eu
here=
if [ "$1" = --alone ]; then
  here=$PWD
  build=$ZUNO_WINE_BUILD
else
  build=$(cd "$1" && pwd)
fi
shift
export ZUNO_WINE_BUILD=$build
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine spells Windows file names in the charset of the Unix locale: without UTF-8 (a machine with
# no LANG set, as CI's), a name beyond ASCII such as café.s cannot be made or opened at all.
export LC_ALL=C.UTF-8
template=$build/wine-template
session=$(mktemp -d "$build/wine-run-XXXXXX")
prefix=$session/prefix
display_file=$session/display

xvfb_pid=
cleanup() {
  if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number nobody else uses, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "run_under_wine: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"

# Booting a prefix takes 20 s or more, copying a booted one about a second.
if [ ! -f "$template/system.reg" ]; then
  rm -rf "$template"
  echo "run_under_wine: preparing a Wine prefix" >&2
  WINEPREFIX=$template wine wineboot -i >/dev/null 2>&1
  WINEPREFIX=$template wineserver -w
fi
# Wine's Direct3D command-stream thread off: it shares Wine's X connection with the window's
# thread, and an X error it handles while that thread resizes a window (SetWindowPos holding the
# display lock, waiting in XSync) deadlocks both inside Xlib. Set in the template, before any copy.
if ! grep -q '^"csmt"=dword:00000000' "$template/user.reg"; then
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
  WINEPREFIX=$template wineserver -w
  grep -q '^"csmt"=dword:00000000' "$template/user.reg" ||
    { echo "run_under_wine: could not turn off Direct3D's command stream in the prefix" >&2; exit 1; }
fi
cp -a "$template" "$prefix"
export WINEPREFIX=$prefix
wineserver -p
# The first program starts Wine's services, which keep the standard streams they inherit: here
# they get none, so that no test's output pipe stays open after the test.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

# The roaming application-data folder of the prefix's user, as the Linux side sees it.
ZUNO_WINE_ROAMING=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n 1)
export ZUNO_WINE_ROAMING

cd "${here:-$build}"
status=0
"$@" || status=$?
exit $status
