# Sourced by the scripts that drive the real phone on a virtual display.
#   find_dialog <pid>           a visible window of the phone other than its main window, with
#                               some size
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

main_window_title='^KORVAN QLX K35$'

# The main window is told by its title: X hands a new phone the window ids an ended one had,
# so the id of an earlier phone's main window can name this phone's question.
find_dialog() {
  local main_windows candidate WIDTH
  main_windows=$(xdotool search --all --onlyvisible --pid "$1" --name "$main_window_title" 2>/dev/null || true)
  for candidate in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    grep -qx "$candidate" <<<"$main_windows" && continue
    WIDTH=0
    # A window that closed meanwhile has no geometry.
    eval "$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null)"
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
    found=$(xdotool search --all --onlyvisible --pid "$1" --name "$main_window_title" 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && break
    question=$(find_dialog "$1")
    [ -n "$question" ] && answer_yes "$question"
    sleep 0.1
  done
  echo "$found"
}
