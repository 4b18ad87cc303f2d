# Helpers for the end-to-end scenarios: the real Kinfolio binary on a private X server
# (Xvfb, no window manager) and a FAT32 iPod image mounted by fusefat at /media/IPOD, in a
# mount namespace of its own. Sourced by run-scenario.
#
# Nothing here sleeps and guesses: every wait polls for a condition (a window, a file, an
# exit) and fails with a message when it does not come within its time.

E2E_SKIP=77
E2E_TIMEOUT=${E2E_TIMEOUT:-20} # seconds for any one condition

# Where the controls are: the rectangles of tests/layout/windows.layout, the reference the
# windows' layout is checked against (layout_dump), relative to the window's client area. Each
# window is centred on the 1024x768 screen.
LAYOUT_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../layout" && pwd)/windows.layout"

# layout_rect WINDOW CONTROL: "X Y WIDTH HEIGHT" of the control in the window's layout.
layout_rect() {
    awk -v window="$1" -v control="$2" '
        /^[^ ]/ { inside = ($1 == window); next }
        inside && $1 == control {
            split($2, at, ","); split($3, size, "x")
            print at[1], at[2], size[1], size[2]; found = 1; exit
        }
        END { exit !found }' "$LAYOUT_FILE" ||
        { echo "FAIL: $LAYOUT_FILE has no control $2 in $1" >&2; exit 1; }
}

