#!/usr/bin/env bash
# One case of the command-line tests against the real executable, on an iPod that is a
# folder of this machine (iPod_Control and Contacts) in a fresh temporary folder.
#
#   tests/cli/cli_test.sh KINFOLIO CASE      exit 0 passed, 1 failed, 77 skipped
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 KINFOLIO CASE" >&2; exit 2; }
KINFOLIO=$(realpath -- "$1")
CASE=$2

WORK=$(mktemp -d)
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
IPOD=$WORK/ipod
CONTACTS=$IPOD/Contacts
mkdir -p "$IPOD/iPod_Control" "$CONTACTS" "$WORK/config"
# The program's own settings, apart from the user's: cards in Windows-1252.
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK
mkdir -p "$WORK/config/Quillmere Software"
printf '[General]\nCardEncoding=windows-1252\n' >"$WORK/config/Quillmere Software/Kinfolio.conf"

fail() {
    echo "FAILED: $*" >&2
    for stream in out err; do
        [ -s "$WORK/$stream" ] && { echo "--- std$stream:" >&2; cat "$WORK/$stream" >&2; }
    done
    exit 1
}
skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

# Runs kinfolio with the arguments; $WORK/out and $WORK/err hold what it printed, $status its
# exit code. Bounded: a program that hangs is a failure, not a stuck test.
run() {
    status=0
    timeout 60 "$KINFOLIO" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
    [ "$status" -ne 124 ] || fail "kinfolio $* did not end within 60 s"
}
# The same with the file permission bits obeyed, as for a user who isn't root.
run_as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        status=0
        timeout 60 setpriv --bounding-set -dac_override,-dac_read_search,-fowner \
            "$KINFOLIO" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
    else
        run "$@"
    fi
}
expect_status() { # code what
    [ "$status" -eq "$1" ] || fail "$2: exit code $status, not $1"
}
expect_err() { # text
    grep -qF -- "$1" "$WORK/err" || fail "stderr does not say: $1"
}
expect_out() { # text
    grep -qxF -- "$1" "$WORK/out" || fail "stdout has no line: $1"
}
card() { # "Last;First" [more lines...]
    local n=$1
    shift
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;;;\r\n' "$n"
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
    printf 'END:VCARD\r\n'
}
# Puts Ann Lee and Bob Two on the iPod.
two_cards() {
    { card "Lee;Ann" "TEL:1"; card "Two;Bob" "TEL:2"; } >"$WORK/two.vcf"
    run --ipod "$IPOD" --import "$WORK/two.vcf"
    expect_status 0 "importing two cards"
}
# Runs kinfolio twice at once, with the arguments before "--" and those after it: what each
# printed goes to $WORK/out1, err1 and out2, err2, their exit codes to $status1 and $status2.
run_twice_at_once() {
    local first=()
    while [ "$1" != -- ]; do first+=("$1"); shift; done
    shift
    timeout 120 "$KINFOLIO" "${first[@]}" >"$WORK/out1" 2>"$WORK/err1" &
    local pid=$!
    status2=0
    timeout 120 "$KINFOLIO" "$@" >"$WORK/out2" 2>"$WORK/err2" || status2=$?
    status1=0
    wait "$pid" || status1=$?
}
list_is() { # expected names, a line each
    run --ipod "$IPOD" --list
    expect_status 0 "--list"
    [ "$(cat "$WORK/out")" = "$1" ] || fail "--list printed $(cat "$WORK/out"), not $1"
}

# A relative back-up path is the user's folder's, not the contacts folder's.
cli_relative_export_path() {
    two_cards
    mkdir "$WORK/backups"
    cd "$WORK/backups" || fail "no folder"
    run --ipod ../ipod --export-all back.vcf
    expect_status 0 "--export-all back.vcf"
    expect_out 'Wrote 2 cards to "back.vcf".'
    [ "$(grep -c '^begin:vcard' "$WORK/backups/back.vcf")" -eq 2 ] ||
        fail "back.vcf in the current folder does not hold both cards"
    list_is $'Ann Lee\nBob Two'
    # A read-only file there is not written, and the program says so.
    printf 'mine\n' >ro.vcf
    chmod 444 ro.vcf
    run --ipod ../ipod --export-all ro.vcf
    expect_status 1 "--export-all onto a read-only file"
    expect_err "ro.vcf"
    [ "$(cat ro.vcf)" = mine ] || fail "the read-only file was changed"
    [ ! -s "$WORK/out" ] || fail "a failed export printed on stdout"
}

