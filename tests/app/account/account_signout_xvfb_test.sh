#!/bin/sh
# The account menu in the built application on a private X server with openbox, signed in against
# the account service's stand-in on 127.0.0.1 and the desktop's Secret Service (gnome-keyring):
#   account_signout_xvfb_test.sh <veskara> <startup_library> <fake_service.py> <folder for screenshots>
# Signed out, the sidebar's account button opens the account settings, whose "Anmelden" signs in by
# the mailed code. Then the button's panel, "Abmelden …" and "Abmelden" sign this computer out:
# the button reads "Anmelden" again, the service saw the logout and secret-tool no longer finds the
# session. Screenshots: account-*-light.png and account-*-dark.png. Skipped (77) when a tool is
# missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool xwininfo import compare secret-tool python3
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
fake_service=$3
shots=$4

work=$(mktemp -d)
app_pid=
wm_pid=
fake_pid=
keyring_pid=
trap 'for pid in "$fake_pid" "$keyring_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done; cleanup' EXIT

private_home
# A Secret Service whose new login keyring has a password, so that it keeps what the session stores.
rm -rf "$XDG_DATA_HOME/keyrings"
printf 'veskara-test' | gnome-keyring-daemon --replace --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring_pid=$!
for _ in $(seq 1200); do
    printf probe | timeout 10 secret-tool store --label=probe veskara-probe 1 2>/dev/null && break
    sleep 0.1
done
secret-tool clear veskara-probe 1 2>/dev/null || fail "no Secret Service"
make_library "$library_tool"

# The stand-in, on a port of its own; it ends when its input closes.
mkfifo "$work/fake-in"
python3 "$fake_service" <"$work/fake-in" >"$work/fake.out" 2>"$work/fake.log" &
fake_pid=$!
exec 9>"$work/fake-in"
for _ in $(seq 1200); do grep -q '^PORT ' "$work/fake.out" && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/fake.out")
[ -n "$port" ] || fail "the account service's stand-in did not start"
fake() { # <control path> [json body]: a control call of the stand-in; prints its answer
    python3 -c '
import sys, urllib.request
request = urllib.request.Request(sys.argv[1], data=sys.argv[2].encode(), method="POST")
print(urllib.request.urlopen(request, timeout=10).read().decode())' "http://127.0.0.1:$port/_fake/$1" "${2:-}"
}
fake accounts '{}' >/dev/null
logouts() {
    fake log | python3 -c 'import json, sys; print(sum(1 for e in json.load(sys.stdin) if e["route"] == "account/logout"))'
}

conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
settings() { # <appearance>
    printf '[General]\nrecordingConsentConfirmed=true\nHalvorexAPIBase=http://127.0.0.1:%s/api\nHalvorexAPIAllowLoopback=true\nappearance=%s\n' \
        "$port" "$1" >"$conf"
    chmod 600 "$conf"
}
session_stored() {
    secret-tool search --all account account.token 2>/dev/null | grep -q 'account.token'
}
# Where <window> is on the screen: wx, wy, ww, wh.
geometry() { # <window>
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    wx=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
    wy=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
    ww=$(echo "$info" | sed -n 's/^ *Width: *//p')
    wh=$(echo "$info" | sed -n 's/^ *Height: *//p')
}
# The screen, and where the main window was on it while it was taken, for foot.
shoot() { # <name>
    for _ in $(seq 100); do
        geometry "$window" || fail "the main window is gone"
        where="$wx $wy $ww $wh"
        import -window root "$shots/account-$1.png"
        geometry "$window" || fail "the main window is gone"
        [ "$where" = "$wx $wy $ww $wh" ] && { echo "$where" >"$work/where-$1"; return 0; }
    done
    fail "the main window kept moving"
}
settings_window() {
    xdotool search --onlyvisible --name '^Einstellungen' 2>/dev/null | head -1 || true
}
wait_settings() { # [polls]
    for _ in $(seq "${1:-1200}"); do
        settings=$(settings_window)
        [ -n "$settings" ] && return 0
        sleep 0.1
    done
    return 1
}
# A picture of <window> into the file <name> in $work.
picture() { # <window> <name>
    import -window "$1" "$work/$2.ppm" 2>/dev/null || fail "no picture of a window"
}
# Whether two pictures differ in more than a text cursor's blink: unequal sizes differ.
differs() { # <name> <name>
    status=0
    pixels=$(compare -metric AE "$work/$1.ppm" "$work/$2.ppm" null: 2>&1) || status=$?
    [ "$status" -eq 2 ] && return 0
    awk -v pixels="$pixels" 'BEGIN { exit !(pixels + 0 >= 100) }'
}
# Until two pictures of <window> 0.3 s apart are alike; 1 after two minutes, a guard against a hang.
rests() { # <window>
    picture "$1" rest-last
    for _ in $(seq 250); do
        sleep 0.3
        picture "$1" rest-now
        differs rest-last rest-now || return 0
        mv "$work/rest-now.ppm" "$work/rest-last.ppm"
    done
    return 1
}
# Until <window> differs from the picture <before> and rests again; 1 when nothing changed in about
# half a minute (a click a busy window dropped: the caller tries again).
changes() { # <window> <before>
    for _ in $(seq 150); do
        picture "$1" now
        differs "$2" now && { rests "$1"; return; }
        sleep 0.2
    done
    return 1
}
# Clicks at <x> <y> in <window> once it rests with the pointer there (so that its hover is not
# taken for the click's effect); 0 once the click changed the window and it rests again.
click_changes() { # <window> <x> <y>
    xdotool mousemove --window "$1" "$2" "$3"
    rests "$1" || return 1
    picture "$1" unclicked
    xdotool click 1
    changes "$1" unclicked
}
# The account button sits at the foot of the sidebar.
account_button() {
    geometry "$window" || fail "the main window is gone"
    button_x=120
    button_y=$((wh - 28))
}

start_window_manager
foot() { # <shot> <crop name>: the sidebar's foot of a screenshot, where the window was in it
    read -r x y w h <"$work/where-$1"
    convert "$shots/account-$1.png" -crop "240x60+$x+$((y + h - 60))" +repage "$work/$2.png"
}
# Shoots <shot> once the main window is 1200x760 (sized again if it is not) and its foot came out
# alike in five shots in a row: the face of the account button the later shots are compared with.
foot_at_rest() { # <shot>
    same=0
    last=
    for _ in $(seq 300); do
        geometry "$window" || fail "the main window is gone"
        if [ "$ww" != 1200 ] || [ "$wh" != 760 ]; then
            xdotool windowsize "$window" 1200 760
            same=0
            last=
        else
            shoot "$1"
            foot "$1" rest
            current=$(convert "$work/rest.png" ppm:- | md5sum)
            if [ "$current" = "$last" ]; then
                same=$((same + 1))
                [ "$same" -ge 4 ] && return 0
            else
                same=0
            fi
            last=$current
        fi
        sleep 0.3
    done
    fail "the main window's foot never came to rest at 1200x760"
}
same_foot() { # <shot> <shot>: their sidebar feet differ in at most a few pixels
    foot "$1" a
    foot "$2" b
    pixels=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
    [ "${pixels%%.*}" -lt 50 ] 2>/dev/null
}

