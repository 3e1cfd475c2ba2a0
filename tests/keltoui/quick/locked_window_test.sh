#!/bin/sh
# Runs keltoui_locked_window on a private Xvfb server; skipped (77) without Xvfb or ImageMagick.
set -eu
program=$1
out=$2
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (Debian package xvfb)"; exit 77; }
command -v import >/dev/null || { echo "import is not installed (Debian package imagemagick)"; exit 77; }
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
exec "$(dirname "$0")/../../tools/xvfb-run-private" -s "-screen 0 1280x800x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$program" "$out"