# layout_point WINDOW CONTROL [FROM-LEFT]: "X Y", the centre of the control, or FROM-LEFT
# pixels in from its left edge at half its height (a link at the start of its label).
layout_point() {
    local r
    r=($(layout_rect "$1" "$2")) || exit 1
    if [ $# -ge 3 ]; then
        echo "$((r[0] + $3)) $((r[1] + r[3] / 2))"
    else
        echo "$((r[0] + r[2] / 2)) $((r[1] + r[3] / 2))"
    fi
}

# The middle of the main window's list entry N (1 for the first): its rows are 13 pixels
# high (Tahoma 8 pt), the first starting at the list's top.
list_row() {
    local r
    r=($(layout_rect MainWindow ListBox1)) || exit 1
    echo "$((r[0] + r[2] / 2)) $((r[1] + 6 + 13 * ($1 - 1)))"
}

declare -A MAIN=(
    [header]="$(layout_point MainWindow Header)"
    [add]="$(layout_point MainWindow Button2)" [view]="$(layout_point MainWindow Button5)"
    [exit]="$(layout_point MainWindow Button1)" [export]="$(layout_point MainWindow Button4)"
    [remove]="$(layout_point MainWindow Button3)" [combo]="$(layout_point MainWindow ComboBox1)"
    [list1]="$(list_row 1)" [list2]="$(list_row 2)" [list3]="$(list_row 3)"
    [list4]="$(list_row 4)" [list5]="$(list_row 5)"
)
declare -A ADD=(
    [first]="$(layout_point AddContactWindow Edit1)" [last]="$(layout_point AddContactWindow Edit7)"
    [address]="$(layout_point AddContactWindow Edit5)"
    [city]="$(layout_point AddContactWindow Edit8)" [province]="$(layout_point AddContactWindow Edit9)"
    [country]="$(layout_point AddContactWindow Edit10)"
    [phone]="$(layout_point AddContactWindow Edit3)" [fax]="$(layout_point AddContactWindow Edit4)"
    [note]="$(layout_point AddContactWindow Memo1)"
    [email]="$(layout_point AddContactWindow Edit2)" [website]="$(layout_point AddContactWindow Edit6)"
    [add]="$(layout_point AddContactWindow Button3)" [cancel]="$(layout_point AddContactWindow Button4)"
)
declare -A VIEW=([close]="$(layout_point ViewContactWindow Button4)")
declare -A NOIPOD=([ok]="$(layout_point NoIpodWindow Button1)" [exit]="$(layout_point NoIpodWindow Button3)")
declare -A ABOUT=([close]="$(layout_point AboutWindow Button1)")
declare -A SYNC=([summary]="$(layout_point SyncWindow SummaryText)")
# Checked once: a control missing from the layout leaves an empty point.
for point in "${MAIN[@]}" "${ADD[@]}" "${VIEW[@]}" "${NOIPOD[@]}" "${ABOUT[@]}" "${SYNC[@]}"; do
    [[ "$point" =~ ^[0-9]+\ [0-9]+$ ]] || { echo "FAIL: a control is missing from $LAYOUT_FILE" >&2; exit 1; }
done
unset point

log() { echo "[$(date +%H:%M:%S)] $*"; }

fail() {
    echo "FAIL: $*" >&2
    e2e_snapshot "failure"
    exit 1
}

skip() {
    echo "SKIPPED: $*"
    exit "$E2E_SKIP"
}

# ---- set-up -------------------------------------------------------------------------------

# Checks that everything the scenario needs is there; a machine that can't mount or run an X
# server skips the scenario instead of passing it.
e2e_require() {
    local tool
    for tool in Xvfb xdotool xwininfo xprop import identify compare fusefat fusermount mkfs.vfat mcopy mtype \
        mdir unshare xclip iconv; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    if [ ! -x "$KINFOLIO" ]; then
        echo "FAIL: no program at $KINFOLIO (build the kinfolio target first)" >&2
        exit 1
    fi
    [ "$(id -u)" -eq 0 ] || skip "mounting the iPod image in a private mount namespace needs root"
    [ -e /dev/fuse ] || skip "no /dev/fuse: FUSE volumes can't be mounted here"
}

# Re-runs this script in a private mount namespace with a tmpfs on /media.
e2e_enter_namespace() {
    if [ "${E2E_IN_NAMESPACE:-}" != 1 ]; then
        unshare -m --propagation private true 2>/dev/null ||
            skip "no private mount namespace (unshare -m failed)"
        E2E_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
    fi
    mount -t tmpfs -o size=1M,mode=0755 e2e-media /media || skip "can't mount a tmpfs on /media"
}

# An isolated home and settings folder, a work folder, and the X server.
e2e_setup() {
    WORK=$(mktemp -d /tmp/kinfolio-e2e.XXXXXX)
    IMAGE="$WORK/ipod.img"
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
    # No sound device in CI: let the alert sound go to a null device, quietly.
    printf '%s\n' 'pcm.!default { type null }' 'ctl.!default { type hw card 0 }' >"$HOME/.asoundrc"
    SETTINGS="$XDG_CONFIG_HOME/Quillmere Software/Kinfolio.conf"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    mkdir -p "$ARTIFACTS"
    trap e2e_cleanup EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    e2e_start_x
}

e2e_start_x() {
    local display_file="$WORK/display" tries=0
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" \
        >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    until [ -s "$display_file" ]; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $((tries += 1)) -gt $((E2E_TIMEOUT * 20)) ]; then
            cat "$WORK/xvfb.log" >&2
            skip "Xvfb did not start"
        fi
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$display_file")"
    xdpyinfo >/dev/null 2>&1 || skip "the X server $DISPLAY does not answer"
    log "X server $DISPLAY"
}

e2e_cleanup() {
    local status=$?
    set +e
    e2e_stop_app
    stop_udisks_standin
    if mountpoint -q /media/IPOD 2>/dev/null; then
        if ! "$TOOLS/ipod-image" umount /media/IPOD; then
            # Leave no fusefat behind, whatever holds the volume.
            local fuse_pid
            fuse_pid=$(ipod_fusefat_pid)
            fusermount -uz /media/IPOD
            [ -z "$fuse_pid" ] || kill "$fuse_pid"
        fi
    fi
    e2e_finish "$status"
}

# Ends the program of a scenario if it still runs.
e2e_stop_app() {
    if [ -n "${APP_PID:-}" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
}

# The end of every scenario, once what it mounted or mapped is gone: the X server stops, the
# program's output is shown when the scenario failed, the work folder goes unless kept for a
# look at a failure; exits with the scenario's status.
e2e_finish() { # status
    local status=$1
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    if [ -s "${WORK:-/nonexistent}/app.log" ] && [ $status -ne 0 ]; then
        echo "--- program output ---" >&2
        cat "$WORK/app.log" >&2
    fi
    if [ $status -eq 0 ] || [ $status -eq "$E2E_SKIP" ]; then
        rm -rf "${WORK:-/nonexistent}"
    elif [ -n "${WORK:-}" ]; then
        echo "work folder kept for a look: $WORK" >&2
    fi
    exit "$status"
}

expect_same_bytes() { # expected-file actual-file what
    cmp -s "$1" "$2" || {
        echo "expected:" >&2
        od -c "$1" | head -n 20 >&2
        echo "found:" >&2
        od -c "$2" 2>&1 | head -n 20 >&2
        fail "$3"
    }
}

# Ends the program with E&xit and checks that it returns 0.
exit_main() {
    click "$MAINW" "${MAIN[exit]}"
    wait_app_exit
    [ "$APP_STATUS" -eq 0 ] || fail "E&xit ended the program with exit code $APP_STATUS, not 0"
}

# ---- the iPod -----------------------------------------------------------------------------

make_image() { "$TOOLS/ipod-image" make "$IMAGE" "$@" >/dev/null || fail "could not make $IMAGE"; }

mount_ipod() {
    mkdir -p /media/IPOD
    if ! "$TOOLS/ipod-image" mount "$IMAGE" /media/IPOD; then
        # The first mount tells whether FUSE works here at all.
        [ -n "${MOUNTED_BEFORE:-}" ] || skip "fusefat can't mount the image here"
        fail "could not mount $IMAGE"
    fi
    MOUNTED_BEFORE=1
    CONTACTS=/media/IPOD/Contacts
}

# The fusefat process of this namespace that serves /media/IPOD.
ipod_fusefat_pid() {
    local pid ns
    ns=$(readlink /proc/self/ns/mnt)
    for pid in $(pgrep -x fusefat); do
        [ "$(readlink "/proc/$pid/ns/mnt" 2>/dev/null)" = "$ns" ] || continue
        tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF /media/IPOD || continue
        echo "$pid"
        return 0
    done
    return 1
}

umount_ipod() { "$TOOLS/ipod-image" umount /media/IPOD || fail "could not unmount /media/IPOD"; }

# The iPod pulled out: its volume leaves the mount table at once, detached lazily as udisks2
# does for a drive that is gone, while folders the program still stands in keep it alive.
unplug_ipod() {
    UNPLUGGED_FUSEFAT=$(ipod_fusefat_pid) || fail "no fusefat process serves /media/IPOD"
    fusermount -uz /media/IPOD || fail "could not detach /media/IPOD"
}

# Waits until nothing uses the unplugged volume any more and its fusefat has ended, so the
# image holds every write.
wait_unplugged_gone() {
    local tries=0
    while kill -0 "$UNPLUGGED_FUSEFAT" 2>/dev/null; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] ||
            fail "the unplugged volume is still in use (its fusefat runs on)"
        sleep 0.05
    done
}

# A udisks2 stand-in on a private system bus (tests/devices/udisks-standin, flags as it takes
# them) for the program started next; its Unmount really unmounts /media/IPOD.
start_udisks_standin() {
    /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || skip "python3-dbusmock is not installed"
    rm -f "$WORK/udisks-ready"
    "$HERE/../devices/udisks-standin" "$WORK/udisks-ready" /media/IPOD "$@" \
        >"$WORK/udisks-calls" 2>"$WORK/udisks.log" &
    UDISKS_PID=$!
    local tries=0
    until [ -e "$WORK/udisks-ready" ]; do
        kill -0 "$UDISKS_PID" 2>/dev/null || { cat "$WORK/udisks.log" >&2; fail "the udisks2 stand-in did not start"; }
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] || fail "the udisks2 stand-in did not answer"
        sleep 0.1
    done
    export "$(cat "$WORK/udisks-ready")"
}

