# Sourced by ./test.sh and ./run.sh: starts and stops what the Windows build
# needs at run time (an X server, a Wine prefix with a persistent wineserver)
# and the nginx that serves the bundled sample site.
#
# Every daemon gets all three standard streams redirected: one that inherits
# a captured pipe (CTest's, CI's) keeps it open and the run never ends.

orvessa_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
orvessa_pids=()

orvessa_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Xvfb on the first free display from :90 on; sets DISPLAY.
#   orvessa_start_xvfb LOGDIR [WIDTHxHEIGHT]   (1024x768 unless given)
orvessa_start_xvfb() {
  local logdir=$1 size=${2:-1024x768} n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp </dev/null >"$logdir/xvfb.log" 2>&1 &
  orvessa_pids+=($!)
  local i
  for i in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
}

# A Wine prefix of our own, made once, and a wineserver that stays up so
# that each test process starts in milliseconds instead of seconds.
#   orvessa_start_wine PREFIX LOGDIR [unmanaged]
# "unmanaged" is for an X display without a window manager (Xvfb): Wine then
# draws the frames itself instead of waiting two seconds for a window manager
# at every hide and destroy of a window.
orvessa_start_wine() {
  local prefix=$1 logdir=$2 managed=Y
  [ "${3:-}" = unmanaged ] && managed=N
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64 LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
  mkdir -p "$prefix"
  if [ ! -f "$prefix/.orvessa-ready" ]; then
    wineboot -i </dev/null >"$logdir/wineboot.log" 2>&1
    wineserver -w </dev/null >>"$logdir/wineboot.log" 2>&1 || true
    touch "$prefix/.orvessa-ready"
  fi
  # fonts-wine puts Wine's own fonts (Tahoma and MS Sans Serif with
  # Cyrillic, Marlett for the caption buttons) in /usr/share/wine/fonts, but
  # this Wine does not look there: without a copy in the prefix every face
  # falls back to Liberation Sans and the window's texts lose their fonts.
  if [ -d /usr/share/wine/fonts ] && [ -d "$prefix/drive_c/windows/Fonts" ]; then
    cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  # Right after a first wineboot, the server it started may still be there;
  # it then refuses a second one, and the prefix simply runs on that one.
  wineserver -p </dev/null >"$logdir/wineserver.log" 2>&1 || true
  # The first Wine process of a server session starts Wine's background
  # services, and they inherit its standard streams: let a throw-away process
  # with redirected streams be that first one, not a test under CTest's pipe.
  wine cmd /c exit </dev/null >>"$logdir/wineserver.log" 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$managed" /f \
    </dev/null >>"$logdir/wineserver.log" 2>&1
  orvessa_wine_started=1
}

# nginx on a free loopback port serving sample-site/; sets ORVESSA_NGINX_ADDRESS.
orvessa_start_nginx() {
  local workdir=$1 port=${2:-}
  [ -n "$port" ] || port=$(orvessa_free_port)
  mkdir -p "$workdir/logs" "$workdir/temp"
  sed -e "s|@PORT@|$port|g" -e "s|@ROOT@|$orvessa_root/sample-site|g" \
      -e "s|@WORKDIR@|$workdir|g" -e "s|@DEPLOY@|$orvessa_root/deploy|g" \
      "$orvessa_root/tests/nginx/nginx.conf.in" >"$workdir/nginx.conf"
  nginx -p "$workdir" -c "$workdir/nginx.conf" </dev/null >"$workdir/nginx.out" 2>&1 &
  orvessa_pids+=($!)
  local i
  for i in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  export ORVESSA_NGINX_ADDRESS="http://127.0.0.1:$port"
}

# Stops the wineserver of the prefix that orvessa_start_wine last started.
orvessa_stop_wine() {
  if [ "${orvessa_wine_started:-0}" = 1 ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    orvessa_wine_started=0
  fi
}

orvessa_stop_all() {
  orvessa_stop_wine
  local pid
  for pid in "${orvessa_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${orvessa_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  orvessa_pids=()
}
