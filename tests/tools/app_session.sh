# What the end-to-end scripts of the built application share; sourced by them (POSIX sh) after
# setting app_session_tools to this folder.
#   need_tools <tools…>                skips (77) when a tool is missing
#   on_private_display "$@"            runs the calling script again with --inside on a private X
#                                      server and D-Bus session; its screen is $private_screen
#                                      (width x height, 1280x800 unless set)
#   private_home                       a fresh home under $work, its folders 0700, an empty keychain
#   start_sound_server                 PulseAudio on a socket of $work: the null output "speakers" is
#                                      the meeting side, a 440 Hz tone the microphone "mic"
#   make_library <tool>                a library past the first run, the recording notice confirmed
#   start_window_manager               openbox, once it manages the screen: `wm_pid`
#   start_app                          starts $veskara (output in $work/app.log) and waits for its
#                                      main window: `app_pid`, `window`
#   keep_app_output                    before a script empties $work/app.log itself: keeps what the
#                                      application wrote so far for the final check
#   settle                             waits until the main window is at rest (two pictures alike)
#   click_settled <x> <y> <what> [button]  clicks in the main window (button 1 unless given), waits
#                                      until the window changed and is at rest again
#   key_settled <key> <what>           presses the key, waits until the window changed and is at
#                                      rest again
#   wait_until <command…>              runs the command until it succeeds; fails (1) after two
#                                      minutes, a guard against a hang
# The caller sets `work`; cleanup ends every process it named in the *_pid variables. A QML warning
# or error in the application's output (a TypeError, a failed binding, a missing property) fails
# the test when it has passed otherwise: cleanup lists the lines and ends with status 1.

need_tools() { # <tools…>: skips (77) the test when one is missing
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
    done
}

on_private_display() { # <script arguments…>: runs the calling script again with --inside
    need_tools xvfb-run dbus-run-session
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    # -noreset: the server would reset whenever its last client left, turning away whoever
    # connects just then.
    exec "$app_session_tools/xvfb-run-private" -s "-screen 0 ${private_screen:-1280x800}x24 -nolisten tcp -noreset" \
        dbus-run-session -- "$0" --inside "$@"
}

# What Qt's QML engine writes: "<file>.qml:<line>: TypeError: ...", "QML Row: ...", "<Unknown File>: ..."
qml_warnings() { # <log files…>
    grep -hE '\.qml:[0-9]+|<Unknown File>|TypeError|ReferenceError|^QML |QQmlComponent|Binding loop' "$@" \
        2>/dev/null || true
}

keep_app_output() {
    [ -f "$work/app.log" ] && cat "$work/app.log" >>"$work/app-earlier.log"
    : >"$work/app.log"
}

cleanup() {
    status=$?
    warnings=$(qml_warnings "$work/app-earlier.log" "$work/app.log")
    for pid in "${play_pid:-}" "${tray_pid:-}" "${wm_pid:-}" "${bus_pid:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    [ -n "${app_pid:-}" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "${pulse_pid:-}" ] && kill "$pulse_pid" 2>/dev/null || true
    rm -rf "$work"
    if [ -n "$warnings" ] && [ "$status" -eq 0 ]; then
        echo "FAIL: QML warnings in the application's output:"
        printf '%s\n' "$warnings" | sed 's/^/  app: /' | head -40
        exit 1
    fi
}

fail() {
    echo "FAIL: $*"
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" | tail -40
    exit 1
}

# openbox's start-up command runs once it has taken up the screen: a window mapped before that can
# be dropped and stay unmanaged.
start_window_manager() {
    rm -f "$work/wm-ready"
    openbox --sm-disable --startup "touch $work/wm-ready" >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 2400); do
        [ -e "$work/wm-ready" ] && return 0
        sleep 0.05
    done
    fail "openbox did not start"
}

