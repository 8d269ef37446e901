# Sourced by the scripts that show windows: a virtual display of their own.
#   start_display_session       (a work folder, the display, and clean-up at exit)
#   start_virtual_display <work folder>
# Starts Xvfb on a display number it picks itself, exports DISPLAY and leaves the server's
# process id in xvfb_pid for the caller's cleanup; exits 1 where the server does not come up.
xvfb_pid=""
start_virtual_display() {
  # Without -noreset the server resets each time its last client leaves (the probe below, a
  # phone that ended), and a client that connects during the reset is never answered.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$1/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$1/display" ] && break; sleep 0.05; done
  [ -s "$1/display" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$1/display")"
  # A busy machine may name the display before it takes clients: wait until it answers.
  command -v xdotool >/dev/null || return 0
  for _ in $(seq 200); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "Xvfb does not answer"
  exit 1
}

# All in one: a work folder in $work removed at exit, the display started, and at exit the
# server stopped with every process the caller adds to the pids array.
start_display_session() {
  work=$(mktemp -d)
  pids=()
  trap stop_display_session EXIT
  start_virtual_display "$work"
}
stop_display_session() {
  for pid in "${pids[@]}" $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