# A back-up in the contacts folder would be a contact, and one more at each back-up.
cli_export_into_contacts() {
    two_cards
    local bob
    bob=$(cat "$CONTACTS/Bob Two.vcf")
    ln -s "$CONTACTS" "$WORK/link"
    for target in "$CONTACTS/x.vcf" "$CONTACTS/Bob Two.vcf" "$WORK/link/y.vcf" "$IPOD/./Contacts/z.txt"; do
        run --ipod "$IPOD" --export-all "$target"
        expect_status 1 "--export-all $target"
        expect_err "contacts folder"
    done
    [ "$(cat "$CONTACTS/Bob Two.vcf")" = "$bob" ] || fail "Bob Two's card was replaced"
    list_is $'Ann Lee\nBob Two'
    [ "$(ls "$CONTACTS" | wc -l)" -eq 2 ] || fail "the contacts folder holds: $(ls "$CONTACTS")"
}

# --ipod takes only what the drive search would take.
cli_ipod_root_checks() {
    mkdir -p "$WORK/plain/Contacts"
    run --ipod "$WORK/plain" --list
    expect_status 1 "--ipod on a folder without iPod_Control"
    expect_err "has no iPod_Control folder"

    mkdir -p "$WORK/nocontacts/iPod_Control"
    run --ipod "$WORK/nocontacts" --list
    expect_status 1 "--ipod on a folder without Contacts"
    expect_err "has no Contacts folder"

    # Contacts as a link to another volume: cards there would never reach the iPod.
    local other
    other=$(mktemp -d -p /dev/shm 2>/dev/null) || skip "no /dev/shm for another volume"
    if [ "$(stat -c %d "$other")" = "$(stat -c %d "$WORK")" ]; then
        rm -rf "$other"
        skip "/dev/shm is on the same volume as $WORK"
    fi
    mkdir -p "$WORK/linked/iPod_Control"
    ln -s "$other" "$WORK/linked/Contacts"
    card "Lee;Ann" >"$WORK/one.vcf"
    run --ipod "$WORK/linked" --import "$WORK/one.vcf"
    local result=$status
    local written
    written=$(ls "$other" | wc -l)
    rm -rf "$other"
    status=$result
    expect_status 1 "--ipod whose Contacts leads to another volume"
    expect_err "another volume"
    [ "$written" -eq 0 ] || fail "cards were written on the other volume"
}

