#!/bin/sh
# Runs calendar_lookup_bench with 20 desktop calendars beside its 20 feeds, each holding the same
# 150 series: Evolution Data Server started on demand on a private session bus, over a home folder
# of its own that is removed afterwards.
#   calendar_lookup_eds.sh <calendar_lookup_bench> [benchmark flags]
set -eu
bench=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
"$bench" --write-eds-home "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" GSETTINGS_BACKEND=memory VESKARA_BENCH_EDS_HOME="$home"
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY 2>/dev/null || true
dbus-run-session -- "$bench" "$@"