private_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANGUAGE=
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kelto" "$XDG_DATA_HOME/veskara"
    chmod 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kelto" "$XDG_DATA_HOME/veskara"
    # The keychain: gnome-keyring's Secret Service with an empty login keyring.
    printf '' | gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1 || true
}

start_sound_server() {
    export PULSE_SERVER="unix:$work/pulse/native" PULSE_RUNTIME_PATH="$work/pulse"
    mkdir -p "$work/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --realtime=no \
        --high-priority=no --log-target=stderr \
        "--load=module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
        "--load=module-null-sink sink_name=speakers" \
        "--load=module-null-sink sink_name=micfeed rate=48000" \
        "--load=module-sine sink=micfeed frequency=440" \
        "--load=module-remap-source source_name=mic master=micfeed.monitor source_properties=device.description=mic" \
        2>"$work/pulse.log" &
    pulse_pid=$!
    for _ in $(seq 600); do pactl info >/dev/null 2>&1 && break; sleep 0.2; done
    pactl set-default-sink speakers
    pactl set-default-source mic
}

make_library() { # <library tool>
    library="$XDG_DATA_HOME/veskara/veskara.sqlite"
    "$1" make "$library" "Ada" || fail "the library could not be made"
    printf '[General]\nrecordingConsentConfirmed=true\n' >"$XDG_CONFIG_HOME/kelto/veskara.conf"
    chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"
}

start_app() {
    "$veskara" >>"$work/app.log" 2>&1 &
    app_pid=$!
    window=
    for _ in $(seq 600); do
        # A busy machine may refuse the first connection to the X server: start once more.
        if ! kill -0 "$app_pid" 2>/dev/null && grep -q 'could not connect to display' "$work/app.log"; then
            : >"$work/app.log"
            "$veskara" >>"$work/app.log" 2>&1 &
            app_pid=$!
        fi
        window=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
        window=
        sleep 0.2
    done
    [ -n "$window" ] || fail "no main window"
}

# The floating capsule, once it shows beside the main window: sets capsule, x, y, width and height
# (its place on the screen), then takes it from the screen as it is seen (the panel around it is
# see-through) into the given file.
capsule_shot() { # <png file>
    capsule=
    for _ in $(seq 600); do
        capsule=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | grep -vx "$window" | head -1 || true)
        [ -n "$capsule" ] && break
        sleep 0.2
    done
    [ -n "$capsule" ] || fail "no floating capsule while another page is in front"
    sleep 1
    geometry=$(xwininfo -id "$capsule")
    x=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left Y: *//p')
    width=$(echo "$geometry" | sed -n 's/^ *Width: *//p')
    height=$(echo "$geometry" | sed -n 's/^ *Height: *//p')
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$1" || fail "no screenshot of the capsule"
}

# Until two pictures of the main window 0.3 s apart are alike: what it had to draw is drawn, and
# what it opened takes the keyboard. Bounded only against a hang.
window_hash() { import -window "$window" png:- 2>/dev/null | md5sum; }
settle() {
    last=$(window_hash)
    for _ in $(seq 400); do
        sleep 0.3
        current=$(window_hash)
        [ "$current" = "$last" ] && return 0
        last=$current
    done
    fail "the window never came to rest"
}
click_settled() { # <x> <y> <what> [button]
    # The pointer first, so that what changes after the click is not only its hover.
    xdotool mousemove --window "$window" "$1" "$2"
    settle
    before=$(window_hash)
    xdotool click "${4:-1}"
    changed_since "$before" "clicking $3"
}
key_settled() { # <key> <what>
    before=$(window_hash)
    xdotool key "$1"
    changed_since "$before" "$2"
}
# Until the window differs from the picture <before> and has come to rest again.
changed_since() { # <before> <what was done>
    for _ in $(seq 600); do
        [ "$(window_hash)" != "$1" ] && { settle; return 0; }
        sleep 0.2
    done
    fail "nothing changed after $2"
}
wait_until() { # <command…>
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