# Usage errors: a message on stderr and exit code 2, never the windows.
cli_usage_errors() {
    local -a cases=(
        "--bogus|unknown option \"--bogus\""
        "-x|unknown option \"-x\""
        "--list=3|--list takes no value"
        "--export-all|--export-all needs a value"
        "--list --import|give one of --list, --import, --sync, --export-all or --eject"
        "--sync|--sync needs a value"
        "--list --dry-run|--dry-run goes with --sync"
        "--import x.vcf --yes|--yes goes with --sync"
        "--list --password-stdin|--password-stdin goes with --sync"
        "--replace --list|--replace goes with --import"
        "--import|--import needs the files to import"
        "stray.vcf|give one of"
        "--list stray.vcf|unexpected argument \"stray.vcf\""
    )
    local entry arguments message
    for entry in "${cases[@]}"; do
        arguments=${entry%%|*}
        message=${entry#*|}
        # shellcheck disable=SC2086
        run --ipod "$IPOD" $arguments
        expect_status 2 "kinfolio $arguments"
        expect_err "$message"
        expect_err "(try kinfolio --help)"
        [ ! -s "$WORK/out" ] || fail "kinfolio $arguments printed on stdout"
    done
    for help in --help --help-all -h -?; do
        run "$help"
        expect_status 0 "kinfolio $help"
        grep -q -- "--export-all <file>" "$WORK/out" || fail "$help shows no help"
    done
    run --version
    expect_status 0 "--version"
    expect_out "kinfolio 0.1"
}

# The counts on stdout; what could not be read or written, and why, on stderr.
cli_problems_on_stderr() {
    {
        card "Lee;Ann"
        printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555\r\nEND:VCARD\r\n' # nothing to call it by
        card "Nowak;Ewa" "TITLE:Dział"                               # not in Windows-1252
        printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Off;;;\r\nTEL:+1 55' # cut off while copying
    } >"$WORK/book.vcf"
    run --ipod "$IPOD" --import "$WORK/book.vcf"
    expect_status 1 "an import with problems"
    expect_out "Imported: 1"
    expect_out "Could not be read: 2 cards"
    expect_out "Could not be written: 1 card"
    expect_err "Cannot read card 2 of \"$WORK/book.vcf\""
    expect_err "Cannot write card 3 of \"$WORK/book.vcf\". The iPod can't show \"ł\""
    expect_err "Cannot read card 4 of \"$WORK/book.vcf\". It ends before its END:VCARD line"
    if grep -q "Cannot" "$WORK/out"; then fail "problems printed on stdout"; fi
    list_is "Ann Lee"
}

# Folders that can't be read are said so, for a user who isn't root.
cli_unreadable_folders() {
    two_cards
    mkdir "$WORK/locked"
    card "Kim;Al" >"$WORK/locked/al.vcf"
    chmod 000 "$WORK/locked"
    run_as_user --ipod "$IPOD" --import "$WORK/locked"
    grep -q "Operation not permitted" "$WORK/err" && skip "capabilities can't be dropped here"
    expect_status 1 "--import of an unreadable folder"
    expect_err "Cannot open folder \"$WORK/locked\". Permission denied."
    expect_out "Could not be read: 1 card"

    chmod 000 "$CONTACTS"
    run_as_user --ipod "$IPOD" --list
    expect_status 1 "--list of an unreadable contacts folder"
    expect_err "Permission denied"
    if grep -q "still connected" "$WORK/err"; then fail "a permission taken for a lost iPod"; fi
    chmod 755 "$CONTACTS"
}

# File names are bytes: used as given, whatever their encoding.
cli_names_as_bytes() {
    local folder=$WORK/book
    mkdir "$folder"
    card "Caf;Anna" >"$folder/caf"$'\xe9'".vcf"
    run --ipod "$IPOD" --import "$folder"
    expect_status 0 "--import of a folder with a Latin-1 file name"
    expect_out "Imported: 1"
    run --ipod "$IPOD" --import "$folder/caf"$'\xe9'".vcf"
    expect_status 0 "--import of the file by its Latin-1 name"
    expect_out "Skipped (already on the iPod): 1"
    run --ipod "$IPOD" --export-all "$WORK/exp"$'\xe9'".vcf"
    expect_status 0 "--export-all to a Latin-1 name"
    [ -f "$WORK/exp"$'\xe9'".vcf" ] || fail "the back-up is not at the name given: $(ls "$WORK")"
    grep -q "N:Caf;Anna" "$WORK/exp"$'\xe9'".vcf" || grep -qi "n:Caf;Anna" "$WORK/exp"$'\xe9'".vcf" ||
        fail "the back-up does not hold the card"
}

# A device or a pipe is no address book: said plainly, and the program doesn't wait on it.
cli_devices_and_pipes() {
    mkfifo "$WORK/pipe.vcf"
    for target in "$WORK/pipe.vcf" /dev/null; do
        run --ipod "$IPOD" --import "$target"
        expect_status 1 "--import $target"
        expect_err "It is a device, pipe or socket, not a file."
    done
}

# A card without a first or a last name, or with blanks around them, is named without the
# blank nobody typed.
cli_names_without_stray_blanks() {
    {
        card ";Konfuzius"
        card "Dawson ;Frank"
        card "SOMENAME;"
        printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN: Ed Lu \r\nN:;  Ed;;;\r\nEND:VCARD\r\n'
    } >"$WORK/blanks.vcf"
    run --ipod "$IPOD" --import "$WORK/blanks.vcf"
    expect_status 0 "--import"
    [ "$(ls "$CONTACTS" | LC_ALL=C sort)" = $'Ed.vcf\nFrank Dawson.vcf\nKonfuzius.vcf\nSOMENAME.vcf' ] ||
        fail "the cards are named: $(ls "$CONTACTS" | sed 's/.*/"&"/' | tr '\n' ' ')"
}

# Two imports of one book at once: each card one already there for the other, never an end.
cli_two_imports_at_once() {
    local i
    for ((i = 0; i < 2000; i++)); do card "Last$i;First$i"; done >"$WORK/big.vcf"
    run_twice_at_once --ipod "$IPOD" --import "$WORK/big.vcf" -- --ipod "$IPOD" --import "$WORK/big.vcf"
    for n in 1 2; do
        cp "$WORK/out$n" "$WORK/out"
        cp "$WORK/err$n" "$WORK/err"
        status=$([ "$n" = 1 ] && echo "$status1" || echo "$status2")
        expect_status 0 "import $n of two at once"
        local imported skipped
        imported=$(sed -n 's/^Imported: //p' "$WORK/out")
        skipped=$(sed -n 's/^Skipped (already on the iPod): //p' "$WORK/out")
        [ $((imported + skipped)) -eq 2000 ] || fail "import $n: $imported imported, $skipped skipped"
    done
    [ "$(ls "$CONTACTS" | wc -l)" -eq 2000 ] || fail "$(ls "$CONTACTS" | wc -l) cards, not 2000"
    if ls -a "$IPOD" | grep -q '^~kinfolio'; then fail "a staging folder was left: $(ls -a "$IPOD")"; fi
}

# ---- Sync with an address book -----------------------------------------------------------

person() { # uid "Last;First" phone: one card of an address book
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nN:%s;;;\r\nTEL:%s\r\nEND:VCARD\r\n' "$1" "$2" "$3"
}
# An address book of four people, as a folder of one file each ($WORK/book) or as one file
# ($WORK/book.vcf); the next calls change it.
book_put() { # kind uid "Last;First" phone
    mkdir -p "$WORK/book"
    person "$2" "$3" "$4" >"$WORK/book/$2.vcf"
    cat "$WORK"/book/*.vcf >"$WORK/book.vcf"
}
book_drop() { # uid
    rm -f "$WORK/book/$1.vcf"
    cat "$WORK"/book/*.vcf >"$WORK/book.vcf" 2>/dev/null || : >"$WORK/book.vcf"
}
expect_counts() { # added changed removed unchanged
    expect_out "Added: $1"
    expect_out "Changed: $2"
    expect_out "Removed: $3"
    expect_out "Unchanged: $4"
}

# First sync, nothing changed, one changed, one deleted, one added, a hand-made card kept:
# through a folder source and a file source alike.
cli_sync_sources() {
    local source
    for source in "$WORK/book" "$WORK/book.vcf"; do
        rm -rf "$WORK/book" "$CONTACTS"/* "$IPOD/Kinfolio Sync.json"
        printf 'hand-made\r\n' >"$CONTACTS/Hand Made.vcf"
        local i
        for i in 1 2 3 4; do book_put x "u$i" "Lee;Ann$i" "555-$i"; done
        run --ipod "$IPOD" --sync "$source"
        expect_status 0 "first sync of $source"
        expect_counts 4 0 0 0
        [ ! -s "$WORK/err" ] || fail "the first sync printed errors"
        list_is "$(printf 'Ann1 Lee\nAnn2 Lee\nAnn3 Lee\nAnn4 Lee\nHand Made')"
        [ -f "$IPOD/Kinfolio Sync.json" ] || fail "no state at the iPod's root"
        run --ipod "$IPOD" --sync "$source"
        expect_status 0 "a sync with nothing changed"
        expect_counts 0 0 0 4
        book_put x u2 "Lee;Ann2" "999"
        book_drop u3
        book_put x u5 "Roe;Bo" "5"
        run --ipod "$IPOD" --sync "$source"
        expect_status 0 "a sync of one changed, one deleted, one added"
        expect_counts 1 1 1 2
        list_is "$(printf 'Ann1 Lee\nAnn2 Lee\nAnn4 Lee\nBo Roe\nHand Made')"
        grep -q 999 "$CONTACTS/Ann2 Lee.vcf" || fail "Ann2's card was not rewritten"
        [ "$(cat "$CONTACTS/Hand Made.vcf")" = $'hand-made\r' ] || fail "the hand-made card changed"
        # A card removed on the iPod is written again.
        rm "$CONTACTS/Bo Roe.vcf"
        run --ipod "$IPOD" --sync "$source"
        expect_status 0 "a sync after a card was removed on the iPod"
        expect_counts 1 0 0 3
    done
}

# A person whose card name a hand-made card holds: left (exit 1) unless --replace.
cli_sync_name_clash() {
    book_put x u1 "Lee;Ann" 1
    book_put x u2 "Roe;Bo" 2
    printf 'hand-made\r\n' >"$CONTACTS/Ann Lee.vcf"
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 1 "a sync with a name clash, skipped"
    expect_out "Skipped (a card not written by sync has the name): 1"
    [ "$(cat "$CONTACTS/Ann Lee.vcf")" = $'hand-made\r' ] || fail "the hand-made card changed"
    run --ipod "$IPOD" --sync "$WORK/book" --replace
    expect_status 0 "a sync with a name clash, replaced"
    expect_counts 0 1 0 1
    grep -qi '^tel' "$CONTACTS/Ann Lee.vcf" || fail "Ann Lee's card was not replaced"
}

# --dry-run changes nothing; removing most synced cards wants --yes where nobody can answer.
cli_sync_dry_run_and_guard() {
    local i
    for i in 1 2 3 4; do book_put x "u$i" "Lee;Ann$i" "$i"; done
    run --ipod "$IPOD" --sync "$WORK/book" --dry-run
    expect_status 0 "--dry-run"
    expect_out "Add: Ann1 Lee.vcf"
    expect_out "To add: 4"
    [ -z "$(ls -A "$CONTACTS")" ] || fail "--dry-run wrote cards"
    [ ! -e "$IPOD/Kinfolio Sync.json" ] || fail "--dry-run wrote the state"
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 0 "the first sync"
    for i in 1 2 3; do book_drop "u$i"; done
    run --ipod "$IPOD" --sync "$WORK/book" --dry-run
    expect_out "Remove: Ann1 Lee.vcf"
    expect_out "To remove: 3"
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 1 "removing three of four cards without --yes"
    expect_err "give --yes"
    [ "$(ls "$CONTACTS" | wc -l)" -eq 4 ] || fail "cards were removed without --yes"
    run --ipod "$IPOD" --sync "$WORK/book" --yes
    expect_status 0 "removing three of four cards with --yes"
    expect_counts 0 0 3 1
    run --ipod "$IPOD" --sync "$WORK/missing"
    expect_status 1 "a source that isn't there"
    expect_err "$WORK/missing"
}

# A state file on the iPod that names a file outside the contacts folder (a second-hand
# iPod's, a damaged one) is refused before anything is written, naming the file and the
# entry; moved away as the message says, the next sync takes the cards back by their contents.
cli_sync_state_is_input() {
    book_put x u1 "Lee;Ann" 1
    book_put x u2 "Roe;Bo" 2
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 0 "the first sync"
    echo "the user's" >"$WORK/victim.txt"
    python3 - "$IPOD/Kinfolio Sync.json" <<'PY'
import json, sys
path = sys.argv[1]
state = json.load(open(path))
for entry in state["sources"][0]["entries"]:
    for card in entry["cards"]:
        if card["file"] == "Ann Lee.vcf":
            card["file"] = "../../victim.txt"
json.dump(state, open(path, "w"))
PY
    book_drop u1
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 1 "a sync with a state naming a file outside the iPod"
    expect_err "Kinfolio Sync.json"
    expect_err "../../victim.txt"
    expect_err "Move the file away"
    [ "$(cat "$WORK/victim.txt")" = "the user's" ] || fail "the file outside the iPod was touched"
    [ -f "$CONTACTS/Ann Lee.vcf" ] || fail "a card was removed"
    mv "$IPOD/Kinfolio Sync.json" "$WORK/damaged.json"
    run --ipod "$IPOD" --sync "$WORK/book"
    expect_status 0 "a sync without the state"
    expect_counts 0 0 0 1
    book_drop u2
    run --ipod "$IPOD" --sync "$WORK/book" --yes
    expect_status 0 "a sync after the state was rebuilt"
    expect_counts 0 0 1 0
    [ ! -e "$CONTACTS/Bo Roe.vcf" ] || fail "the card taken back was not removed"
    [ -f "$CONTACTS/Ann Lee.vcf" ] || fail "a card the state never knew was removed"
}

# Two syncs of two books at once: the second waits for the first, and both books end known,
# so that the next sync of either finds every card its own.
cli_sync_two_at_once() {
    mkdir -p "$WORK/big" "$WORK/small"
    local i
    for ((i = 0; i < 3000; i++)); do person "b$i" "Big$i;Bea" "$i"; done >"$WORK/big/all.vcf"
    for ((i = 0; i < 300; i++)); do person "s$i" "Small$i;Sam" "$i"; done >"$WORK/small/all.vcf"
    run_twice_at_once --ipod "$IPOD" --sync "$WORK/big" -- --ipod "$IPOD" --sync "$WORK/small"
    [ "$status1" -eq 0 ] && [ "$status2" -eq 0 ] ||
        { cat "$WORK/err1" "$WORK/err2" >"$WORK/err"; fail "exit codes $status1 and $status2"; }
    [ "$(ls "$CONTACTS" | wc -l)" -eq 3300 ] || fail "$(ls "$CONTACTS" | wc -l) cards, not 3300"
    run --ipod "$IPOD" --sync "$WORK/small"
    expect_status 0 "the small book again"
    expect_counts 0 0 0 300
    run --ipod "$IPOD" --sync "$WORK/big"
    expect_status 0 "the big book again"
    expect_counts 0 0 0 3000
}

# The iPod's own contacts folder is no address book.
cli_sync_own_contacts_folder() {
    two_cards
    run --ipod "$IPOD" --sync "$CONTACTS"
    expect_status 1 "a sync with the iPod's own contacts folder"
    expect_err "contacts folder"
    list_is "$(printf 'Ann Lee\nBob Two')"
}

declare -F "cli_$CASE" >/dev/null || { echo "no case $CASE" >&2; exit 2; }
"cli_$CASE"
echo "PASSED $CASE"
