# Shell functions that drive a running svassistant on the current X display as
# a person would: find a control by its text through the window's inspection
# socket (scripts/ui-tree, in $XDG_RUNTIME_DIR), click it with xdotool, and
# save screenshots. Sourced by scripts/demo-drive and scripts/wizard-screenshots;
# the caller sets $pid to the wizard's process id.

ui_tree="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/ui-tree"

sockets() { ls "$XDG_RUNTIME_DIR"/svassistant-ui-"$pid"-*.sock 2>/dev/null || true; }

# "SOCKET X Y" of the first visible control with this text.
locate() {
  local s xy
  for s in $(sockets); do
    if xy=$("$ui_tree" "$s" --find "$1" 2>/dev/null); then echo "$s $xy"; return 0; fi
  done
  return 1
}

wait_for() { # text [seconds]
  local i
  for i in $(seq $(( ${2:-60} * 10 ))); do
    locate "$1" >/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  echo "wizard-drive: \"$1\" did not show" >&2
  return 1
}

# The X window whose size matches the control tree behind SOCKET, as
# "WINDOW X Y" (its position on the screen).
window_of() { # socket
  local w rw rh WIDTH HEIGHT X Y WINDOW SCREEN
  read -r rw rh < <("$ui_tree" "$1" --size)
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" = "$rw" ] && [ "$HEIGHT" = "$rh" ]; then
      echo "$w $X $Y"
      return 0
    fi
  done
  return 1
}

click() { # text
  local s x y w X Y
  read -r s x y < <(locate "$1") || { echo "wizard-drive: no \"$1\" to click" >&2; return 1; }
  sleep 0.8   # a person's pace: two clicks on one spot in quick succession are a double click
  read -r w X Y < <(window_of "$s") || { echo "wizard-drive: no window for \"$1\"" >&2; return 1; }
  xdotool mousemove $((X + x)) $((Y + y)) click 1
}

# The whole screen, as the user sees it.
shot_screen() { # file
  import -window root "$1"
}

# A whole-screen shot cut down to the window on it: the black around it is
# the bare test display; only black that touches a corner turns transparent,
# dark pixels inside the window are not connected to it.
crop_to_window() { # source target
  local trimmed=$2.tmp.png w h
  convert "$1" -trim +repage "$trimmed"
  read -r w h < <(identify -format '%w %h\n' "$trimmed")
  [ "$w" -ge 200 ] && [ "$h" -ge 200 ] || { echo "wizard-drive: $1 shows no window" >&2; rm -f "$trimmed"; return 1; }
  convert "$trimmed" -alpha set -fuzz 3% -fill none \
    -draw "color 0,0 floodfill" -draw "color $((w - 1)),0 floodfill" \
    -draw "color 0,$((h - 1)) floodfill" -draw "color $((w - 1)),$((h - 1)) floodfill" "$2"
  rm -f "$trimmed"
}

wait_gone() { # text [seconds]
  local i
  for i in $(seq $(( ${2:-60} * 10 ))); do
    locate "$1" >/dev/null || return 0
    sleep 0.1
  done
  echo "wizard-drive: \"$1\" did not go" >&2
  return 1
}