# Ends the stand-in; UDISKS_CALLS: the methods called on it ("Filesystem.Unmount ...").
stop_udisks_standin() {
    UDISKS_CALLS=""
    [ -n "${UDISKS_PID:-}" ] || return 0
    kill "$UDISKS_PID" 2>/dev/null
    wait "$UDISKS_PID" 2>/dev/null
    UDISKS_PID=""
    UDISKS_CALLS=$(tr '\n' ' ' <"$WORK/udisks-calls" | sed 's/ $//')
}

# Names of the cards in the image's Contacts folder (image not mounted), one a line.
# Right-clicks the main window's list and chooses the context menu's item-number-th entry
# (1 for the first) with the keyboard.
choose_from_list_menu() { # item-number
    click "$MAINW" "${MAIN[list1]}"
    xdotool click 3 || fail "could not right-click the list"
    EXCEPT="$MAINW" wait_new_window
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
}

image_cards() {
    MTOOLS_SKIP_CHECK=1 mdir -i "$IMAGE" -b ::/Contacts 2>/dev/null | sed 's|^::/Contacts/||' | sort
}

# Bytes of one card in the image (image not mounted).
image_card() { MTOOLS_SKIP_CHECK=1 mtype -i "$IMAGE" "::/Contacts/$1"; }