for look in light dark; do
    settings "$look"
    start_app
    foot_at_rest "signedout-$look"
    session_stored && fail "a session before signing in ($look)"

    # Signed out, the button leads to the account settings; "Anmelden" there, then the mailed code.
    # A loaded machine may still be drawing a window when a click comes: each step is tried again
    # until the stand-in saw what it should have caused.
    account_button
    settings=
    for attempt in 1 2 3; do
        xdotool mousemove --window "$window" "$button_x" "$button_y"
        rests "$window" || fail "the main window never came to rest ($look)"
        xdotool click 1
        wait_settings 300 && break
        echo "no settings window yet, clicking the account button again ($look)"
    done
    [ -n "$settings" ] || fail "no settings window ($look)"
    code=
    for attempt in 1 2 3; do
        # The sheet's address field has the keyboard focus by itself.
        # A click the window dropped opened nothing: Escape would close the settings.
        click_changes "$settings" 800 101 || { echo "\"Anmelden\" opened nothing, again ($look)"; continue; }
        xdotool type --delay 40 "ada@example.org"
        rests "$settings" || fail "the settings window never came to rest ($look)"
        picture "$settings" typed
        xdotool key Return
        for _ in $(seq 600); do
            code=$(fake mail '{"email": "ada@example.org"}' 2>/dev/null |
                python3 -c 'import json, sys; m = json.load(sys.stdin); print("" if m["used"] else m["code"])' \
                    2>/dev/null || true)
            [ -n "$code" ] && break
            sleep 0.2
        done
        [ -n "$code" ] && break
        echo "no code was requested, again ($look)"
        xdotool key Escape
    done
    [ -n "$code" ] || fail "no code was requested ($look)"
    # The sheet asks for the code once the request came back.
    changes "$settings" typed || fail "the sheet did not move on to the code ($look)"
    for attempt in 1 2 3; do
        # Over what an earlier attempt left in the field.
        xdotool key ctrl+a
        xdotool type --delay 40 "$code"
        rests "$settings" || fail "the settings window never came to rest ($look)"
        picture "$settings" typed
        xdotool key Return
        for _ in $(seq 300); do session_stored && break; sleep 0.2; done
        session_stored && break
        echo "no session yet, typing the code again ($look)"
    done
    session_stored || fail "the sign-in kept no session ($look)"
    # The pane shows the account's rows instead of the sheet.
    changes "$settings" typed || fail "the account pane did not change after signing in ($look)"
    shoot "pane-$look"
    # The device row's rename, then Escape; the transcription and AI panes with the account's rows.
    click_changes "$settings" 756 227 || fail "the device row's name did not open for renaming ($look)"
    shoot "renaming-$look"
    picture "$settings" renaming
    xdotool key Escape
    changes "$settings" renaming || fail "Escape did not end the renaming ($look)"
    [ "$(settings_window)" = "$settings" ] || fail "Escape in the name field closed the settings ($look)"
    xdotool mousemove --window "$settings" 88 236 click 1
    sleep 1.5
    shoot "transcription-$look"
    xdotool mousemove --window "$settings" 52 266 click 1
    sleep 1.5
    shoot "ai-$look"
    # The relay model menu open.
    xdotool mousemove --window "$settings" 680 202 click 1
    sleep 1
    shoot "aimenu-$look"
    xdotool key Escape
    [ -n "$(settings_window)" ] && xdotool windowclose "$settings"
    for _ in $(seq 600); do [ -z "$(settings_window)" ] && break; sleep 0.2; done
    [ -z "$(settings_window)" ] || fail "the settings window stays open ($look)"
    # The signed-in face, which must not look signed out.
    foot_at_rest "signedin-$look"

    # The panel above the button, "Abmelden …", then the confirmation's "Abmelden".
    before=$(logouts)
    account_button
    for attempt in 1 2 3; do
        click_changes "$window" "$button_x" "$button_y" || { echo "no panel, again ($look)"; continue; }
        [ -e "$work/where-panel-$look" ] || shoot "panel-$look"
        click_changes "$window" "$button_x" $((wh - 70)) ||
            { echo "no confirmation, again ($look)"; xdotool key Escape; continue; }
        [ -e "$work/where-confirm-$look" ] || shoot "confirm-$look"
        xdotool mousemove --window "$window" $((ww / 2 + 12)) $((wh / 2 + 34)) click 1
        for _ in $(seq 300); do session_stored || break; sleep 0.2; done
        session_stored || break
        echo "still signed in, again ($look)"
        xdotool key Escape
    done
    session_stored && fail "secret-tool still finds the session ($look)"
    [ "$(logouts)" -gt "$before" ] || fail "the service saw no logout ($look)"
    for _ in $(seq 300); do
        shoot "after-$look"
        same_foot "signedout-$look" "after-$look" && break
        sleep 0.2
    done
    same_foot "signedout-$look" "after-$look" || fail "the button does not read \"Anmelden\" again ($look)"
    same_foot "signedout-$look" "signedin-$look" && fail "the signed-in face looks signed out ($look)"

    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
exit 0
