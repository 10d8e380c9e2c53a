#!/bin/sh
# CPU time of the window host's idle menu under Xvfb: the time its threads ran per second of
# wall time over 10 s (nanoseconds from /proc/PID/task/*/schedstat; the clock-tick counts
# of /proc/PID/stat would resolve only 0.1 % in 10 s), with the music off and on, and the
# time from SIGTERM to the exit. Usage: idle_cpu.sh PROGRAM [OUTPUT]   (needs Xvfb and xdotool)
set -eu
program=${1:?usage: idle_cpu.sh PROGRAM [OUTPUT]}
output=${2:-}
seconds=${IDLE_SECONDS:-10}
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

number=$((91 + $$ % 50))
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$number"
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -lt 200 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done

gone() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo Z)" = Z ]; }   # exited
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }

# measure SETTINGS LABEL: one run to the menu, then the idle figure and the close time.
measure() {
  rm -rf "$work/c"; mkdir -p "$work/c/MIRL#CD"
  printf "$1" >"$work/c/MIRL#CD/MIRL#CD.CFG"
  # A start that finds no display now and then (SDL's X11 connection refused on a loaded
  # machine) is tried again, up to three times.
  tries=0
  i=400
  until [ $i -lt 400 ]; do
    tries=$((tries + 1))
    SDL_AUDIODRIVER=dummy "$program" --drive-c "$work/c" >"$work/out" 2>"$work/err" &
    app_pid=$!
    i=0
    until window=$(xdotool search --onlyvisible --name '^Mirl CD Magazine' 2>/dev/null); do
      i=$((i + 1))
      if gone "$app_pid" || [ $i -ge 400 ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=
        [ $tries -lt 3 ] || { echo "no window" >&2; cat "$work/err" >&2; exit 1; }
        i=400
        break
      fi
      sleep 0.05
    done
  done
  sleep 1
  xdotool windowfocus "$window" key space   # ends the title screen
  sleep 3                                    # the menu is drawn and idle
  t0=$(date +%s.%N); c0=$(cpu_ns $app_pid)
  sleep "$seconds"
  t1=$(date +%s.%N); c1=$(cpu_ns $app_pid)
  k0=$(date +%s.%N)
  kill -TERM $app_pid
  wait $app_pid && code=0 || code=$?
  k1=$(date +%s.%N)
  app_pid=
  awk -v label="$2" -v c="$((c1 - c0))" -v t0="$t0" -v t1="$t1" -v k0="$k0" -v k1="$k1" -v code="$code" \
    'BEGIN { printf "%-26s %6.2f %% of one core   (SIGTERM to exit %.3f s, exit status %d)\n", label, 100 * c / 1e9 / (t1 - t0), k1 - k0, code }'
}

{
  echo "idle menu, window host under Xvfb, ${seconds} s, run time of its threads per wall second"
  measure '\003\000\056\000' "music off (03 00 2E 00)"
  measure '\003\001\056\000' "music on  (03 01 2E 00)"
} | if [ -n "$output" ]; then tee "$output"; else cat; fi
