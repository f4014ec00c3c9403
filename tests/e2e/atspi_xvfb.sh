#!/usr/bin/env bash
# The installed program on the desktop's accessibility bus (AT-SPI), as a screen reader meets
# it: under Xvfb, in a D-Bus session of its own, every control of every window listed with its
# role and name (kept in ARTIFACTS_DIR/accessibility.txt); a control without a name fails.
#   atspi_xvfb.sh BUILD_DIR ARTIFACTS_DIR
# Exit 77 (skipped) when Xvfb, dbus-run-session or Python's pyatspi (Debian's at-spi2-core and
# python3-pyatspi) is missing.
set -euo pipefail

build=${1:?build folder}
artifacts=${2:?artifacts folder}
here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)

if ! command -v Xvfb >/dev/null || ! command -v dbus-run-session >/dev/null ||
  ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: needs Xvfb, dbus-run-session and pyatspi (xvfb, dbus, at-spi2-core, python3-pyatspi)" >&2
  exit 77
fi

work=$(mktemp -d /tmp/tva.XXXXXX)
xvfb_pid=
finish() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$artifacts"
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for ((i = 0; i < 50; i++)); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# One session bus for the program, the accessibility bus it starts, and the walker; all end
# with the session.
status=0
env -u TAVELIN_TERMINAL TAVELIN_PREFIX="$work/prefix" HOME="$work/home" QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 \
  dbus-run-session -- bash -c '
    "$1/usr/bin/tavelin" >"$1/tavelin.log" 2>&1 &
    app=$!
    /usr/bin/python3 "$2/atspi_walk.py" "$3/accessibility.txt"
    walked=$?
    for ((i = 0; i < 50; i++)); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    exit "$walked"' walk "$work" "$here" "$artifacts" || status=$?
if [ "$status" -ne 0 ]; then
  sed 's/^/tavelin: /' "$work/tavelin.log" >&2 || true
fi
exit "$status"
