# Sourced by the scripts that show windows: a virtual display of their own.
#   start_virtual_display <work folder>
# Starts Xvfb on a display number it picks itself, exports DISPLAY and leaves the server's
# process id in xvfb_pid for the caller's cleanup; exits 1 where the server does not come up.
xvfb_pid=""
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$1/display" ] && break; sleep 0.05; done
  [ -s "$1/display" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$1/display")"
}
