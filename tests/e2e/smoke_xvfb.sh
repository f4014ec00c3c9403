#!/usr/bin/env bash
# The installed program in a real X window: install the build into a temporary folder, start
# it on a new prefix under Xvfb, answer the first-run question with the keyboard, see the main
# menu, keep a screenshot of it, and end it with its "FIM" button; then keep screenshots of the
# windows in the states that show their longest captions.
#   smoke_xvfb.sh BUILD_DIR ARTIFACTS_DIR
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -euo pipefail

build=${1:?build folder}
artifacts=${2:?artifacts folder}

missing=()
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "SKIP: smoke test needs ${missing[*]} (Debian packages xvfb, xdotool, imagemagick)" >&2
  exit 77
fi

work=$(mktemp -d /tmp/tvs.XXXXXX)
xvfb_pid=
app_pid=
finish() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    timeout 30 import -window root "$artifacts/smoke-failure.png" 2>/dev/null &&
      echo "screen at the failure: $artifacts/smoke-failure.png" >&2
  fi
  [ -f "$work/tavelin.log" ] && sed 's/^/tavelin: /' "$work/tavelin.log" >&2
  exit 1
}

# Waits up to $2 seconds for a window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 limit=$2 id i
  for ((i = 0; i < limit * 5; i++)); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      return 1
    fi
    sleep 0.2
  done
  return 1
}

# Focuses a window and presses Return in it, as the user at the keyboard would.
press_return() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
  xdotool key --clearmodifiers Return
}

mkdir -p "$artifacts"
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
[ -x "$work/usr/bin/tavelin" ] || fail "no tavelin in $work/usr/bin"

# A free display: Xvfb picks it and tells us on a descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for ((i = 0; i < 50; i++)); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

prefix="$work/prefix"
env -u TAVELIN_TERMINAL TAVELIN_PREFIX="$prefix" QT_QPA_PLATFORM=xcb \
  "$work/usr/bin/tavelin" >"$work/tavelin.log" 2>&1 &
app_pid=$!

# First run: the question whose default button is No, then the AUTOEXEC.MOD message.
alert=$(wait_window "Alerta" 30) || fail "the first-run question (\"Alerta\") did not appear"
echo "first-run question: window $alert"
press_return "$alert"
for ((i = 0; i < 50; i++)); do
  xdotool search --onlyvisible --name '^Alerta$' >/dev/null 2>&1 || break
  sleep 0.2
done
message=$(wait_window "TAVELIN" 20) || fail "the AUTOEXEC.MOD message did not appear after the answer No"
press_return "$message"

menu=$(wait_window "ORV & VALTERA - TELA 01" 30) || fail "the main menu did not appear"
echo "main menu: window $menu"
[ -d "$prefix/drive_c/tavelin/trab" ] || fail "the first run made no c:\\tavelin\\trab"
[ "$(readlink -f "$prefix/drive_c/tavelin/pgp")" = "$(readlink -f "$work/usr/libexec/tavelin/pgp")" ] ||
  fail "c:\\tavelin\\pgp is not the installed pgp"
grep -q 'set pgppath' "$prefix/drive_c/autoexec.bat" 2>/dev/null &&
  fail "the answer No still changed c:\\autoexec.bat"

sleep 1 # let the window paint before the picture
# The window itself (there is no window manager to frame it); the whole screen if that fails.
import -window "$menu" "$artifacts/main-menu.png" 2>/dev/null ||
  import -window root "$artifacts/main-menu.png" || fail "no screenshot"
echo "screenshot: $artifacts/main-menu.png"

# "FIM" (Command10, 480,4920 twips, 2052 x 492) ends the program: click its middle.
fim_x=$(((480 + 2052 / 2) * 96 / 1440))
fim_y=$(((4920 + 492 / 2) * 96 / 1440))
xdotool mousemove --window "$menu" "$fim_x" "$fim_y" click 1
for ((i = 0; i < 50; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$app_pid" 2>/dev/null && fail "\"FIM\" did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# Photographs the tool's terminal that captions_shots left open into $1/terminal.png, then
# closes it (it was started for the picture alone).
shoot_terminal() {
  local shots=$1 terminal= terminal_pid= i
  for ((i = 0; i < 25; i++)); do
    terminal=$(xdotool search --onlyvisible --class xterm 2>/dev/null | head -n 1) || true
    [ -n "$terminal" ] && break
    sleep 0.2
  done
  [ -n "$terminal" ] || fail "the tool's terminal did not open ($shots)"
  sleep 2 # the terminal draws its first lines
  timeout 30 import -window "$terminal" "$shots/terminal.png" || fail "no screenshot of the terminal"
  terminal_pid=$(xdotool getwindowpid "$terminal" 2>/dev/null) || true
  [ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --class xterm >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the tool's terminal did not close ($shots)"
}

# The windows in the states that show their longest captions, for a person to look at: on a
# 96-dpi screen and on screens scaled by 1.25, 1.5 and 2 (120, 144 and 192 dpi), each with the
# tool's terminal.
if [ -x "$build/tests/e2e/captions_shots" ]; then
  QT_QPA_PLATFORM=xcb "$build/tests/e2e/captions_shots" "$artifacts" >"$work/shots.log" 2>&1 ||
    { cat "$work/shots.log" >&2; fail "captions_shots"; }
  shoot_terminal "$artifacts"
  echo "caption screenshots: $artifacts/captions-*.png"
  for scale in 1 1.25 1.5 2; do
    shots="$artifacts/scale-$scale"
    mkdir -p "$shots"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$build/tests/e2e/captions_shots" "$shots" \
      >"$work/shots-$scale.log" 2>&1 || { cat "$work/shots-$scale.log" >&2; fail "captions_shots at scale $scale"; }
    shoot_terminal "$shots"
    echo "scale $scale: $shots/main-menu.png, captions-question.png, terminal.png"
  done
fi
echo "PASS: first run, main menu and FIM in a real X window"