# The card Kinfolio writes; arguments as the fields of the Add Contact window:
# first last [address city province country phone fax email website note]
card_bytes() {
    local f=("$@")
    while [ ${#f[@]} -lt 11 ]; do f+=(""); done
    printf '%s\r\n' "begin:vcard" "version:3.0" "n:${f[1]};${f[0]}" "fn:${f[1]} ${f[0]}" \
        "note:${f[10]}" "tel;home:${f[6]}" "tel;fax:${f[7]}" \
        "adr;home:;;${f[2]};${f[3]};${f[4]};;${f[5]}" "url;home:${f[9]}" \
        "email;pref;internet:${f[8]}" "end:vcard"
}

# Puts a card into the image (image not mounted): put_card FILE-NAME FIELD...
put_card() {
    local name=$1
    shift
    card_bytes "$@" >"$WORK/put.vcf"
    MTOOLS_SKIP_CHECK=1 mcopy -o -i "$IMAGE" "$WORK/put.vcf" "::/Contacts/$name" ||
        fail "could not put $name into the image"
}

# Stored scheme setting ("" when the settings file or the value is missing).
stored_scheme() {
    [ -f "$SETTINGS" ] || return 0
    sed -n 's/^Scheme=//p' "$SETTINGS" | tr -d '\r' | tail -n1
}

# A settings file as Kinfolio keeps it, holding this scheme.
preset_scheme() {
    mkdir -p "$(dirname "$SETTINGS")"
    printf '[General]\nScheme=%s\n' "$1" >"$SETTINGS"
}

# ---- the program --------------------------------------------------------------------------

start_app() {
    log "start $KINFOLIO"
    (cd "$WORK" && exec "$KINFOLIO") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

# Waits for the program to end and puts its exit code in APP_STATUS.
wait_app_exit() {
    local tries=0
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || fail "the program did not end"
        sleep 0.05
    done
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    APP_PID=""
    log "program ended with exit code $APP_STATUS"
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }

# ---- windows ------------------------------------------------------------------------------

regex_quote() { sed 's/[][\.^$*+?(){}|]/\\&/g' <<<"$1"; }

# Visible top-level windows titled exactly TITLE (and, if given, of size WxH), one id a line.
windows_titled() {
    local title=$1 size=${2:-} wid
    for wid in $(xdotool search --onlyvisible --name "^$(regex_quote "$title")\$" 2>/dev/null); do
        if [ -n "$size" ]; then
            eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null)" || continue
            [ "${WIDTH}x${HEIGHT}" = "$size" ] || continue
        fi
        echo "$wid"
    done
}

# Waits for a visible window titled TITLE [of size WxH] other than the windows listed in
# EXCEPT (ids separated by blanks); sets WID to its id.
wait_window() {
    local title=$1 size=${2:-} tries=0 wid
    WID=""
    while :; do
        for wid in $(windows_titled "$title" "$size"); do
            [[ " ${EXCEPT:-} " == *" $wid "* ]] && continue
            WID=$wid
        done
        [ -n "$WID" ] && return 0
        app_running || fail "the program ended while waiting for the window '$title' $size"
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] ||
            fail "no window '$title' $size within ${E2E_TIMEOUT}s"
        sleep 0.1
    done
}

# Waits for a visible window of the program other than those listed in EXCEPT, whatever
# its title; sets WID.
wait_new_window() {
    local tries=0 wid
    WID=""
    while :; do
        for wid in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
            [[ " ${EXCEPT:-} " == *" $wid "* ]] && continue
            WID=$wid
        done
        [ -n "$WID" ] && return 0
        app_running || fail "the program ended while waiting for a new window"
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] || fail "no new window within ${E2E_TIMEOUT}s"
        sleep 0.1
    done
}

