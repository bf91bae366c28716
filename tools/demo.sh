#!/usr/bin/env bash
# The demo: a program folder for the terminal, the demo dealer on loopback and
# the terminal logged in against it.
#   tools/demo.sh BUILD_DIR [--headless]
# With --headless (or without a display, which is refused unless --headless)
# the terminal runs under Xvfb, logs in through its dialog by itself, waits for
# quotes and the first chart and writes a picture of the main window, then one
# with a trend line drawn and the cross-hair on.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:?usage: tools/demo.sh BUILD_DIR [--headless]}
BUILD=$(cd "$BUILD" && pwd)
HEADLESS=0
[ "${2:-}" = "--headless" ] && HEADLESS=1
BIN=$BUILD/bin
HOME_DIR=$BUILD/demo-home
SHOT=$BUILD/demo-main-window.png
SHOT2=$BUILD/demo-main-window-crosshair.png

log() { printf '==> %s\n' "$*" >&2; }

for prog in zeb zeb-dealer; do
  [ -x "$BIN/$prog" ] || { log "$BIN/$prog is missing: the build did not produce it"; exit 1; }
done
if [ $HEADLESS -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  log "no display (DISPLAY and WAYLAND_DISPLAY are unset): the terminal needs one."
  log "run './run demo --headless' to run it under Xvfb and get a screenshot instead."
  exit 1
fi

# The program folder: the dealer's descriptor (written once it listens), the
# language files, the default indicator formulas and the indicator set.
mkdir -p "$HOME_DIR/formulas"
rm -f "$HOME_DIR/Distribution.dst"
cp "$ROOT"/resources/formulas/*.WFC "$HOME_DIR/formulas/"
for lng in "$BIN"/*.lng; do
  [ -e "$lng" ] && cp "$lng" "$HOME_DIR/"
done
# The indicator set built from those formulas, and the charts' template (kept
# once there, as "保存模板" rewrites it).
[ -s "$BIN/Chart.ind" ] || { log "$BIN/Chart.ind is missing: the build did not produce it"; exit 1; }
cp "$BIN/Chart.ind" "$HOME_DIR/"
[ -e "$HOME_DIR/chartind.dat" ] || printf 'MA\r\nMACD\r\n' >"$HOME_DIR/chartind.dat"

# The dealer, on ports the system picks, its standard input kept open so that
# "quit" stops it.
FIFO=$(mktemp -u "${TMPDIR:-/tmp}/zeb-demo.XXXXXX")
mkfifo "$FIFO"
OUT=$(mktemp "${TMPDIR:-/tmp}/zeb-demo-out.XXXXXX")
"$BIN/zeb-dealer" --trade-port 0 --tick-port 0 --news-port 0 --write-distribution "$HOME_DIR/Distribution.dst" <"$FIFO" >"$OUT" &
DEALER=$!
exec 3>"$FIFO"
rm -f "$FIFO"
stop_dealer() {
  if kill -0 "$DEALER" 2>/dev/null; then
    echo quit >&3 || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$DEALER" 2>/dev/null || break; sleep 0.3; done
    kill "$DEALER" 2>/dev/null || true
  fi
  exec 3>&- || true
  rm -f "$OUT"
}
trap stop_dealer EXIT

for _ in $(seq 1 100); do
  grep -q '^account ' "$OUT" 2>/dev/null && [ -s "$HOME_DIR/Distribution.dst" ] && break
  kill -0 "$DEALER" 2>/dev/null || { log "zeb-dealer ended at start-up"; cat "$OUT" >&2; exit 1; }
  sleep 0.1
done
sleep 0.2
grep -q '^account ' "$OUT" || { log "zeb-dealer printed no account"; exit 1; }
log "$(grep '^listening' "$OUT")"
# The news tab reads the dealer's feed whatever the language: [Client]
# NewsFeed and NewsFeedEn of CntConfig.ini, the file's other lines kept.
NEWS_PORT=$(sed -n 's/^news \([0-9]*\)$/\1/p' "$OUT")
if [ -n "$NEWS_PORT" ]; then
  FEED="http://127.0.0.1:$NEWS_PORT/news.xml"
  CNT="$HOME_DIR/CntConfig.ini"
  touch "$CNT"
  awk -v feed="$FEED" '
    function put() { print "NewsFeed=" feed "\r"; print "NewsFeedEn=" feed "\r"; done = 1 }
    /^\[/ { if (inClient && !done) put(); inClient = ($0 ~ /^\[Client\]/) }
    inClient && /^NewsFeed(En)?=/ { next }
    { print }
    END { if (!done) { if (!inClient) print "[Client]\r"; put() } }
  ' "$CNT" >"$CNT.new" && mv "$CNT.new" "$CNT"
  log "market news: $FEED"
fi
read -r _ ACCOUNT _ PASSWORD _ TYPE < <(grep '^account .* type practice' "$OUT" | head -n 1)
log "demo account: $ACCOUNT  password: $PASSWORD  ($TYPE)"
echo "account $ACCOUNT password $PASSWORD"

export ZEB_HOME="$HOME_DIR"
if [ $HEADLESS -eq 1 ]; then
  command -v xvfb-run >/dev/null || { log "xvfb-run is missing (package xvfb)"; exit 1; }
  rm -f "$SHOT" "$SHOT2"
  ZEB_AUTOLOGIN="$ACCOUNT:$PASSWORD" ZEB_SCREENSHOT="$SHOT" \
    timeout 180 xvfb-run -a -s "-screen 0 1280x900x24" "$BIN/zeb" -ZEBUM || log "the terminal ended with status $?"
  if [ -s "$SHOT" ]; then
    log "screenshot of the main window: $SHOT"
    echo "$SHOT"
    if [ -s "$SHOT2" ]; then
      log "with a trend line and the cross-hair: $SHOT2"
      echo "$SHOT2"
    fi
  else
    log "the terminal wrote no screenshot"
    exit 1
  fi
else
  "$BIN/zeb" -ZEBUM
fi
