# Helpers for kinfolio.exe under Wine, on top of tests/e2e/lib.sh (windows, clicks, keys,
# pictures): a Wine prefix of the build folder, drive E: mapped to a folder laid out like an
# iPod, the settings in Wine's registry. Sourced by run-scenario after tests/e2e/lib.sh.

SETTINGS_KEY='HKCU\Software\Quillmere Software\Kinfolio'

# Wine draws frames around the program's windows, and its alerts are not checked for their
# place (see start_with_ipod and wait_alert in tests/e2e/lib.sh).
WINDOW_CHECK=expect_size_centred
ALERTS_CENTRED=

wine_require() {
    local tool
    for tool in wine wineserver wineboot Xvfb xdpyinfo xdotool xwininfo xprop import identify \
        compare convert xclip iconv flock xmodmap; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    if [ ! -f "$KINFOLIO" ]; then
        echo "FAIL: no program at $KINFOLIO (build the kinfolio target first)" >&2
        exit 1
    fi
}

# The prefix, made once for every scenario (about 10 s); its drives other than C: and Z: are
# dropped, so that only what a scenario maps is there.
wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -f "$WINEPREFIX/.kinfolio-ready" ]; then
        rm -rf "$WINEPREFIX"
        log "making the Wine prefix $WINEPREFIX"
        if ! DISPLAY= wineboot --init >"$WORK/wineboot.log" 2>&1 || ! wineserver -w ||
            [ ! -f "$WINEPREFIX/system.reg" ]; then
            sed 's/^/  /' "$WORK/wineboot.log" >&2
            skip "Wine could not make its prefix $WINEPREFIX"
        fi
        touch "$WINEPREFIX/.kinfolio-ready"
    fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    unmap_drives
}

unmap_drives() {
    local link
    for link in "$WINEPREFIX"/dosdevices/?:; do
        case "$link" in */c: | */z:) ;; *) [ -L "$link" ] && rm -f "$link" ;; esac
    done
    return 0
}

wine_setup() {
    WORK=$(mktemp -d /tmp/kinfolio-wine.XXXXXX)
    IPOD="$WORK/ipod"
    CONTACTS="$IPOD/Contacts"
    export HOME="$WORK/home"
    mkdir -p "$HOME" "$ARTIFACTS" "$(dirname "$WINEPREFIX")"
    # No sound device in CI: the alert sounds go to a null device, quietly.
    printf '%s\n' 'pcm.!default { type null }' 'ctl.!default { type hw card 0 }' >"$HOME/.asoundrc"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER
    # One scenario at a time per prefix: its drives, registry and server are shared.
    exec 8>"$WINEPREFIX.lock"
    flock 8
    trap wine_cleanup EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    wine_prefix
    e2e_start_x
    keys_for_letters
    # Every scenario starts as a first run: no settings.
    wine reg delete 'HKCU\Software\Quillmere Software' /f >/dev/null 2>&1 || true
    catch_shell
}

wine_cleanup() {
    local status=$?
    set +e
    e2e_stop_app
    # The prefix's server and every program of the prefix that it still runs.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    unmap_drives
    e2e_finish "$status"
}

# xdotool types a letter the keyboard map lacks by putting it on a spare key for a moment;
# Wine keeps the first letter it saw on that key, so "ü" after "ë" arrives as "ë". The letters
# the scenarios type get keys of their own before the program starts.
keys_for_letters() {
    # Each key: the letter, and with Shift its capital.
    local letters=("odiaeresis Odiaeresis" "udiaeresis Udiaeresis" "ediaeresis Ediaeresis"
        "ssharp ssharp" "adiaeresis Adiaeresis" "eacute Eacute") free
    free=($(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }' | head -n ${#letters[@]}))
    [ ${#free[@]} -eq ${#letters[@]} ] || skip "the X server's keyboard map has no spare keys"
    local i
    for i in "${!letters[@]}"; do
        xmodmap -e "keycode ${free[i]} = ${letters[i]}" ||
            fail "could not put ${letters[i]} on key ${free[i]}"
    done
}

# Wine hands what ShellExecute opens (web and mail addresses) to the programs its browser
# settings name: here one that writes each address it is given into $WORK/shell.log.
catch_shell() {
    SHELL_LOG="$WORK/shell.log"
    local catcher="$WORK/shell-catcher"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$SHELL_LOG" >"$catcher"
    chmod +x "$catcher"
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$catcher" /f >/dev/null 2>&1 &&
        wine reg add 'HKCU\Software\Wine\WineBrowser' /v Mailers /t REG_SZ /d "$catcher" /f >/dev/null 2>&1 ||
        fail "could not set Wine's browser and mailer"
}

# ---- the iPod: a folder mapped as drive E: -------------------------------------------------

# Lays out the iPod folder: iPod_Control, Contacts and the four sample cards (Adam Brown,
# Jane Doe, Lucie Tremblay, Zed Brown), or none with --cards 0.
make_ipod() {
    mkdir -p "$IPOD/iPod_Control" "$CONTACTS"
    [ "${1:-}" = --cards ] && [ "${2:-}" = 0 ] && return 0
    put_card "Adam Brown.vcf" Adam Brown "4 Harbour Street" Lunenburg NS Canada 902-555-0143 "" \
        adam.brown@mail.example www.brown.example "Sails on weekends"
    put_card "Jane Doe.vcf" Jane Doe
    put_card "Lucie Tremblay.vcf" Lucie Tremblay "221 rue Saint-Paul" Montreal QC Canada 514-555-0199
    put_card "Zed Brown.vcf" Zed Brown "" "" "" USA
}

# put_card FILE-NAME FIELD...: a card as Kinfolio writes it, straight into the folder.
put_card() {
    local name=$1
    shift
    card_bytes "$@" >"$CONTACTS/$name"
}

map_ipod() { ln -sfn "$IPOD" "$WINEPREFIX/dosdevices/e:" || fail "could not map E: to $IPOD"; }

# ---- the settings in the registry ----------------------------------------------------------

stored_scheme() {
    wine reg query "$SETTINGS_KEY" /v Scheme 2>/dev/null | tr -d '\r' |
        awk '$1 == "Scheme" && $2 == "REG_SZ" { print $3 }'
}

preset_scheme() {
    wine reg add "$SETTINGS_KEY" /v Scheme /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
        fail "could not store the scheme $1 in the registry"
}

# ---- the program ---------------------------------------------------------------------------

start_app() {
    log "start wine $KINFOLIO $*"
    (cd "$WORK" && exec wine "$KINFOLIO" "$@") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

# Runs the command line and waits for it: output in $WORK/out, errors in $WORK/err, the
# exit code in APP_STATUS.
run_command_line() {
    APP_STATUS=0
    (cd "$WORK" && timeout 60 wine "$KINFOLIO" "$@") >"$WORK/out" 2>"$WORK/err" </dev/null || APP_STATUS=$?
    log "kinfolio.exe $* ended with $APP_STATUS"
}
