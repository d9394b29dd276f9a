# Sourced by the scripts that run windows on a virtual display (Xvfb) and Windows
# programs under wine in a throw-away prefix.

# Starts Xvfb on display $1 with a $2 x $3 screen, after stopping the one this shell
# started before; waits until it answers. Sets xvfb_pid.
start_virtual_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  Xvfb "$1" -screen 0 "$2x$3x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    DISPLAY="$1" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.2
  done
}

# Wine in the prefix $1 (made on first use), quiet, without the Mono and Gecko prompts.
use_wine_prefix() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}
