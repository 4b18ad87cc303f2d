# The scenarios of kinfolio.exe under Wine: each is run by run-scenario in a fresh X server
# and work folder, with the prefix's settings removed and its drives other than C: and Z:
# unmapped. Drive E: is the folder $IPOD when a scenario maps it; the sample iPod holds Adam
# Brown, Jane Doe, Lucie Tremblay and Zed Brown, listed in that order. The windows are the
# sizes the Linux scenarios check (tests/e2e/scenarios.sh).

MAIN_SIZE=257x497
ADD_SIZE=504x280
VIEW_SIZE=504x280
NOIPOD_SIZE=313x211
ABOUT_SIZE=361x321
# The links of the About window, inside their words at the start of their labels.
declare -A ABOUT_LINK=([web]="$(layout_point AboutWindow Label2 14)"
    [mail]="$(layout_point AboutWindow Label6 14)")

# Keeps a picture of the window as ARTIFACTS/wine-NAME.png, for the comparison with Linux.
keep_picture() { # wid name
    capture_window "$1" "$ARTIFACTS/wine-$2.png"
    log "picture $ARTIFACTS/wine-$2.png"
}

# The first name the View Contact window shows for the list's entry.
viewed_first_name() { # list-entry
    click "$MAINW" "${MAIN[$1]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local view=$WID
    VIEWED=$(field_text "$view" "${ADD[first]}")
    click "$view" "${VIEW[close]}"
    wait_gone "$view" "View Contact window"
}

# Types a path into the file dialog that has the keyboard and accepts it.
answer_file_dialog() { # wid windows-path
    xdotool windowfocus --sync "$1" key ctrl+a type --delay 10 -- "$2"
    keys "$1" Return
}

# The Windows name of a file of the work folder, through drive Z: (the root).
windows_path() { printf 'Z:%s' "$1"; }

# ---- the main window ----------------------------------------------------------------------

# The list in order; Add with letters outside ASCII writes the writer's bytes in Windows-1252
# to E:\Contacts; View shows them; Remove asks, then removes; Export copies a card byte for
# byte to the file typed into the save dialog.
scenario_main_window() {
    make_ipod
    map_ipod
    start_with_ipod
    keep_picture "$MAINW" main

    local entry expected=(Adam Jane Lucie Zed)
    for entry in 1 2 3 4; do
        viewed_first_name "list$entry"
        [ "$VIEWED" = "${expected[entry - 1]}" ] ||
            fail "entry $entry of the list is '$VIEWED', not ${expected[entry - 1]}"
    done

    click "$MAINW" "${MAIN[add]}"
    EXCEPT="" wait_window "Kinfolio - Add Contact" "$ADD_SIZE"
    ADDW=$WID
    expect_size_centred "$ADDW" "$ADD_SIZE" "the Add Contact window"
    keep_picture "$ADDW" add
    type_into "$ADDW" "${ADD[first]}" "Zoë"
    type_into "$ADDW" "${ADD[last]}" "Müller"
    type_into "$ADDW" "${ADD[city]}" "Köln"
    type_into "$ADDW" "${ADD[note]}" "Grüße"
    click "$ADDW" "${ADD[add]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    # Wine keeps the file's Windows name in UTF-8 on this side.
    local card="$CONTACTS/Zoë Müller.vcf"
    wait_file "$card"
    card_bytes "Zoë" "Müller" "" "Köln" "" "" "" "" "" "" "Grüße" |
        iconv -f UTF-8 -t WINDOWS-1252 >"$WORK/expected.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$card" "the card of Zoë Müller on E:"

    viewed_first_name list5
    [ "$VIEWED" = "Zoë" ] || fail "the View Contact window shows the first name as '$VIEWED', not Zoë"
    click "$MAINW" "${MAIN[list5]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local view=$WID
    expect_size_centred "$view" "$VIEW_SIZE" "the View Contact window"
    keep_picture "$view" view
    [ "$(field_text "$view" "${ADD[city]}")" = "Köln" ] || fail "the View Contact window shows another city than Köln"
    click "$view" "${VIEW[close]}"
    wait_gone "$view" "View Contact window"

    click "$MAINW" "${MAIN[list5]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keep_picture "$ALERTW" remove-question
    keys "$ALERTW" Escape
    wait_gone "$ALERTW" "removal question"
    [ -f "$card" ] || fail "No to the removal question removed the card"
    click "$MAINW" "${MAIN[list5]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "removal question"
    wait_file "$card" gone

    mkdir -p "$WORK/exported"
    click "$MAINW" "${MAIN[list3]}"
    click "$MAINW" "${MAIN[export]}"
    EXCEPT="" wait_window "Export Contact"
    local dialog=$WID
    keep_picture "$dialog" export
    answer_file_dialog "$dialog" "$(windows_path "$WORK/exported/Lucie.vcf")"
    wait_gone "$dialog" "save dialog"
    wait_file "$WORK/exported/Lucie.vcf"
    expect_same_bytes "$CONTACTS/Lucie Tremblay.vcf" "$WORK/exported/Lucie.vcf" \
        "the exported Lucie.vcf differs from the card"
    exit_main
    [ "$(cd "$CONTACTS" && ls | tr '\n' ,)" = "Adam Brown.vcf,Jane Doe.vcf,Lucie Tremblay.vcf,Zed Brown.vcf," ] ||
        fail "E:\\Contacts holds: $(cd "$CONTACTS" && ls | tr '\n' ,)"
}

