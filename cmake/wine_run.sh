#!/bin/sh
# Runs a Windows program of the cross-build under wine: the cross-compiling emulator of
# cmake/mingw-w64-x86_64.cmake, so CTest and the test discovery call it as
#   wine_run.sh PROGRAM.exe [ARGUMENTS...]
# and the program's exit code is the script's.
#
# - The wine prefix is private to the build: wine-prefix/ in the build directory (the
#   nearest directory above PROGRAM that holds a CMakeCache.txt), or $QBX_WINEPREFIX.
#   It is made once, under a lock, so tests started side by side do not race for it.
# - No display is needed: DISPLAY and WAYLAND_DISPLAY are dropped and the prefix uses
#   wine's null graphics driver; wine's debug channels are off (WINEDEBUG=-all); no
#   Mono or Gecko installer is asked for and no menu entries are written.
# - One wineserver serves every run: it is started detached and kept for
#   $QBX_WINESERVER_LINGER seconds (default 120) after the last program ends, so a run
#   does not pay for starting the server and wine's services each time.
# - A program that has not ended after $QBX_WINE_TIMEOUT seconds (default 300) is
#   killed (exit 124, with a line on stderr): a hang cannot hold up CI.
set -u

if [ $# -lt 1 ]; then
  echo "usage: wine_run.sh PROGRAM.exe [ARGUMENTS...]" >&2
  exit 64
fi

wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ] || ! command -v wineserver >/dev/null; then
  echo "wine_run.sh: wine is not installed (Debian: apt-get install wine)" >&2
  exit 127
fi

prefix=${QBX_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd -P)
  while [ -n "$dir" ] && [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do
    dir=$(dirname "$dir")
  done
  if [ -z "$dir" ] || [ "$dir" = / ]; then
    echo "wine_run.sh: $1 is not in a build directory; set QBX_WINEPREFIX" >&2
    exit 64
  fi
  prefix=$dir/wine-prefix
fi

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# A program that crashes ends (winedbg would wait for a debugger).
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

# A prefix is ready once its marker is written; wineboot finishes one left half-made by
# a killed run (nothing is removed: QBX_WINEPREFIX may name a prefix made elsewhere).
if [ ! -f "$prefix/.quillbox-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.quillbox-ready" ]; then
      log=$prefix.log
      if ! { timeout 300 "$wine" wineboot --init &&
             timeout 60 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
             timeout 120 wineserver -w; } </dev/null >"$log" 2>&1 9>&-; then
        echo "wine_run.sh: could not make the wine prefix $prefix (see $log)" >&2
        exit 1
      fi
      touch "$prefix/.quillbox-ready"
    fi
  ) 9>"$prefix.lock" || exit 1
fi

# The first program a new server runs starts wine's services, which stay as long as the
# server and keep the standard output and error they were given: a test's would be
# held open, and CTest would wait for them. So a server started here runs a program of
# its own first, with none of the caller's files (nor the lock's, which the server
# would hold for as long as it runs). Exit 2 from wineserver is "a server is already
# running for this prefix": then that has been done.
(
  flock 9
  if wineserver -p"${QBX_WINESERVER_LINGER:-120}" </dev/null >/dev/null 2>&1 9>&-; then
    timeout 120 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$prefix.lock"

limit=${QBX_WINE_TIMEOUT:-300}
# In the foreground, so that a program run from a terminal still reads its keys.
timeout --foreground -k 10 "$limit" "$wine" "$@"
status=$?
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  echo "wine_run.sh: $1 did not end within $limit s and was killed" >&2
fi
exit $status
