#!/bin/sh
# The programs as `cmake --install` lays them out, in a fresh prefix:
#   installed_programs_test.sh <build folder> <source folder> <startup_library>
# Every library of veskara and veskara-mcp and of the program's modules resolves, the speech
# toolkit's from the installed tree itself (not from the source or build tree, which an installed
# program must not need); veskara starts (offscreen) and keeps running, and veskara-mcp answers MCP
# "initialize" on its library.
# The prefix is moved once before the checks, so nothing may depend on where it was installed.
set -eu
build=$1
source=$2
library_tool=$3
for tool in ldd readelf cmake; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" | tail -30
    exit 1
}

cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
mv "$work/first" "$work/prefix"
prefix=$work/prefix
for program in veskara veskara-mcp; do
    file="$prefix/bin/$program"
    [ -x "$file" ] || fail "$program is not installed in bin"
    ldd "$file" >"$work/ldd-$program" 2>&1 || fail "ldd $program: $(cat "$work/ldd-$program")"
    if grep -q 'not found' "$work/ldd-$program"; then
        grep 'not found' "$work/ldd-$program"
        fail "$program misses libraries"
    fi
    # Its run path names no folder of the source or build tree.
    runpath=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    case ":$runpath:" in
    *"$source"* | *"$build"*) fail "$program's run path points into the source or build tree: $runpath" ;;
    esac
done
# The modules the program opens on first use lie in the private folder beside the speech toolkit's
# libraries (the program looks for them there), find every library they need, the toolkit's from
# the installed tree itself, and neither program needs any of theirs. So does the program that
# reads attached PDFs, images and Office documents, in a process of its own.
private=$(dirname "$(find "$prefix" -name libveskara-speech-toolkit.so | head -n 1)")
[ "$private" != . ] || fail "libveskara-speech-toolkit.so is not installed"
for module in libveskara-media.so libveskara-documents.so libveskara-desktop-calendars.so libveskara-speech.so \
    libveskara-speech-toolkit.so veskara-document-reader; do
    [ -f "$private/$module" ] || fail "$module is not installed in $private"
    ldd "$private/$module" >"$work/ldd-$module" 2>&1 || fail "ldd $module: $(cat "$work/ldd-$module")"
    if grep -q 'not found' "$work/ldd-$module"; then
        grep 'not found' "$work/ldd-$module"
        fail "$module misses libraries"
    fi
    runpath=$(readelf -d "$private/$module" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    case ":$runpath:" in
    *"$source"* | *"$build"*) fail "$module's run path points into the source or build tree: $runpath" ;;
    esac
done
for library in libsherpa-onnx-c-api.so libonnxruntime.so; do
    resolved=$(sed -n "s/^[[:space:]]*$library => \([^ ]*\).*/\1/p" "$work/ldd-libveskara-speech-toolkit.so")
    [ "$resolved" = "$private/$library" ] || fail "the toolkit's module takes $library from '$resolved', not from $private"
done
for program in veskara veskara-mcp; do
    for library in libavformat libavcodec libtesseract libpoppler libecal libedataserver libpocketsphinx \
        libsphinxbase libswresample libavutil libsherpa-onnx-c-api libonnxruntime; do
        if grep -q "$library" "$work/ldd-$program"; then fail "$program loads $library at start"; fi
    done
done

# A home of its own, past the first run.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# No user's session bus: a veskara already running there would take over this start.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/veskara-tests-have-no-user-bus
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kelto" "$XDG_DATA_HOME/veskara"
chmod 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kelto" "$XDG_DATA_HOME/veskara"
library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" make "$library" "Ada" >/dev/null || fail "the library could not be made"
printf '[General]\nrecordingConsentConfirmed=true\n' >"$XDG_CONFIG_HOME/kelto/veskara.conf"
chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"

"$prefix/bin/veskara" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 25); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" && status=0 || status=$?; fail "veskara ended at start ($status)"; }
    sleep 0.2
done
grep -q 'veskara.app: started' "$work/app.log" || fail "veskara did not get through its start"
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=

answer=$(printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}}' |
    timeout 20 "$prefix/bin/veskara-mcp" 2>"$work/mcp.log" | head -n 1) || true
case $answer in
*'"id":1'*'"protocolVersion"'* | *'"protocolVersion"'*'"id":1'*) ;;
*) cat "$work/mcp.log"; fail "veskara-mcp gave no answer to initialize: $answer" ;;
esac
echo "ok"
