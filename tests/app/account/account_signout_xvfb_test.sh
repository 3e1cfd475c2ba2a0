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
shoot() { # <name>
    import -window root "$shots/account-$1.png"
}
settings_window() {
    xdotool search --onlyvisible --name '^Einstellungen' 2>/dev/null | head -1 || true
}
wait_settings() {
    for _ in $(seq 1200); do
        settings=$(settings_window)
        [ -n "$settings" ] && return 0
        sleep 0.1
    done
    fail "no settings window"
}
# The account button sits at the foot of the sidebar.
click_account() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" 120 $((HEIGHT - 28)) click 1
}

start_window_manager
foot() { # <shot> <crop name>: the sidebar's foot of a screenshot
    convert "$shots/account-$1.png" -crop 240x60+40+735 +repage "$work/$2.png"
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
    xdotool windowsize "$window" 1200 760
    sleep 2
    shoot "signedout-$look"
    session_stored && fail "a session before signing in ($look)"

    # Signed out, the button leads to the account settings; "Anmelden" there, then the mailed code.
    # A loaded machine may still be drawing a window when a click comes: each step is tried again
    # until the stand-in saw what it should have caused.
    click_account
    wait_settings
    code=
    for attempt in 1 2 3; do
        sleep 1.5
        xdotool mousemove --window "$settings" 800 101 click 1
        # The sheet's address field has the keyboard focus by itself.
        sleep 1.5
        xdotool type --delay 40 "ada@example.org"
        xdotool key Return
        for _ in $(seq 600); do
            code=$(fake mail '{"email": "ada@example.org"}' 2>/dev/null |
                python3 -c 'import json, sys; m = json.load(sys.stdin); print("" if m["used"] else m["code"])' \
                    2>/dev/null || true)
            [ -n "$code" ] && break
            sleep 0.2
        done
        [ -n "$code" ] && break
        xdotool key Escape
    done
    [ -n "$code" ] || fail "no code was requested ($look)"
    for attempt in 1 2 3; do
        sleep 0.5
        xdotool type --delay 40 "$code"
        xdotool key Return
        for _ in $(seq 300); do session_stored && break; sleep 0.2; done
        session_stored && break
    done
    session_stored || fail "the sign-in kept no session ($look)"
    sleep 1.5
    shoot "pane-$look"
    # The device row's rename, then Escape; the transcription and AI panes with the account's rows.
    xdotool mousemove --window "$settings" 756 227 click 1
    sleep 0.8
    shoot "renaming-$look"
    xdotool key Escape
    sleep 0.5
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
    sleep 0.5
    [ -n "$(settings_window)" ] && xdotool windowclose "$settings"
    sleep 1
    shoot "signedin-$look"

    # The panel above the button, "Abmelden …", then the confirmation's "Abmelden".
    before=$(logouts)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for attempt in 1 2 3; do
        click_account
        sleep 1
        [ "$attempt" = 1 ] && shoot "panel-$look"
        xdotool mousemove --window "$window" 120 $((HEIGHT - 70)) click 1
        sleep 1
        [ "$attempt" = 1 ] && shoot "confirm-$look"
        xdotool mousemove --window "$window" $((WIDTH / 2 + 12)) $((HEIGHT / 2 + 34)) click 1
        for _ in $(seq 300); do session_stored || break; sleep 0.2; done
        session_stored || break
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