# Import Contacts… from the list's context menu with a file of 300 cards: the progress
# window, then the summary, and 300 more cards on E:.
scenario_context_menu_import() {
    make_ipod
    map_ipod
    local i
    for ((i = 0; i < 300; i++)); do
        printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "N:Many;Person$i;;;" "TEL:555 $i" "END:VCARD"
    done >"$WORK/many.vcf"
    start_with_ipod
    choose_from_list_menu 1
    EXCEPT="" wait_window "Import Contacts"
    local dialog=$WID
    answer_file_dialog "$dialog" "$(windows_path "$WORK/many.vcf")"
    wait_gone "$dialog" "open dialog"
    # Windows of that title seen while cards are still missing are the progress window: the
    # summary comes only after the last card is in place.
    local progress="" tries=0 w
    until [ "$(ls "$CONTACTS" | wc -l)" -ge 304 ]; do
        for w in $(windows_titled "Kinfolio - Import Contacts"); do
            [[ " $progress " == *" $w "* ]] || progress+=" $w"
        done
        app_running || fail "the program ended during the import"
        [ $((tries += 1)) -le 3000 ] || fail "$(ls "$CONTACTS" | wc -l) cards after 300 s of import"
        sleep 0.1
    done
    [ -n "$progress" ] && log "progress window seen"
    EXCEPT="$MAINW $progress" wait_window "Kinfolio - Import Contacts"
    local summary=$WID
    keep_picture "$summary" import-summary
    keys "$summary" Return
    wait_gone "$summary" "import summary"
    [ "$(ls "$CONTACTS" | wc -l)" -eq 304 ] || fail "$(ls "$CONTACTS" | wc -l) cards after the import, not 304"
    [ -f "$CONTACTS/Person0 Many.vcf" ] && [ -f "$CONTACTS/Person299 Many.vcf" ] ||
        fail "the imported cards are not named as their people: $(ls "$CONTACTS" | head -n 8 | tr '\n' ,)"
    exit_main
}

# ---- no iPod ------------------------------------------------------------------------------

# No drive holds iPod_Control: the No iPod window; OK looks again (the window comes back while
# there is none); once E: is mapped, OK finds it. Then a start without an iPod ended by Exit
# gives exit code 1.
scenario_no_ipod() {
    make_ipod
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local first=$WID
    expect_size_centred "$first" "$NOIPOD_SIZE" "the No iPod window"
    keep_picture "$first" noipod
    no_window "Kinfolio" "$MAIN_SIZE" || fail "the main window shows before an iPod was found"
    click "$first" "${NOIPOD[ok]}"
    wait_gone "$first" "first No iPod window"
    EXCEPT="$first" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local second=$WID

    map_ipod
    click "$second" "${NOIPOD[ok]}"
    wait_gone "$second" "second No iPod window"
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    MAINW=$WID
    exit_main

    unmap_drives
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    click "$WID" "${NOIPOD[exit]}"
    wait_app_exit
    [ "$APP_STATUS" -eq 1 ] || fail "Exit in the No iPod window gave exit code $APP_STATUS, not 1"
}

# ---- the scheme in the registry -----------------------------------------------------------

