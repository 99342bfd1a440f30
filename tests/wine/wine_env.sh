# Sourced by the Wine tests and benchmark: a virtual X display and a fresh
# Wine prefix inside the folder $work, undone by wine_env_stop.
#
# Known pitfalls, each handled here: the display must exist before the first
# wine command of a prefix, or Wine settles on having none; without a window
# manager, managed windows stall every map by 2 s; Wine's own fonts (MS Sans
# Serif among them) must be in the prefix; the locale is pinned.
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
xvfb=""

# Makes $work, a fresh folder (mktemp's template $1), and removes it at the
# script's exit, once the display and the prefix in it have been stopped.
wine_env_work() {
  work=$(mktemp -d "$1")
  trap 'wine_env_stop; rm -rf "$work"' EXIT
}

wine_env_start() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
  "$wine" wineboot -i >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  [ -d /usr/share/wine/fonts ] && cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  # As on Windows, the UI font (Tahoma here) reaches a Chinese, Japanese and
  # Korean font for the characters it lacks: through the font link of GDI,
  # and through Uniscribe's fallback for the Han script, which edit controls
  # take (fonts-wqy-microhei).
  local cjk=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
  if [ -f "$cjk" ]; then
    cp "$cjk" "$WINEPREFIX/drive_c/windows/Fonts/"
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
      /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 696e6168 /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
  fi
  return 0
}

wine_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  return 0
}

# The Windows form of a path of ours: Wine's Z: is /.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
