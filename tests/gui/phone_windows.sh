# Sourced by the scripts that drive the real phone on a virtual display.
#   find_dialog <pid>           a visible window of the phone other than $window, with some size
#   answer_yes <window>         clicks the right-hand button of a yes/no box: Yes
#   wait_for_main_window <pid>  prints the main window's id once it shows (empty after 30 s)
#   require_tools <tool>...     skips the test (status 77) where a tool is missing
#   fail <words>                ends the test as failed

require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
  done
}

fail() { echo "FAIL: $*"; exit 1; }

find_dialog() {
  for candidate in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$candidate" = "${window:-}" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$candidate")"
    [ "$WIDTH" -gt 1 ] && { echo "$candidate"; return; }
  done
}

answer_yes() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" $((WIDTH * 3 / 4)) $((HEIGHT - 15)) click 1
}

# The template's SIP port may be taken by another run on this machine: the phone asks, and
# the answer agrees to the next port.
wait_for_main_window() {
  local found="" question
  for _ in $(seq 300); do
    found=$(xdotool search --all --onlyvisible --pid "$1" --name '^KORVAN QLX K35$' 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && break
    question=$(find_dialog "$1")
    [ -n "$question" ] && answer_yes "$question"
    sleep 0.1
  done
  echo "$found"
}