# A first run stores Green in HKCU\Software\Quillmere Software\Kinfolio; Silver chosen in the
# combo box is stored by E&xit and read back with reg query; the next start shows Silver.
scenario_scheme_in_registry() {
    make_ipod
    map_ipod
    [ -z "$(stored_scheme)" ] || fail "the registry holds a scheme before the first run"
    start_with_ipod
    local tries=0
    until [ "$(stored_scheme)" = Green ]; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 2)) ] || fail "a first run stored Scheme='$(stored_scheme)', not Green"
        sleep 0.5
    done
    capture_window "$MAINW" "$WORK/before.png"

    choose_next_scheme Silver
    exit_main
    [ "$(stored_scheme)" = Silver ] || fail "after choosing Silver and E&xit the registry holds '$(stored_scheme)'"
    wine reg query "$SETTINGS_KEY" | tr -d '\r' | sed 's/^/  /'

    start_with_ipod
    capture_window "$MAINW" "$WORK/second.png"
    convert "$WORK/second.png" -crop 20x120+30+200 +repage "$WORK/second-body.png"
    [ "$(pixels_differing "$WORK/after-body.png" "$WORK/second-body.png")" = 0 ] ||
        fail "the second run does not show the Silver window stored in the registry"
    keep_picture "$MAINW" main-silver
    exit_main
}

# ---- About --------------------------------------------------------------------------------

# The banner opens the About window; its web and mail links reach the shell (ShellExecute,
# which Wine hands to the browser and mailer it is set to); Close closes it.
scenario_about() {
    make_ipod
    map_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[header]}"
    EXCEPT="" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
    local w=$WID
    expect_size_centred "$w" "$ABOUT_SIZE" "the About window"
    keep_picture "$w" about

    click "$w" "${ABOUT_LINK[web]}"
    wait_file "$SHELL_LOG"
    local tries=0
    until grep -qxF "https://www.quillmere.example/kinfolio" "$SHELL_LOG"; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] || fail "the web link handed the shell: $(cat "$SHELL_LOG")"
        sleep 0.1
    done
    click "$w" "${ABOUT_LINK[mail]}"
    tries=0
    until grep -qxF "mailto:support@quillmere.example" "$SHELL_LOG"; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] || fail "the mail link handed the shell: $(cat "$SHELL_LOG")"
        sleep 0.1
    done
    click "$w" "${ABOUT[close]}"
    wait_gone "$w" "About window"
    exit_main
}

# ---- the command line ---------------------------------------------------------------------

