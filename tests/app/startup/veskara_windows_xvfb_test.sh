#!/bin/sh
# The built application's windows as a person meets them, on a private X server and D-Bus session
# with gnome-keyring, with a fresh home at the first run's name step:
#   veskara_windows_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# The name field has the keyboard: typing a name and Return leaves the first run. F1 opens the
# application's help page (a stand-in browser records it); the Help menu lists the help and the
# legal links. The recording notice goes away with Escape and starts nothing. Ctrl+, opens the
# settings centred over the main window, with its panes of the general, account, transcription,
# AI and integrations areas; Escape closes it. Screenshots light and dark: veskara-onboarding-*.png,
# veskara-helpmenu-*.png, veskara-consent-*.png, veskara-settings-<area>-*.png.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon xdotool xwininfo import convert compare
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
trap cleanup EXIT

private_home
mkdir -p "$work/bin"
# No sound server: nothing here records.
export PULSE_SERVER="unix:$work/no-pulse"

# The desktop's browser: a stand-in that notes each address it is handed.
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
echo "\$*" >>"$work/opened"
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" consent "$library" || fail "the library could not be made"

start_appearing() { # <appearance>
    printf '[General]\nappearance=%s\n' "$1" >"$XDG_CONFIG_HOME/kelto/veskara.conf"
    chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"
    start_app
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
    settle
}
stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
find_window() { # <title>: the visible window with that title, waited for
    for _ in $(seq 600); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.2
    done
    return 1
}
corner() { xwininfo -id "$1" | sed -n "s/.*Absolute upper-left $2: *//p"; }
size() { xwininfo -id "$1" | sed -n "s/.*$2: *//p" | head -1; }
# The number of pixels that differ between two screenshots within a region.
differing() { # <a.png> <b.png> <geometry>
    compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true
}

settings_tour() { # <appearance>: the settings window from the menu's shortcut, pane by pane
    xdotool key ctrl+comma
    settings=$(find_window Einstellungen) || fail "no settings window ($1)"
    # Centred over the main window, once the window manager has placed it.
    centred() {
        main_x=$(corner "$window" X) main_y=$(corner "$window" Y)
        set_x=$(corner "$settings" X) set_y=$(corner "$settings" Y)
        dx=$(( (set_x + $(size "$settings" Width) / 2) - (main_x + $(size "$window" Width) / 2) ))
        dy=$(( (set_y + $(size "$settings" Height) / 2) - (main_y + $(size "$window" Height) / 2) ))
        [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
    }
    wait_until centred || fail "the settings window is not centred over the main window: off by $dx, $dy ($1)"
    import -window "$settings" "$shots/veskara-settings-general-$1.png" || fail "no settings screenshot"
    # The sidebar's rows: Konto, then (after the general group) Transkription and KI.
    for area in account:95 transcription:231 ai:259 integrations:410; do
        xdotool mousemove --window "$settings" 80 "${area#*:}" click 1
        sleep 0.8
        import -window "$settings" "$shots/veskara-settings-${area%%:*}-$1.png" || fail "no settings screenshot"
    done
    # Escape closes the window.
    xdotool key Escape
    for _ in $(seq 600); do viewable "$settings" || break; sleep 0.2; done
    viewable "$settings" && fail "Escape did not close the settings window ($1)"
    return 0
}

# First run, name step: the field has the keyboard.
start_appearing light
import -window "$window" "$shots/veskara-onboarding-light.png" || fail "no screenshot"
xdotool type --delay 60 "Ada"
xdotool key Return
for _ in $(seq 600); do [ "$("$library_tool" self "$library")" = "Ada" ] && break; sleep 0.2; done
[ "$("$library_tool" self "$library")" = "Ada" ] || fail "typing into the first run's name field reached nothing"
settle

# F1 opens the application's help page in the browser.
xdotool key F1
for _ in $(seq 600); do [ -s "$work/opened" ] && break; sleep 0.2; done
grep -q '^https://kelto.app/[a-z][a-z]/veskara/$' "$work/opened" 2>/dev/null ||
    fail "F1 did not open the help page: $(cat "$work/opened" 2>/dev/null)"

# The Help menu (third, after "Datei" and "Bearbeiten"): the help item, then the legal links.
click_settled 167 14 "the Help menu"
import -window "$window" "$shots/veskara-helpmenu-light.png" || fail "no screenshot"
key_settled Escape "Escape in the Help menu"

# The recording notice: the window's record button asks first; Escape cancels and starts nothing.
import -window "$window" "$work/idle.png"
xdotool mousemove --window "$window" 570 698 click 1
noticed() {
    import -window "$window" "$shots/veskara-consent-light.png"
    [ "$(differing "$work/idle.png" "$shots/veskara-consent-light.png" 420x200+500+280)" -gt 100 ]
}
wait_until noticed || fail "the recording notice did not appear"
settle
import -window "$window" "$shots/veskara-consent-light.png"
xdotool key Escape
closed() {
    import -window "$window" "$work/after.png"
    [ "$(differing "$work/idle.png" "$work/after.png" 420x200+500+280)" -lt 50 ]
}
wait_until closed || fail "Escape did not close the recording notice"
[ -z "$("$library_tool" show "$library")" ] || fail "cancelling the notice started a recording"

# The local AI applications as the integrations pane finds them: Perplexity on the path, a Codex
# entry for another copy of the program.
printf '#!/bin/sh\n' >"$work/bin/perplexity"
chmod +x "$work/bin/perplexity"
mkdir -p "$HOME/.codex"
printf '[mcp_servers.veskara]\ncommand = "/opt/old/veskara-mcp"\n' >"$HOME/.codex/config.toml"
settings_tour light
stop_app
# Then Claude's file with comments and the Codex entry of this very program.
mkdir -p "$XDG_CONFIG_HOME/Claude"
printf '{\n  // mine\n}\n' >"$XDG_CONFIG_HOME/Claude/claude_desktop_config.json"
printf '[mcp_servers.veskara]\ncommand = "%s/veskara-mcp"\n' "$(dirname "$veskara")" >"$HOME/.codex/config.toml"

# Dark.
start_appearing dark
click_settled 167 14 "the Help menu"
import -window "$window" "$shots/veskara-helpmenu-dark.png" || fail "no screenshot"
key_settled Escape "Escape in the Help menu"
click_settled 570 698 "the record button"
import -window "$window" "$shots/veskara-consent-dark.png"
xdotool key Escape
settings_tour dark
stop_app

echo "ok: name field focused, F1 and the Help menu, Escape on the notice and the settings window, settings centred; screenshots in $shots"