# Waits until the window is no longer shown.
wait_gone() {
    local wid=$1 what=${2:-window} tries=0
    while xwininfo -id "$wid" 2>/dev/null | grep -q 'IsViewable'; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || fail "the $what is still shown"
        sleep 0.05
    done
}

# True when no visible window titled TITLE [of size] exists.
no_window() { [ -z "$(windows_titled "$@")" ]; }

# Window's position on the screen and size: sets WX, WY, WW, WH.
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

# Checks that the window asks for no frame or title bar (Motif hints: decorations flag set,
# no decorations).
expect_frameless() {
    local hints
    hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')
    IFS=', ' read -r -a hints <<<"$hints"
    [ ${#hints[@]} -ge 3 ] && (((hints[0] & 2) != 0)) && ((hints[2] == 0)) ||
        fail "$2 has a frame or title bar (_MOTIF_WM_HINTS: ${hints[*]:-none})"
}

# Checks that the window sits in the middle of the 1024x768 screen (to the pixel, either
# rounding); sets WX, WY, WW, WH.
expect_desktop_centred() { # wid what
    window_geometry "$1"
    local cx=$(((1024 - WW) / 2)) cy=$(((768 - WH) / 2))
    ((WX >= cx - 1 && WX <= cx + 1 && WY >= cy - 1 && WY <= cy + 1)) ||
        fail "$2 sits at $WX,$WY, not centred ($cx,$cy)"
}

# Checks the window's size and that it sits in the middle of the screen.
expect_size_centred() { # wid size what
    expect_desktop_centred "$1" "$3"
    [ "${WW}x${WH}" = "$2" ] || fail "$3 is ${WW}x${WH}, not $2"
}

# Checks that the window is WxH, centred and frameless: the program's own windows on Linux.
expect_centred() { # wid size what
    expect_size_centred "$@"
    expect_frameless "$1" "$3"
}

# click WID "X Y" [count]: clicks at a point of the window's client area.
click() {
    local wid=$1 count=${3:-1} ax ay
    set -- $2
    window_geometry "$wid"
    ax=$((WX + $1)) ay=$((WY + $2))
    # mousemove --sync waits for the pointer to move, and waits long when it is already there.
    eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=' | sed 's/^/local POINTER_/')"
    if [ "$POINTER_X,$POINTER_Y" != "$ax,$ay" ]; then
        xdotool mousemove --sync "$ax" "$ay" || fail "could not move the pointer to $ax,$ay"
    fi
    xdotool click --repeat "$count" --delay 120 1 || fail "could not click at $1,$2 of window $wid"
}

# keys WID KEY...: gives the window the keyboard focus, then sends the keys.
keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" key --delay 60 "$@" || fail "could not send $* to window $wid"
}

# type_into WID "X Y" TEXT: clicks an entry field and types TEXT.
type_into() {
    local tries=0
    click "$1" "$2"
    xdotool windowfocus --sync "$1" type --delay 20 -- "$3" || fail "could not type into window $1"
    [ -n "$(printf %s "$3" | LC_ALL=C tr -d '\000-\177')" ] || return 0
    # Letters outside ASCII go through a keymap change each; xdotool puts the keymap back as
    # soon as it has sent the key, and a busy window that reads the key after that gets no
    # letter. The field is read back and typed again, all of it selected, until it holds the
    # text.
    local got
    while :; do
        # A field that can't be read fails the scenario here, not only its subshell.
        got=$(field_text "$1" "$2") || exit 1
        [ "$got" = "$3" ] && break
        [ $((tries += 1)) -le 3 ] || fail "the field at $2 holds \"$got\", not \"$3\", after 3 tries"
        keys "$1" ctrl+a
        xdotool windowfocus --sync "$1" type --delay 50 -- "$3" || fail "could not type into window $1"
    done
}

# field_text WID "X Y": the text of an entry field or note of the window, as the clipboard
# gives it after Ctrl+A Ctrl+C (UTF-8).
field_text() {
    local wid=$1 tries=0 text
    while :; do
        # Each second a fresh marker, then the copy again: a click or a key that a busy window
        # lost (seen under Wine) is not taken for an empty field. Wine's clipboard manager at
        # times takes our marker in twice and then misses every copy of the program's until the
        # clipboard changes on the X side again; the new marker is that change.
        if [ $((tries % 20)) -eq 0 ]; then
            mark_clipboard
            click "$wid" "$2"
            keys "$wid" ctrl+a ctrl+c
        fi
        text=$(xclip -o -selection clipboard 2>/dev/null)
        [ "$text" != "-unset-" ] && break
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || fail "nothing was copied from the field at $2"
        sleep 0.05
    done
    unmark_clipboard
    printf '%s' "$text"
}

# Puts "-unset-" on the clipboard, served by an xclip of ours (CLIPBOARD_PID) until another
# client takes the clipboard, and waits until it is there. Wine's clipboard manager at times
# takes the clipboard back at once with what it held before, which ends our xclip: a new one
# is started until the marker holds.
mark_clipboard() {
    local tries=0
    unmark_clipboard
    while :; do
        if [ -z "${CLIPBOARD_PID:-}" ] || ! kill -0 "$CLIPBOARD_PID" 2>/dev/null; then
            unmark_clipboard
            printf '%s' "-unset-" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
            CLIPBOARD_PID=$!
        fi
        [ "$(xclip -o -selection clipboard 2>/dev/null)" = "-unset-" ] && return 0
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || fail "the clipboard can't be set"
        sleep 0.05
    done
}

unmark_clipboard() {
    [ -n "${CLIPBOARD_PID:-}" ] || return 0
    kill "$CLIPBOARD_PID" 2>/dev/null || true
    wait "$CLIPBOARD_PID" 2>/dev/null || true
    CLIPBOARD_PID=""
}

# Waits until a file exists (or, with "gone", until it no longer exists).
wait_file() {
    local path=$1 want=${2:-there} tries=0
    while :; do
        if [ "$want" = gone ]; then [ ! -e "$path" ] && return 0; else [ -e "$path" ] && return 0; fi
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || fail "$path is not $want after ${E2E_TIMEOUT}s"
        sleep 0.05
    done
}

# ---- pictures -----------------------------------------------------------------------------

# Saves a picture of the whole screen as ARTIFACTS/NAME.png once it has settled (two
# pictures in a row alike, and painted).
screenshot() {
    local out="$ARTIFACTS/$1.png" tmp="$WORK/screen.png" previous="" current i
    for ((i = 0; i < 30; i++)); do
        import -window root "$tmp" 2>/dev/null || break
        current=$(md5sum <"$tmp")
        [ "$current" = "$previous" ] && [ "$(identify -format %k "$tmp")" -gt 1 ] && break
        previous=$current
        sleep 0.1
    done
    mv -f "$tmp" "$out" && log "screenshot $out"
}

# Saves a picture of one window once it has settled.
capture_window() { # wid file
    local previous="" current i
    for ((i = 0; i < 30; i++)); do
        import -window "$1" "$2" 2>/dev/null || fail "could not take a picture of window $1"
        current=$(md5sum <"$2")
        # Settled: like the one before, and painted (not one flat colour).
        [ "$current" = "$previous" ] && [ "$(identify -format %k "$2")" -gt 1 ] && return 0
        previous=$current
        sleep 0.1
    done
}

# Number of pixels in which two pictures differ.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

e2e_snapshot() {
    [ -n "${DISPLAY:-}" ] && [ -n "${ARTIFACTS:-}" ] &&
        import -window root "$ARTIFACTS/${SCENARIO}-$1.png" 2>/dev/null || true
}

# ---- shared by the Linux and the Wine scenarios -----------------------------------------------

# How the program's own windows are checked when they open: on Linux they are frameless too;
# tests/wine/lib.sh sets expect_size_centred (Wine gives them frames). Alerts are checked for
# their place on Linux only (ALERTS_CENTRED).
WINDOW_CHECK=expect_centred
ALERTS_CENTRED=1

# Opens the Sync window from the list's menu, types into it the address book and, when
# given, the user name and password, runs Check and waits until its plan says "To add: N";
# sets SYNCW.
open_sync_and_check() { # source added [user password]
    choose_from_list_menu 3
    EXCEPT="" wait_window "Kinfolio - Sync with Address Book"
    SYNCW=$WID
    xdotool windowfocus --sync "$SYNCW" type --delay 10 -- "$1"
    if [ $# -ge 4 ]; then
        keys "$SYNCW" alt+u
        xdotool windowfocus --sync "$SYNCW" type --delay 10 -- "$3"
        keys "$SYNCW" alt+p
        xdotool windowfocus --sync "$SYNCW" type --delay 10 -- "$4"
    fi
    keys "$SYNCW" alt+h
    # Sync is enabled once the check shows what will change; keys sent before are dropped.
    local tries=0
    until field_text "$SYNCW" "${SYNC[summary]}" | grep -q "^To add: $2\$"; do
        [ $((tries += 1)) -le 20 ] || fail "the check shows no plan"
    done
}

# Starts the program on the iPod (mounted, or mapped as E: under Wine) and waits for the main
# window; sets MAINW.
start_with_ipod() {
    start_app
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    MAINW=$WID
    "$WINDOW_CHECK" "$MAINW" "$MAIN_SIZE" "the main window"
}

# Waits for a question or message titled CAPTION other than the windows known; sets ALERTW.
wait_alert() {
    EXCEPT="${MAINW:-} ${ADDW:-}" wait_window "$1"
    ALERTW=$WID
    [ -z "$ALERTS_CENTRED" ] || expect_desktop_centred "$ALERTW" "the alert '$1'"
}

# Checks that the image holds COUNT cards.
expect_card_count() { # count what
    local count
    count=$(image_cards | wc -l)
    [ "$count" -eq "$1" ] || fail "$2: the image holds $count cards, not $1: $(image_cards | tr '\n' ,)"
}

# Ends the program with E&xit and unmounts the iPod.
exit_and_unmount() {
    exit_main
    umount_ipod
}

# Moves the main window's scheme combo box to its next entry (NAME) and waits until the body
# picture differs from WORK/before.png, which the caller captured before.
choose_next_scheme() { # name
    click "$MAINW" "${MAIN[combo]}"
    keys "$MAINW" Down Return
    local tries=0
    while :; do
        capture_window "$MAINW" "$WORK/after.png"
        # A strip of the body picture beside the screen, away from any control's focus.
        convert "$WORK/before.png" -crop 20x120+30+200 +repage "$WORK/before-body.png"
        convert "$WORK/after.png" -crop 20x120+30+200 +repage "$WORK/after-body.png"
        [ "$(pixels_differing "$WORK/before-body.png" "$WORK/after-body.png")" != 0 ] && break
        [ $((tries += 1)) -le 50 ] || fail "choosing $1 in the combo box changed nothing in the main window"
        sleep 0.1
    done
}