# kinfolio.exe --list, --import and --export-all on drive E:, and --list without an iPod.
scenario_command_line() {
    make_ipod
    map_ipod
    run_command_line --list
    [ "$APP_STATUS" -eq 0 ] || fail "--list ended with $APP_STATUS: $(cat "$WORK/err")"
    [ "$(tr -d '\r' <"$WORK/out")" = $'Adam Brown\nJane Doe\nLucie Tremblay\nZed Brown' ] ||
        fail "--list printed: $(cat "$WORK/out")"

    printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "N:Smith;Bob;;;" "TEL;TYPE=CELL:555 0102" "END:VCARD" \
        "BEGIN:VCARD" "VERSION:3.0" "TEL:555" "END:VCARD" \
        "BEGIN:VCARD" "VERSION:2.1" "N:Doe;Jane" "TEL;HOME:555 0199" "END:VCARD" >"$WORK/book.vcf"
    cp "$CONTACTS/Jane Doe.vcf" "$WORK/jane-before.vcf"
    run_command_line --import "$(windows_path "$WORK/book.vcf")"
    [ "$APP_STATUS" -eq 1 ] || fail "--import with an unreadable card ended with $APP_STATUS, not 1"
    grep -q '^Imported: 1' "$WORK/out" "$WORK/err" || fail "--import said: $(cat "$WORK/out" "$WORK/err")"
    [ -f "$CONTACTS/Bob Smith.vcf" ] || fail "--import did not write Bob Smith.vcf"
    expect_same_bytes "$WORK/jane-before.vcf" "$CONTACTS/Jane Doe.vcf" "--import without --replace changed Jane Doe"

    run_command_line --export-all "$(windows_path "$WORK/backup.vcf")"
    [ "$APP_STATUS" -eq 0 ] || fail "--export-all ended with $APP_STATUS: $(cat "$WORK/err")"
    mkdir -p "$WORK/saved"
    mv "$CONTACTS"/*.vcf "$WORK/saved/"
    run_command_line --import "$(windows_path "$WORK/backup.vcf")"
    [ "$APP_STATUS" -eq 0 ] || fail "importing the back-up ended with $APP_STATUS: $(cat "$WORK/err")"
    diff <(cd "$WORK/saved" && ls) <(cd "$CONTACTS" && ls) >&2 || fail "the restored cards are named differently"
    local card
    for card in "$WORK/saved"/*.vcf; do
        expect_same_bytes "$card" "$CONTACTS/$(basename "$card")" "restored $(basename "$card") differs"
    done

    unmap_drives
    run_command_line --list
    [ "$APP_STATUS" -eq 1 ] || fail "--list without an iPod ended with $APP_STATUS, not 1"
    grep -q "No iPod found" "$WORK/err" || fail "no 'No iPod found' on stderr: $(cat "$WORK/err")"
}

# ---- the installer ------------------------------------------------------------------------

# Kinfolio-<version>-setup.exe /S installs into Program Files with a Start-menu entry and an
# uninstaller registered with Windows; the installed program starts and lists the iPod; the
# uninstaller /S removes every file it installed and leaves the user's settings.
scenario_installer() {
    [ -f "${KINFOLIO_SETUP:-}" ] || fail "no installer at '${KINFOLIO_SETUP:-}'"
    local folder="$WINEPREFIX/drive_c/Program Files/Kinfolio"
    local link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kinfolio.lnk"
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kinfolio'
    # What an earlier, failed run may have left.
    rm -rf "$folder" "$link"
    wine reg delete "$key" /f >/dev/null 2>&1 || true
    make_ipod
    map_ipod

    local status=0
    (cd "$WORK" && timeout 120 wine "$KINFOLIO_SETUP" /S) >"$WORK/setup.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the silent install ended with $status: $(cat "$WORK/setup.log")"
    local installed
    installed=$(cd "$folder" 2>/dev/null && find . -type f | sort | tr '\n' ,)
    [ "$installed" = "./fonts/ms_sans_serif.ttf,./fonts/tahoma.ttf,./fonts/tahomabd.ttf,./kinfolio.exe,./uninstall.exe," ] ||
        fail "Program Files\\Kinfolio holds: $installed"
    [ -f "$link" ] || fail "no Start-menu entry $link"
    wine reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' |
        grep -qF 'C:\Program Files\Kinfolio\uninstall.exe' ||
        fail "the uninstaller is not registered: $(wine reg query "$key" 2>&1 | tr -d '\r')"
    wine reg query "$key" /v DisplayName 2>/dev/null | tr -d '\r' | grep -q 'REG_SZ *Kinfolio$' ||
        fail "Add/Remove Programs shows no Kinfolio"

    KINFOLIO='C:\Program Files\Kinfolio\kinfolio.exe'
    start_with_ipod
    keep_picture "$MAINW" installed-main
    viewed_first_name list1
    [ "$VIEWED" = Adam ] || fail "the installed program lists '$VIEWED' first, not Adam"
    exit_main
    run_command_line --list
    [ "$(tr -d '\r' <"$WORK/out")" = $'Adam Brown\nJane Doe\nLucie Tremblay\nZed Brown' ] ||
        fail "the installed kinfolio.exe --list printed: $(cat "$WORK/out" "$WORK/err")"
    [ "$(stored_scheme)" = Green ] || fail "the installed program stored no scheme"

    status=0
    (cd "$WORK" && timeout 120 wine 'C:\Program Files\Kinfolio\uninstall.exe' /S) >"$WORK/uninstall.log" 2>&1 ||
        status=$?
    [ "$status" -eq 0 ] || fail "the silent uninstall ended with $status: $(cat "$WORK/uninstall.log")"
    # The uninstaller runs on from a copy of itself in the temporary folder.
    local tries=0
    while [ -e "$folder" ] || [ -e "$link" ]; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] ||
            fail "after the uninstall there are still: $(find "$folder" "$link" 2>/dev/null | tr '\n' ,)"
        sleep 0.1
    done
    tries=0
    while wine reg query "$key" >/dev/null 2>&1; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 2)) ] || fail "the uninstaller is still registered"
        sleep 0.5
    done
    [ "$(stored_scheme)" = Green ] || fail "the uninstall removed the user's settings"
}

# ---- the layouts --------------------------------------------------------------------------

# Run with tests/layout's layout_dump.exe as the program: every window laid out under Wine with
# the program's fonts has the size and control rectangles of the same window on Linux.
scenario_layout() {
    [ -f "${KINFOLIO_LAYOUT_REFERENCE:-}" ] || fail "no reference at '${KINFOLIO_LAYOUT_REFERENCE:-}'"
    run_command_line "$(windows_path "$KINFOLIO_LAYOUT_REFERENCE")"
    [ "$APP_STATUS" -eq 0 ] ||
        fail "the windows under Wine are laid out otherwise than on Linux: $(cat "$WORK/err")"
}

# ---- sync with an address book ------------------------------------------------------------

SYNC_USER=alice
SYNC_PASSWORD=secret
SYNC_BOOK=/alice/family/

# Runs the command line with text on its standard input; as run_command_line otherwise.
run_command_line_input() { # input args...
    local input=$1
    shift
    APP_STATUS=0
    (cd "$WORK" && printf '%s\n' "$input" | timeout 60 wine "$KINFOLIO" "$@") >"$WORK/out" 2>"$WORK/err" ||
        APP_STATUS=$?
    log "kinfolio.exe $* ended with $APP_STATUS"
}

# Debian's Radicale on a free port of 127.0.0.1 ("alice", "secret"), its storage in the work
# folder; with "tls" it speaks https with a certificate it signed itself. Sets RADICALE_URL.
# Stopped on the scenario's way out.
start_radicale() { # [tls]
    command -v radicale >/dev/null || skip "radicale is not installed"
    command -v curl >/dev/null || skip "curl is not installed"
    local folder="$WORK/radicale" scheme=http tls=()
    mkdir -p "$folder"
    printf '%s:%s\n' "$SYNC_USER" "$SYNC_PASSWORD" >"$folder/users"
    if [ "${1:-}" = tls ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
            -addext subjectAltName=IP:127.0.0.1 -keyout "$folder/key.pem" \
            -out "$folder/cert.pem" >"$folder/openssl.log" 2>&1 ||
            fail "openssl made no certificate: $(cat "$folder/openssl.log")"
        tls=(--server-ssl --server-certificate "$folder/cert.pem" --server-key "$folder/key.pem")
        scheme=https
    fi
    stop_servers_on_exit
    local try port
    for try in 1 2 3 4 5; do
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        /usr/bin/radicale --config "" --logging-level info --server-hosts "127.0.0.1:$port" \
            --storage-filesystem-folder "$folder/storage" --auth-type htpasswd \
            --auth-htpasswd-filename "$folder/users" --auth-htpasswd-encryption plain "${tls[@]}" \
            >>"$folder/log.$try" 2>&1 &
        RADICALE_PID=$!
        SERVER_PIDS+=("$RADICALE_PID")
        if radicale_ready "$folder/log.$try"; then
            RADICALE_URL="$scheme://127.0.0.1:$port"
            log "Radicale at $RADICALE_URL"
            return 0
        fi
        stop_servers
    done
    fail "Radicale did not start: $(cat "$folder"/log.*)"
}

# Waits (30 s at most) for the server's ready line; false when it ended first.
radicale_ready() { # log
    local i
    for ((i = 0; i < 600; i++)); do
        grep -q "Radicale server ready" "$1" 2>/dev/null && return 0
        kill -0 "$RADICALE_PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# The servers a scenario started (SERVER_PIDS) are stopped on its way out, whatever the way.
SERVER_PIDS=()
stop_servers_on_exit() {
    trap 'servers_status=$?; set +e; stop_servers; (exit $servers_status); wine_cleanup' EXIT
}

stop_servers() {
    local pid
    for pid in "${SERVER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    SERVER_PIDS=()
    return 0
}

# A server on a free port of 127.0.0.1 that answers every request with a redirect to TARGET.
# Sets REDIRECT_URL.
start_redirector() { # target
    local ports="$WORK/redirector.port" i
    python3 -c '
import http.server, sys
class Redirect(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.send_response(301)
        self.send_header("Location", sys.argv[1])
        self.send_header("Content-Length", "0")
        self.end_headers()
    do_GET = do_PROPFIND = do_REPORT = answer
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Redirect)
print(server.server_address[1], flush=True)
server.serve_forever()' "$1" >"$ports" 2>"$WORK/redirector.log" &
    SERVER_PIDS+=("$!")
    for ((i = 0; i < 600; i++)); do
        [ -s "$ports" ] && break
        sleep 0.05
    done
    [ -s "$ports" ] || fail "the redirecting server did not start: $(cat "$WORK/redirector.log")"
    REDIRECT_URL="http://127.0.0.1:$(head -n1 "$ports")"
}

# One request to Radicale as its user; fails unless the status is one of those given.
radicale_request() { # method path content-type body-file statuses...
    local method=$1 path=$2 type=$3 body=$4 status
    shift 4
    status=$(curl -sS -o /dev/null -w '%{http_code}' -u "$SYNC_USER:$SYNC_PASSWORD" -X "$method" \
        -H "Content-Type: $type" --data-binary "@$body" "$RADICALE_URL$path") ||
        fail "curl $method $path failed"
    [[ " $* " == *" $status "* ]] || fail "$method $path answered $status"
}

# A card of the address book: vCard 3.0 with its UID.
sync_person() { # uid last first phone
    printf '%s\r\n' BEGIN:VCARD VERSION:3.0 "UID:$1" "N:$2;$3;;;" "FN:$3 $2" "TEL:$4" END:VCARD
}

# The cards of the iPod, one name a line.
ipod_card_names() { (cd "$CONTACTS" && ls | sort); }

# Checks the counts the sync printed: added changed removed unchanged.
expect_sync_counts() { # added changed removed unchanged what
    local out
    out=$(tr -d '\r' <"$WORK/out")
    local name count i=1
    for name in Added Changed Removed Unchanged; do
        count=${!i}
        grep -qx "$name: $count" <<<"$out" || fail "$5: no line '$name: $count' in: $out $(cat "$WORK/err")"
        i=$((i + 1))
    done
}

# kinfolio.exe --sync against a real CardDAV server over WinHTTP: a first sync of three dozen
# cards, nothing changed, one changed and one deleted; a wrong password (exit 1, nothing
# removed); no password anywhere and no terminal to ask on (an error, not a wait).
scenario_sync_carddav() {
    make_ipod --cards 0
    map_ipod
    start_radicale
    local i
    for ((i = 1; i <= 36; i++)); do
        sync_person "u$i" "Lee$(printf %02d "$i")" Ann "555-$i"
    done >"$WORK/book.vcf"
    radicale_request PUT "$SYNC_BOOK" text/vcard "$WORK/book.vcf" 201
    local url="$RADICALE_URL$SYNC_BOOK"
    local sync=(--sync "$url" --user "$SYNC_USER" --password-stdin --ipod 'E:\')

    run_command_line_input "$SYNC_PASSWORD" "${sync[@]}"
    [ "$APP_STATUS" -eq 0 ] || fail "the first sync ended with $APP_STATUS: $(cat "$WORK/err")"
    expect_sync_counts 36 0 0 0 "the first sync"
    [ "$(ipod_card_names | wc -l)" -eq 36 ] || fail "the iPod holds $(ipod_card_names | wc -l) cards, not 36"
    grep -q '555-7' "$CONTACTS/Ann Lee07.vcf" || fail "Ann Lee07's card is not the book's"
    [ -f "$IPOD/Kinfolio Sync.json" ] || fail "no sync state at the iPod's root"

    run_command_line_input "$SYNC_PASSWORD" "${sync[@]}"
    [ "$APP_STATUS" -eq 0 ] || fail "the sync with nothing changed ended with $APP_STATUS"
    expect_sync_counts 0 0 0 36 "the sync with nothing changed"

    sync_person u1 Lee01 Ann 999 >"$WORK/u1.vcf"
    radicale_request PUT "${SYNC_BOOK}u1.vcf" text/vcard "$WORK/u1.vcf" 201 204
    : >"$WORK/empty"
    radicale_request DELETE "${SYNC_BOOK}u2.vcf" text/plain "$WORK/empty" 200 204
    run_command_line_input "$SYNC_PASSWORD" "${sync[@]}"
    [ "$APP_STATUS" -eq 0 ] || fail "the sync of one changed, one deleted ended with $APP_STATUS"
    expect_sync_counts 0 1 1 34 "the sync of one changed, one deleted"
    grep -q 999 "$CONTACTS/Ann Lee01.vcf" || fail "Ann Lee01's card was not rewritten"
    [ ! -e "$CONTACTS/Ann Lee02.vcf" ] || fail "Ann Lee02's card was not removed"

    local before
    before=$(ipod_card_names)
    run_command_line_input not-the-password "${sync[@]}"
    [ "$APP_STATUS" -eq 1 ] || fail "a wrong password ended with $APP_STATUS, not 1"
    grep -q "401" "$WORK/err" || fail "a wrong password said: $(cat "$WORK/err")"
    ! grep -q not-the-password "$WORK/out" "$WORK/err" || fail "the password was printed"
    [ "$(ipod_card_names)" = "$before" ] || fail "a wrong password changed the iPod's cards"

    # No password in the Credential Manager and no console: said at once.
    wine reg delete 'HKCU\Software\Wine\Credential Manager' /f >/dev/null 2>&1 || true
    run_command_line --sync "$url" --user "$SYNC_USER" --ipod 'E:\'
    [ "$APP_STATUS" -eq 1 ] || fail "a sync without a password ended with $APP_STATUS, not 1"
    grep -q "no password for \"$SYNC_USER\"" "$WORK/err" ||
        fail "a sync without a password said: $(cat "$WORK/err")"
    [ "$(ipod_card_names)" = "$before" ] || fail "a sync without a password changed the iPod's cards"
}

# kinfolio.exe --sync from a .vcf file and from a folder of cards.
scenario_sync_files() {
    make_ipod --cards 0
    map_ipod
    mkdir -p "$WORK/folder"
    local i
    for i in 1 2 3; do sync_person "u$i" Lee "Ann$i" "555-$i" >"$WORK/folder/u$i.vcf"; done
    cat "$WORK/folder"/*.vcf >"$WORK/book.vcf"
    local source
    for source in "$WORK/book.vcf" "$WORK/folder"; do
        rm -rf "$CONTACTS"/* "$IPOD/Kinfolio Sync.json"
        run_command_line --sync "$(windows_path "$source")" --ipod 'E:\'
        [ "$APP_STATUS" -eq 0 ] || fail "the sync of $source ended with $APP_STATUS: $(cat "$WORK/err")"
        expect_sync_counts 3 0 0 0 "the sync of $source"
        [ "$(ipod_card_names | tr '\n' ,)" = "Ann1 Lee.vcf,Ann2 Lee.vcf,Ann3 Lee.vcf," ] ||
            fail "the sync of $source wrote: $(ipod_card_names | tr '\n' ,)"
        run_command_line --sync "$(windows_path "$source")" --ipod 'E:\'
        expect_sync_counts 0 0 0 3 "the second sync of $source"
    done
    rm "$WORK/folder/u3.vcf"
    sync_person u1 Lee Ann1 999 >"$WORK/folder/u1.vcf"
    run_command_line --sync "$(windows_path "$WORK/folder")" --ipod 'E:\'
    [ "$APP_STATUS" -eq 0 ] || fail "the sync of the changed folder ended with $APP_STATUS"
    expect_sync_counts 0 1 1 1 "the sync of the changed folder"
    grep -q 999 "$CONTACTS/Ann1 Lee.vcf" || fail "Ann1 Lee's card was not rewritten"
}

# An https server whose certificate no authority of the system signed is refused, and nothing
# is written.
scenario_sync_untrusted_certificate() {
    command -v openssl >/dev/null || skip "openssl is not installed"
    make_ipod --cards 0
    map_ipod
    start_radicale tls
    run_command_line_input "$SYNC_PASSWORD" --sync "$RADICALE_URL$SYNC_BOOK" --user "$SYNC_USER" \
        --password-stdin --ipod 'E:\'
    [ "$APP_STATUS" -eq 1 ] || fail "a self-signed certificate ended with $APP_STATUS, not 1"
    grep -q "$RADICALE_URL" "$WORK/err" || fail "the error names no address: $(cat "$WORK/err")"
    grep -qi "certificate" "$WORK/err" || fail "the error says nothing of the certificate: $(cat "$WORK/err")"
    [ -z "$(ipod_card_names)" ] || fail "cards were written: $(ipod_card_names)"
    grep -q " request for " "$WORK/radicale"/log.* && fail "the server was asked something over the untrusted connection"
    return 0
}

# Sync with Address Book… from the list's context menu on a folder of three new people: Check
# shows the plan, Sync writes their cards and the state beside Contacts, Close.
scenario_sync_window() {
    make_ipod
    map_ipod
    mkdir -p "$WORK/folder"
    local i
    for i in 1 2 3; do sync_person "u$i" Roe "Bo$i" "555-$i" >"$WORK/folder/u$i.vcf"; done
    start_with_ipod
    open_sync_and_check "$(windows_path "$WORK/folder")" 3
    local syncw=$SYNCW
    keep_picture "$syncw" sync-checked
    keys "$syncw" alt+s
    wait_file "$IPOD/Kinfolio Sync.json"
    wait_file "$CONTACTS/Bo3 Roe.vcf"
    keep_picture "$syncw" sync-done
    keys "$syncw" alt+c
    wait_gone "$syncw" "Sync with Address Book window"
    [ "$(ipod_card_names | wc -l)" -eq 7 ] || fail "the iPod holds $(ipod_card_names | wc -l) cards, not 7"
    grep -q 555-2 "$CONTACTS/Bo2 Roe.vcf" || fail "Bo2 Roe's card is not the folder's"
    exit_main
}

# The Sync window on a CardDAV address book: the address, user name and password typed into
# it, Check, then Sync through WinHTTP. The password the server took is kept in the
# Credential Manager, where the command line finds it next without asking.
scenario_sync_window_carddav() {
    make_ipod
    map_ipod
    start_radicale
    local i
    for ((i = 1; i <= 3; i++)); do sync_person "u$i" Roe "Cy$i" "555-$i"; done >"$WORK/book.vcf"
    radicale_request PUT "$SYNC_BOOK" text/vcard "$WORK/book.vcf" 201
    local url="$RADICALE_URL$SYNC_BOOK"
    wine reg delete 'HKCU\Software\Wine\Credential Manager' /f >/dev/null 2>&1 || true
    start_with_ipod
    open_sync_and_check "$url" 3 "$SYNC_USER" "$SYNC_PASSWORD"
    local syncw=$SYNCW
    keys "$syncw" alt+s
    wait_file "$IPOD/Kinfolio Sync.json"
    wait_file "$CONTACTS/Cy3 Roe.vcf"
    keys "$syncw" alt+c
    wait_gone "$syncw" "Sync with Address Book window"
    [ "$(ipod_card_names | wc -l)" -eq 7 ] || fail "the iPod holds $(ipod_card_names | wc -l) cards, not 7"
    grep -q 555-2 "$CONTACTS/Cy2 Roe.vcf" || fail "Cy2 Roe's card is not the address book's"
    exit_main

    sync_person u1 Roe Cy1 999 >"$WORK/u1.vcf"
    radicale_request PUT "${SYNC_BOOK}u1.vcf" text/vcard "$WORK/u1.vcf" 201 204
    run_command_line --sync "$url" --user "$SYNC_USER" --ipod 'E:\'
    [ "$APP_STATUS" -eq 0 ] ||
        fail "the command line found no password the window kept: $APP_STATUS, $(cat "$WORK/err")"
    expect_sync_counts 0 1 0 2 "the command line's sync after the window's"
    grep -q 999 "$CONTACTS/Cy1 Roe.vcf" || fail "Cy1 Roe's card was not rewritten"
    ! grep -q "$SYNC_PASSWORD" "$WORK/out" "$WORK/err" || fail "the password was printed"
}

# The server's address leads to the address book through Radicale's own redirect, followed by
# the program; a redirect to another host (localhost is another host than 127.0.0.1) is
# followed without the password, so that host's refusal ends the sync.
scenario_sync_redirects() {
    make_ipod --cards 0
    map_ipod
    start_radicale
    local i
    for ((i = 1; i <= 3; i++)); do sync_person "u$i" Lee "Ann$i" "555-$i"; done >"$WORK/book.vcf"
    radicale_request PUT "$SYNC_BOOK" text/vcard "$WORK/book.vcf" 201
    run_command_line_input "$SYNC_PASSWORD" --sync "$RADICALE_URL/" --user "$SYNC_USER" \
        --password-stdin --ipod 'E:\' --dry-run
    [ "$APP_STATUS" -eq 0 ] || fail "a dry run from the server's address ended with $APP_STATUS: $(cat "$WORK/err")"
    grep -qx "To add: 3" <(tr -d '\r' <"$WORK/out") || fail "the dry run said: $(cat "$WORK/out")"

    start_redirector "${RADICALE_URL/127.0.0.1/localhost}$SYNC_BOOK"
    run_command_line_input "$SYNC_PASSWORD" --sync "$REDIRECT_URL$SYNC_BOOK" --user "$SYNC_USER" \
        --password-stdin --ipod 'E:\'
    [ "$APP_STATUS" -eq 1 ] || fail "a redirect to another host ended with $APP_STATUS, not 1"
    grep -q "only, not to another server" "$WORK/err" ||
        fail "a redirect to another host said: $(cat "$WORK/err")"
    [ -z "$(ipod_card_names)" ] || fail "cards were written: $(ipod_card_names)"
}
