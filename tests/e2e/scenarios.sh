# The end-to-end scenarios: each is run by run-scenario in a fresh mount namespace, X server,
# home and settings folder. The sample image holds Adam Brown, Jane Doe, Lucie Tremblay and
# Zed Brown, so the list reads in that order.

MAIN_SIZE=257x497
ADD_SIZE=504x280
VIEW_SIZE=504x280
NOIPOD_SIZE=313x211
ABOUT_SIZE=361x321

open_add_window() {
    click "$MAINW" "${MAIN[add]}"
    EXCEPT="" wait_window "Kinfolio - Add Contact" "$ADD_SIZE"
    ADDW=$WID
    expect_centred "$ADDW" "$ADD_SIZE" "the Add Contact window"
}

# Cancels the Add Contact window and waits until it is gone.
cancel_add_window() {
    click "$ADDW" "${ADD[cancel]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
}

# Fails unless the Add Contact window is still open after WHAT.
expect_add_window_kept() { # what
    xwininfo -id "$ADDW" | grep -q IsViewable || fail "$1 closed the Add Contact window"
}

# Lets the program handle what was sent before: opens and closes the About window, and
# fails if a question turned up instead.
settle_main() {
    click "$MAINW" "${MAIN[header]}"
    local tries=0
    until [ -n "$(windows_titled "Kinfolio - About..." "$ABOUT_SIZE")" ]; do
        [ -z "$(windows_titled "Kinfolio - View Contact" "$VIEW_SIZE")" ] || fail "$1 (a View Contact window opened)"
        no_window "Kinfolio - Remove Contact" || fail "$1 (a removal question opened)"
        no_window "Export Contact" || fail "$1 (the save dialog opened)"
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 10)) ] || fail "the banner opened no About window"
        sleep 0.1
    done
    EXCEPT="" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
    click "$WID" "${ABOUT[close]}"
    wait_gone "$WID" "About window"
}

# ---- start-up, selection, removal ---------------------------------------------------------

# Start with contacts; Remove the first entry, first answering No (Esc), then Yes (Enter):
# exactly that card leaves the iPod.
scenario_remove_first_contact() {
    make_image
    mount_ipod
    start_with_ipod
    screenshot "remove-main"

    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    screenshot "remove-question"
    keys "$ALERTW" Escape
    wait_gone "$ALERTW" "removal question"
    [ -f "$CONTACTS/Adam Brown.vcf" ] || fail "No to the removal question deleted Adam Brown.vcf"

    # The list was refilled with nothing selected: Remove is disabled until a new click.
    click "$MAINW" "${MAIN[remove]}"
    settle_main "Remove acted with no contact selected"

    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "removal question"
    wait_file "$CONTACTS/Adam Brown.vcf" gone
    exit_main

    umount_ipod
    local cards
    cards=$(image_cards)
    [ "$cards" = $'Jane Doe.vcf\nLucie Tremblay.vcf\nZed Brown.vcf' ] ||
        fail "after removing Adam Brown the iPod holds: $(tr '\n' ',' <<<"$cards")"
}

# ---- scheme setting -----------------------------------------------------------------------

# Opens the Add Contact window, takes its picture and cancels it.
capture_add_window() {
    open_add_window
    capture_window "$ADDW" "$1"
    cancel_add_window
}

# First run stores Green at once; choosing Silver in the combo box changes the window and is
# stored by E&xit; the next run starts in Silver.
scenario_scheme_is_saved() {
    make_image
    mount_ipod
    [ ! -e "$SETTINGS" ] || fail "the settings file exists before the first run"
    start_with_ipod
    wait_file "$SETTINGS"
    [ "$(stored_scheme)" = Green ] || fail "a first run stored Scheme='$(stored_scheme)', not Green"
    screenshot "scheme-before"
    capture_window "$MAINW" "$WORK/before.png"
    capture_add_window "$WORK/add-before.png"

    # Open the list and move from Green to the next entry, Silver.
    choose_next_scheme Silver
    screenshot "scheme-after"
    # Windows opened from now on show the new scheme too.
    capture_add_window "$WORK/add-after.png"
    [ "$(pixels_differing "$WORK/add-before.png" "$WORK/add-after.png")" != 0 ] ||
        fail "the Add Contact window still shows the old scheme"
    [ "$(stored_scheme)" = Green ] || fail "changing the combo box stored the scheme before closing"
    exit_main
    [ "$(stored_scheme)" = Silver ] || fail "after choosing Silver and E&xit the settings hold '$(stored_scheme)'"

    # Next start: Silver again, and closing unchanged stores Silver again.
    start_with_ipod
    capture_window "$MAINW" "$WORK/second.png"
    [ "$(pixels_differing "$WORK/before.png" "$WORK/second.png")" != 0 ] ||
        fail "the second run shows the Green window although Silver was stored"
    exit_main
    [ "$(stored_scheme)" = Silver ] || fail "a run in Silver stored '$(stored_scheme)'"
    umount_ipod
}

# ---- no iPod ------------------------------------------------------------------------------

# No iPod at start: the No iPod window shows (again after OK while none is there); once the
# image is mounted, OK brings up the main window.
scenario_no_ipod_then_ok() {
    # A volume with iPod_Control but no Contacts folder yet: no iPod.
    make_image --cards 0
    MTOOLS_SKIP_CHECK=1 mrd -i "$IMAGE" ::/Contacts || fail "could not remove Contacts from the image"
    mount_ipod
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local first=$WID
    expect_centred "$first" "$NOIPOD_SIZE" "the No iPod window"
    no_window "Kinfolio" "$MAIN_SIZE" || fail "the main window shows before an iPod was found"
    screenshot "noipod-first"

    click "$first" "${NOIPOD[ok]}"
    wait_gone "$first" "first No iPod window"
    EXCEPT="$first" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local second=$WID

    # The iPod made whole without a change of the mounted volumes: only OK finds it.
    mkdir /media/IPOD/Contacts || fail "could not make the Contacts folder"
    click "$second" "${NOIPOD[ok]}"
    wait_gone "$second" "second No iPod window"
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    MAINW=$WID
    expect_centred "$MAINW" "$MAIN_SIZE" "the main window"
    screenshot "noipod-then-main"
    exit_and_unmount
}

# The iPod mounted while the No iPod window is up is found without a click.
scenario_ipod_noticed_when_mounted() {
    make_image
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local w=$WID
    mount_ipod
    wait_gone "$w" "No iPod window"
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    MAINW=$WID
    no_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE" || fail "a No iPod window came back"
    expect_centred "$MAINW" "$MAIN_SIZE" "the main window"
    exit_and_unmount
}

# No iPod, then &Exit: exit code 1, the main window never shown, and a first run has stored
# Green all the same.
scenario_no_ipod_exit() {
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    local w=$WID
    click "$w" "${NOIPOD[exit]}"
    wait_app_exit
    [ "$APP_STATUS" -eq 1 ] || fail "&Exit in the No iPod window gave exit code $APP_STATUS, not 1"
    [ "$(stored_scheme)" = Green ] || fail "a first run ended by &Exit stored '$(stored_scheme)', not Green"

    # Enter presses the focused &OK: the window comes back (still no iPod).
    preset_scheme Pink
    start_app
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    w=$WID
    keys "$w" Return
    wait_gone "$w" "No iPod window"
    EXCEPT="$w" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    click "$WID" "${NOIPOD[exit]}"
    wait_app_exit
    [ "$APP_STATUS" -eq 1 ] || fail "&Exit gave exit code $APP_STATUS, not 1"
    [ "$(stored_scheme)" = Pink ] || fail "&Exit changed the stored scheme Pink to '$(stored_scheme)'"
}

# ---- the placeholder and a contact named "No Contacts" -----------------------------------

# An empty iPod lists the placeholder, which can't be viewed or removed; a real contact
# named "No Contacts" heading the list can be viewed and removed like any other.
scenario_no_contacts_placeholder() {
    make_image --cards 0
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[remove]}"
    click "$MAINW" "${MAIN[view]}"
    settle_main "the placeholder No Contacts could be acted on"
    click "$MAINW" "${MAIN[list1]}" 2
    settle_main "a double click on the placeholder did something"
    exit_and_unmount

    put_card "No Contacts.vcf" No Contacts
    put_card "Zed Brown.vcf" Zed Brown
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local w=$WID
    screenshot "no-contacts-contact-view"
    click "$w" "${VIEW[close]}"
    wait_gone "$w" "View Contact window"
    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "removal question"
    wait_file "$CONTACTS/No Contacts.vcf" gone
    [ -f "$CONTACTS/Zed Brown.vcf" ] || fail "removing No Contacts removed Zed Brown too"
    exit_and_unmount
    [ "$(image_cards)" = "Zed Brown.vcf" ] || fail "the iPod holds: $(image_cards | tr '\n' ,)"
}

# ---- adding -------------------------------------------------------------------------------

# A name the iPod's file system can't hold: the error is shown, nothing is written, and the
# Add Contact window stays open with its entries; fixing the name then adds the contact.
scenario_refused_name() {
    make_image
    mount_ipod
    start_with_ipod
    local before
    before=$(ls "$CONTACTS")
    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Jane:"
    type_into "$ADDW" "${ADD[last]}" "Doe"
    click "$ADDW" "${ADD[add]}"
    EXCEPT="$MAINW $ADDW" wait_new_window
    local error=$WID
    screenshot "error-refused-name"
    keys "$error" Return
    wait_gone "$error" "error message"
    expect_add_window_kept "the refused name"
    [ "$(ls "$CONTACTS")" = "$before" ] || fail "the refused name changed the contacts folder: $(ls "$CONTACTS" | tr '\n' ,)"

    # The entries were kept: remove the colon from the end of the first name and add again.
    click "$ADDW" "${ADD[first]}"
    keys "$ADDW" End BackSpace
    click "$ADDW" "${ADD[add]}"
    wait_alert "Kinfolio - Add Contact" # Jane Doe exists: the replace question
    keys "$ALERTW" Return
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    exit_and_unmount
    card_bytes Jane Doe >"$WORK/expected.vcf"
    image_card "Jane Doe.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Jane Doe.vcf after the corrected name"
    expect_card_count 4 "after the corrected name"
}

# Letters outside ASCII are typed and written in the card encoding (Windows-1252 for the
# C.UTF-8 locale, as for every Western one). They go into the fields only: fusefat refuses
# file names outside ASCII (EPERM), which a real FAT volume would take.
scenario_add_non_ascii() {
    make_image --cards 0
    mount_ipod
    start_with_ipod
    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Zoe"
    type_into "$ADDW" "${ADD[last]}" "Muller"
    type_into "$ADDW" "${ADD[city]}" "Köln"
    type_into "$ADDW" "${ADD[country]}" "Deutschland"
    type_into "$ADDW" "${ADD[note]}" "Grüße, Zoë"
    click "$ADDW" "${ADD[add]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    wait_file "$CONTACTS/Zoe Muller.vcf"
    card_bytes "Zoe" "Muller" "" "Köln" "" "Deutschland" "" "" "" "" "Grüße, Zoë" |
        iconv -f UTF-8 -t WINDOWS-1252 >"$WORK/expected.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$CONTACTS/Zoe Muller.vcf" "the card of Zoe Muller"
    exit_and_unmount
    image_card "Zoe Muller.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Zoe Muller.vcf on the image"
}

# A city outside ASCII reaches the FAT32 image in the card encoding: "Montréal" as
# 4D 6F 6E 74 72 E9 61 6C (Windows-1252), not as UTF-8's C3 A9; and it views back as typed.
# A CardEncoding setting that names no encoding is said once, and the system's is used.
scenario_add_city_in_card_encoding() {
    make_image --cards 0
    mount_ipod
    preset_scheme Green
    printf 'CardEncoding=no-such-encoding\n' >>"$SETTINGS"
    start_app
    EXCEPT="" wait_new_window
    local error=$WID
    window_geometry "$error"
    [ "${WW}x${WH}" != "$MAIN_SIZE" ] || fail "no message about the unknown CardEncoding before the main window"
    screenshot "error-unknown-card-encoding"
    keys "$error" Return
    wait_gone "$error" "message about the setting"
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    MAINW=$WID

    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Marie"
    type_into "$ADDW" "${ADD[last]}" "Roy"
    type_into "$ADDW" "${ADD[city]}" "Montréal"
    click "$ADDW" "${ADD[add]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    wait_file "$CONTACTS/Marie Roy.vcf"
    # Nothing but the message said that the setting is unknown: the card is in Windows-1252.
    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local view=$WID
    [ "$(field_text "$view" "${ADD[city]}")" = "Montréal" ] || fail "the View Contact window shows the city as '$(field_text "$view" "${ADD[city]}")'"
    click "$view" "${VIEW[close]}"
    wait_gone "$view" "View Contact window"
    exit_main
    grep -q '^CardEncoding=no-such-encoding$' "$SETTINGS" || fail "the CardEncoding setting was not kept: $(cat "$SETTINGS")"
    umount_ipod

    image_card "Marie Roy.vcf" >"$WORK/found.vcf"
    grep -q $'^adr;home:;;;Montr\xe9al;;;\r$' "$WORK/found.vcf" ||
        fail "the city is not 'Montr' E9 'al' on the image: $(od -An -tx1 "$WORK/found.vcf" | tr -s ' \n' ' ')"
    ! grep -q $'\xc3\xa9' "$WORK/found.vcf" || fail "the card on the image holds UTF-8's C3 A9"
    card_bytes Marie Roy "" "Montréal" | iconv -f UTF-8 -t WINDOWS-1252 >"$WORK/expected.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Marie Roy.vcf on the image"
}

# Add Jane Doe to an empty iPod: the image holds the 140-byte card, byte for byte.
scenario_add_contact() {
    make_image --cards 0
    mount_ipod
    start_with_ipod
    open_add_window
    screenshot "add-window"
    type_into "$ADDW" "${ADD[first]}" "Jane"
    type_into "$ADDW" "${ADD[last]}" "Doe"
    click "$ADDW" "${ADD[add]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    wait_file "$CONTACTS/Jane Doe.vcf"
    exit_and_unmount

    card_bytes Jane Doe >"$WORK/expected.vcf"
    [ "$(wc -c <"$WORK/expected.vcf")" -eq 140 ] || fail "the expected card is not 140 bytes"
    image_card "Jane Doe.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Jane Doe.vcf on the iPod is not the 140-byte card"
    [ "$(image_cards)" = "Jane Doe.vcf" ] || fail "the iPod holds more than Jane Doe.vcf: $(image_cards | tr '\n' ,)"
}

# Everything from the keyboard: Alt+A opens the Add Contact window, Tab walks the eleven
# fields in their order, Enter presses nothing and adds no line to the note, Ctrl+Enter
# does, Alt+A adds; the main window has the keyboard again afterwards.
scenario_add_by_keyboard() {
    make_image --cards 0
    mount_ipod
    start_with_ipod
    keys "$MAINW" alt+a
    EXCEPT="" wait_window "Kinfolio - Add Contact" "$ADD_SIZE"
    ADDW=$WID
    local t="xdotool type --delay 20 --"
    xdotool windowfocus --sync "$ADDW"
    $t "Jane"
    xdotool key Return # presses nothing
    xdotool key Tab; $t "Doe"
    xdotool key Return
    xdotool key Tab; $t "12 Elm Road"
    xdotool key Tab; $t "Halifax"
    xdotool key Tab; $t "NS"
    xdotool key Tab; $t "Canada"
    xdotool key Tab; $t "902-555-0100"
    xdotool key Tab; $t "902-555-0101"
    xdotool key Tab; $t "jane@doe.example"
    xdotool key Tab; $t "www.doe.example"
    xdotool key Tab; $t "one"
    xdotool key Return; $t "two"
    xdotool key ctrl+Return; $t "three"
    screenshot "add-by-keyboard"
    [ ! -e "$CONTACTS/Jane Doe.vcf" ] || fail "Enter added the contact"
    xdotool key alt+a
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    wait_file "$CONTACTS/Jane Doe.vcf"
    card_bytes Jane Doe "12 Elm Road" Halifax NS Canada 902-555-0100 902-555-0101 \
        jane@doe.example www.doe.example $'onetwo\r\nthree' >"$WORK/expected.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$CONTACTS/Jane Doe.vcf" "the card typed from the keyboard"

    # The main window took the keyboard back when the Add Contact window closed.
    xdotool key alt+a
    EXCEPT="" wait_window "Kinfolio - Add Contact" "$ADD_SIZE"
    ADDW=$WID
    xdotool key alt+c
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    exit_and_unmount
    image_card "Jane Doe.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Jane Doe.vcf on the image"
}

# Add Jane Doe again, with a phone number: the replace question; No keeps the old card and
# the window; Add again and Yes replaces the card.
scenario_replace_contact() {
    make_image
    mount_ipod
    start_with_ipod
    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Jane"
    type_into "$ADDW" "${ADD[last]}" "Doe"
    type_into "$ADDW" "${ADD[phone]}" "902-555-0100"
    click "$ADDW" "${ADD[add]}"
    wait_alert "Kinfolio - Add Contact"
    screenshot "replace-question"
    keys "$ALERTW" Escape # Esc answers No
    wait_gone "$ALERTW" "replace question"
    card_bytes Jane Doe >"$WORK/old.vcf"
    expect_same_bytes "$WORK/old.vcf" "$CONTACTS/Jane Doe.vcf" "answering No changed Jane Doe.vcf"
    expect_add_window_kept "answering No"

    click "$ADDW" "${ADD[add]}"
    wait_alert "Kinfolio - Add Contact"
    keys "$ALERTW" Return # Yes is the default
    wait_gone "$ALERTW" "replace question"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    exit_and_unmount

    card_bytes Jane Doe "" "" "" "" 902-555-0100 >"$WORK/expected.vcf"
    image_card "Jane Doe.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/expected.vcf" "$WORK/found.vcf" "Yes did not replace Jane Doe.vcf with the new card"
}

# Both names empty, then the last name empty: the missing-name alert each time, nothing
# written, the window stays open; Cancel writes nothing.
scenario_missing_name_alert() {
    make_image
    mount_ipod
    start_with_ipod
    local before
    before=$(ls "$CONTACTS")
    open_add_window
    click "$ADDW" "${ADD[add]}"
    wait_alert "Kinfolio - Add Contact"
    screenshot "missing-name-alert"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "missing-name alert"

    type_into "$ADDW" "${ADD[first]}" "Jane"
    click "$ADDW" "${ADD[add]}"
    wait_alert "Kinfolio - Add Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "missing-name alert"
    expect_add_window_kept "the missing-name alert"

    cancel_add_window
    [ "$(ls "$CONTACTS")" = "$before" ] || fail "the missing-name cases changed the contacts folder"
    exit_and_unmount
}

# ---- viewing ------------------------------------------------------------------------------

# View through the button and through a double click; closing writes nothing.
scenario_view_contact() {
    make_image
    local before
    before=$(md5sum <"$IMAGE")
    mount_ipod
    start_with_ipod

    click "$MAINW" "${MAIN[list3]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local w=$WID
    expect_centred "$w" "$VIEW_SIZE" "the View Contact window"
    screenshot "view-window"
    click "$w" "${VIEW[close]}"
    wait_gone "$w" "View Contact window"

    click "$MAINW" "${MAIN[list2]}" 2
    EXCEPT="$w" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    w=$WID
    keys "$w" alt+c
    wait_gone "$w" "View Contact window"
    exit_and_unmount
    image_cards | grep -qx "Lucie Tremblay.vcf" || fail "viewing removed a card"
    MTOOLS_SKIP_CHECK=1 mtype -i "$IMAGE" "::/Contacts/Lucie Tremblay.vcf" >"$WORK/lucie.vcf"
    [ "$(wc -c <"$WORK/lucie.vcf")" -eq 271 ] || fail "viewing changed Lucie Tremblay.vcf"
}

# A card another program wrote (vCard 3.0: folded lines, escapes, grouped and typed
# properties, UTF-8) views with its fields in place (the postal code after the city); their
# text is read back through the clipboard.
scenario_view_other_writers_card() {
    make_image --cards 0
    printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "PRODID:-//Example//Address Book 1.0//EN" \
        "N:Tremblay;Élodie;;;" "FN:Élodie Tremblay" "ORG:Example\, Inc." \
        "item1.TEL;type=CELL:+1 514 555 0199" "TEL;TYPE=WORK,FAX:+1 514 555 0100" \
        "item2.ADR;TYPE=HOME:;;1200 rue Peel;Montréal;QC;H3B 2T6;Canada" \
        "EMAIL;TYPE=INTERNET,PREF:elodie@example.com" "URL:http\://example.com/elodie" \
        "NOTE:First line\nsecond line\, with a comma and a long tail that the writer" \
        " folded" "END:VCARD" >"$WORK/other.vcf"
    MTOOLS_SKIP_CHECK=1 mcopy -o -i "$IMAGE" "$WORK/other.vcf" "::/Contacts/Elodie Tremblay.vcf" ||
        fail "could not put the card into the image"
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local view=$WID field want got
    screenshot "view-other-writers-card"
    for field in "first:Élodie" "last:Tremblay" "address:1200 rue Peel" "city:Montréal H3B 2T6" \
        "province:QC" "country:Canada" "phone:+1 514 555 0199" "fax:+1 514 555 0100" \
        "email:elodie@example.com" "website:http://example.com/elodie"; do
        want=${field#*:}
        got=$(field_text "$view" "${ADD[${field%%:*}]}")
        [ "$got" = "$want" ] || fail "View Contact shows ${field%%:*} as '$got', not '$want'"
    done
    click "$view" "${VIEW[close]}"
    wait_gone "$view" "View Contact window"
    exit_and_unmount
    image_card "Elodie Tremblay.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/other.vcf" "$WORK/found.vcf" "viewing changed the other writer's card"
}

# A card deleted behind the program's back: View shows the error naming the file, opens no
# window, and the program goes on.
scenario_view_deleted_card() {
    make_image
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[list2]}"
    rm "$CONTACTS/Jane Doe.vcf"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="$MAINW" wait_new_window
    local error=$WID
    [ "$(xdotool getwindowname "$error")" != "Kinfolio - View Contact" ] ||
        fail "the View Contact window opened for a card that is gone"
    screenshot "error-card-gone"
    keys "$error" Return
    wait_gone "$error" "error message"
    no_window "Kinfolio - View Contact" || fail "the View Contact window opened after the error"
    # The list was not refilled: Jane Doe is still selected and View still enabled.
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="$MAINW" wait_new_window
    error=$WID
    [ "$(xdotool getwindowname "$error")" != "Kinfolio - View Contact" ] ||
        fail "the View Contact window opened for a card that is gone"
    keys "$error" Return
    wait_gone "$error" "error message"
    # And the next contact views as ever.
    click "$MAINW" "${MAIN[list3]}"
    click "$MAINW" "${MAIN[view]}"
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    click "$WID" "${VIEW[close]}"
    wait_gone "$WID" "View Contact window"
    exit_and_unmount
}

# The iPod goes away while the program runs (its fusefat is killed, so every access fails
# as on an unplugged device): removing shows an error naming the contacts folder, adding
# shows one naming the card, and the program goes on and exits normally.
scenario_ipod_unplugged() {
    make_image
    mount_ipod
    start_with_ipod
    local fuse_pid
    fuse_pid=$(ipod_fusefat_pid) || fail "no fusefat process serves /media/IPOD"
    kill -KILL "$fuse_pid"
    ls /media/IPOD/Contacts >/dev/null 2>&1 && fail "the volume still answers after its fusefat was killed"

    click "$MAINW" "${MAIN[list1]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "removal question"
    EXCEPT="$MAINW" wait_new_window
    local error=$WID
    screenshot "error-ipod-gone-remove"
    keys "$error" Return
    wait_gone "$error" "error message"

    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Jane"
    type_into "$ADDW" "${ADD[last]}" "Roe"
    click "$ADDW" "${ADD[add]}"
    EXCEPT="$MAINW $ADDW" wait_new_window
    error=$WID
    screenshot "error-ipod-gone-add"
    keys "$error" Return
    wait_gone "$error" "error message"
    expect_add_window_kept "a failed write"
    cancel_add_window
    # The list's refill after the window closed can't read the folder either.
    EXCEPT="$MAINW" wait_new_window
    error=$WID
    keys "$error" Return
    wait_gone "$error" "error message"
    exit_main
    fusermount -u /media/IPOD || fail "could not unmount the dead volume"
    expect_card_count 4 "the image lost cards"
}

# ---- export -------------------------------------------------------------------------------

# Types a full path into the save dialog and confirms it.
export_selected_to() { # list-entry path [screenshot-name]
    click "$MAINW" "${MAIN[$1]}"
    click "$MAINW" "${MAIN[export]}"
    EXCEPT="" wait_window "Export Contact"
    local dialog=$WID
    [ -z "${3:-}" ] || screenshot "$3"
    xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 10 -- "$2"
    keys "$dialog" Return
    EXPORTW=$dialog
}

# Export Jane Doe and Lucie Tremblay (a two-line note) to typed paths: the files equal the
# cards byte for byte, a name typed without extension gets none, and replacing an existing
# file is asked first and then leaves nothing of the old content.
scenario_export_contact() {
    make_image
    mount_ipod
    local out="$WORK/exported"
    mkdir -p "$out"
    start_with_ipod

    export_selected_to list2 "$out/Jane.vcf" "export-dialog"
    wait_gone "$EXPORTW" "save dialog"
    wait_file "$out/Jane.vcf"
    expect_same_bytes "$CONTACTS/Jane Doe.vcf" "$out/Jane.vcf" "the exported Jane.vcf differs from the card"

    export_selected_to list3 "$out/lucie"
    wait_gone "$EXPORTW" "save dialog"
    wait_file "$out/lucie"
    [ ! -e "$out/lucie.vcf" ] || fail "an extension was added to the typed name"
    expect_same_bytes "$CONTACTS/Lucie Tremblay.vcf" "$out/lucie" "the exported lucie differs from the card"

    head -c 4000 /dev/zero | tr '\0' x >"$out/old.vcf"
    export_selected_to list1 "$out/old.vcf"
    EXCEPT="$EXPORTW" wait_window "Export Contact"
    local question=$WID
    screenshot "export-replace-question"
    keys "$question" alt+y
    wait_gone "$EXPORTW" "save dialog"
    local tries=0
    until cmp -s "$CONTACTS/Adam Brown.vcf" "$out/old.vcf"; do
        [ $((tries += 1)) -le $((E2E_TIMEOUT * 20)) ] || break
        sleep 0.05
    done
    expect_same_bytes "$CONTACTS/Adam Brown.vcf" "$out/old.vcf" "the replaced old.vcf does not equal Adam Brown's card"

    # Cancelling writes nothing.
    local listing
    listing=$(ls -l "$out")
    click "$MAINW" "${MAIN[list2]}"
    click "$MAINW" "${MAIN[export]}"
    EXCEPT="" wait_window "Export Contact"
    keys "$WID" Escape
    wait_gone "$WID" "save dialog"
    settle_main "after a cancelled export"
    [ "$(ls -l "$out")" = "$listing" ] || fail "a cancelled export wrote into $out"
    [ ! -e "/Jane Doe.vcf" ] || fail "a cancelled export wrote /Jane Doe.vcf"
    exit_and_unmount
    expect_card_count 4 "exporting changed the cards on the iPod"
}

# Export over an existing file and over a symbolic link to one (outside the FAT volume):
# each gets the card's bytes, keeps its mode, and the link stays a link to its target.
scenario_export_over_existing() {
    make_image
    mount_ipod
    local out="$WORK/exported"
    mkdir -p "$out"
    head -c 3000 /dev/zero | tr '\0' o >"$out/existing.vcf"
    chmod 0640 "$out/existing.vcf"
    head -c 3000 /dev/zero | tr '\0' t >"$out/target.vcf"
    chmod 0604 "$out/target.vcf"
    ln -s target.vcf "$out/link.vcf"
    start_with_ipod

    local target
    for target in existing.vcf link.vcf; do
        export_selected_to list2 "$out/$target"
        EXCEPT="$EXPORTW" wait_window "Export Contact" # the file exists: replace it?
        keys "$WID" alt+y
        wait_gone "$EXPORTW" "save dialog"
        settle_main "after exporting over $target"
    done
    exit_main

    expect_same_bytes "$CONTACTS/Jane Doe.vcf" "$out/existing.vcf" "the existing file does not hold the card"
    [ "$(stat -c %a "$out/existing.vcf")" = 640 ] || fail "the existing file's mode became $(stat -c %a "$out/existing.vcf")"
    [ -L "$out/link.vcf" ] || fail "the symbolic link was replaced by a plain file"
    [ "$(readlink "$out/link.vcf")" = target.vcf ] || fail "the link now points to $(readlink "$out/link.vcf")"
    expect_same_bytes "$CONTACTS/Jane Doe.vcf" "$out/target.vcf" "the link's target does not hold the card"
    [ "$(stat -c %a "$out/target.vcf")" = 604 ] || fail "the link target's mode became $(stat -c %a "$out/target.vcf")"
    [ "$(ls -A "$out" | sort | tr '\n' ,)" = "existing.vcf,link.vcf,target.vcf," ] ||
        fail "the export folder holds: $(ls -A "$out" | tr '\n' ,)"
    umount_ipod
}

# Export onto the card itself, spelt in other letter case (the FAT volume ignores case):
# the error is shown and the card stays whole. A read-only target is refused by the dialog
# before anything is written.
scenario_export_refusals() {
    make_image
    mount_ipod
    local out="$WORK/exported"
    mkdir -p "$out"
    start_with_ipod

    export_selected_to list2 "/media/IPOD/CONTACTS/jane doe.vcf"
    EXCEPT="$EXPORTW" wait_window "Export Contact" # the file exists: replace it?
    keys "$WID" alt+y
    wait_gone "$EXPORTW" "save dialog"
    EXCEPT="$MAINW" wait_new_window
    local error=$WID
    screenshot "error-export-onto-itself"
    keys "$error" Return
    wait_gone "$error" "error message"
    card_bytes Jane Doe >"$WORK/jane.vcf"
    expect_same_bytes "$WORK/jane.vcf" "$CONTACTS/Jane Doe.vcf" "exporting onto the card changed it"
    # The list was refilled after the failed copy: nothing selected, Export disabled.
    click "$MAINW" "${MAIN[export]}"
    settle_main "after a failed export the list kept its selection"

    printf 'old\r\n' >"$out/read-only.vcf"
    chmod 0444 "$out/read-only.vcf"
    export_selected_to list1 "$out/read-only.vcf"
    EXCEPT="$EXPORTW" wait_window "Export Contact"
    local refusal=$WID
    screenshot "export-read-only-refused"
    keys "$refusal" Return
    wait_gone "$refusal" "refusal"
    xwininfo -id "$EXPORTW" | grep -q IsViewable || fail "the dialog closed after refusing the read-only file"
    keys "$EXPORTW" Escape
    wait_gone "$EXPORTW" "save dialog"
    [ "$(cat "$out/read-only.vcf")" = $'old\r' ] || fail "the read-only file was written"

    # After the exports the current folder is the contacts folder again: a new card goes there.
    open_add_window
    type_into "$ADDW" "${ADD[first]}" "Ann"
    type_into "$ADDW" "${ADD[last]}" "Lee"
    click "$ADDW" "${ADD[add]}"
    wait_gone "$ADDW" "Add Contact window"
    ADDW=""
    wait_file "$CONTACTS/Ann Lee.vcf"
    [ ! -e "/Ann Lee.vcf" ] && [ ! -e "$out/Ann Lee.vcf" ] || fail "a card was written outside the contacts folder"
    exit_and_unmount
    image_card "Jane Doe.vcf" >"$WORK/found.vcf"
    expect_same_bytes "$WORK/jane.vcf" "$WORK/found.vcf" "Jane Doe.vcf on the image after exporting onto it"
}

# ---- About --------------------------------------------------------------------------------

# The banner opens the About window; Close (click) and Alt+C close it; each opening is fresh.
scenario_about_window() {
    make_image
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[header]}"
    EXCEPT="" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
    local w=$WID
    expect_centred "$w" "$ABOUT_SIZE" "the About window"
    screenshot "about-window"
    click "$w" "${ABOUT[close]}"
    wait_gone "$w" "About window"

    click "$MAINW" "${MAIN[header]}"
    EXCEPT="$w" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
    w=$WID
    keys "$w" alt+c
    wait_gone "$w" "About window"
    exit_and_unmount
}

# ---- screen readers ------------------------------------------------------------------------

# Every window as a screen reader walks it, through AT-SPI on a private session bus
# (atspi_walk.py): every button, field, list and link named, the banner a button "About
# Kinfolio", View Contact's fields named by their labels, an alert with the alert role, the
# No iPod message one text.
scenario_accessibility_tree() {
    command -v dbus-run-session >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ] &&
        /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
        skip "AT-SPI (at-spi2-core, python3-pyatspi) is not installed"
    make_image
    mount_ipod
    dbus-run-session -- /usr/bin/python3 "$HERE/atspi_walk.py" "$KINFOLIO" "$WORK" ipod ||
        fail "the windows with the iPod failed the walk"
    umount_ipod
    dbus-run-session -- /usr/bin/python3 "$HERE/atspi_walk.py" "$KINFOLIO" "$WORK" noipod ||
        fail "the No iPod window failed the walk"
}

# ---- pictures of every window in every scheme ---------------------------------------------

scenario_screenshots() {
    make_image
    local scheme w
    for scheme in Blue Pink Green Silver; do
        preset_scheme "$scheme"
        start_app
        EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
        w=$WID
        screenshot "$scheme-noipod"
        mount_ipod
        # The window notices the iPod by itself.
        wait_gone "$w" "No iPod window"
        EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
        MAINW=$WID
        screenshot "$scheme-main"

        open_add_window
        screenshot "$scheme-add"
        click "$ADDW" "${ADD[add]}"
        wait_alert "Kinfolio - Add Contact"
        screenshot "$scheme-alert-missing-name"
        keys "$ALERTW" Return
        wait_gone "$ALERTW"
        type_into "$ADDW" "${ADD[first]}" "Jane"
        type_into "$ADDW" "${ADD[last]}" "Doe"
        click "$ADDW" "${ADD[add]}"
        wait_alert "Kinfolio - Add Contact"
        screenshot "$scheme-alert-replace"
        keys "$ALERTW" Escape
        wait_gone "$ALERTW"
        cancel_add_window

        click "$MAINW" "${MAIN[list1]}"
        click "$MAINW" "${MAIN[remove]}"
        wait_alert "Kinfolio - Remove Contact"
        screenshot "$scheme-alert-remove"
        keys "$ALERTW" Escape
        wait_gone "$ALERTW"

        click "$MAINW" "${MAIN[list3]}"
        click "$MAINW" "${MAIN[view]}"
        EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
        w=$WID
        screenshot "$scheme-view"
        click "$w" "${VIEW[close]}"
        wait_gone "$w"

        click "$MAINW" "${MAIN[list2]}"
        click "$MAINW" "${MAIN[export]}"
        EXCEPT="" wait_window "Export Contact"
        w=$WID
        screenshot "$scheme-export"
        keys "$w" Escape
        wait_gone "$w"

        click "$MAINW" "${MAIN[header]}"
        EXCEPT="" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
        w=$WID
        screenshot "$scheme-about"
        click "$w" "${ABOUT[close]}"
        wait_gone "$w"

        exit_main
        [ "$(stored_scheme)" = "$scheme" ] || fail "a run in $scheme stored '$(stored_scheme)'"
        umount_ipod
    done
    expect_card_count 4 "taking the pictures changed the cards"
}

# ---- import and back-up -------------------------------------------------------------------

# A book of three cards, the second of which names nobody (not readable), in 3.0 and 2.1.
write_import_book() { # file
    printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "N:Smith;Bob;;;" "TEL;TYPE=CELL:555 0102" "END:VCARD" \
        "BEGIN:VCARD" "VERSION:3.0" "TEL:555" "END:VCARD" \
        "BEGIN:VCARD" "VERSION:2.1" "N:Doe;Jane" "TEL;HOME:555 0199" "END:VCARD" >"$1"
}

# The command line on the mounted image: --list, --import with an unreadable card (exit 1),
# again (skipped), --replace, --export-all then an import into an emptied Contacts folder
# gives the same files, and no iPod at all.
scenario_command_line() {
    make_image
    mount_ipod
    local out status
    out=$("$KINFOLIO" --ipod /media/IPOD --list) || fail "--list failed"
    [ "$out" = $'Adam Brown\nJane Doe\nLucie Tremblay\nZed Brown' ] || fail "--list printed: $out"

    local jane_before="$WORK/jane-before.vcf"
    cp "$CONTACTS/Jane Doe.vcf" "$jane_before"
    write_import_book "$WORK/book.vcf"
    status=0
    out=$("$KINFOLIO" --ipod /media/IPOD --import "$WORK/book.vcf" 2>&1) || status=$?
    [ "$status" -eq 1 ] || fail "--import with an unreadable card ended with $status, not 1: $out"
    grep -q '^Imported: 1$' <<<"$out" || fail "--import summary: $out"
    grep -q '^Skipped (already on the iPod): 1$' <<<"$out" || fail "--import summary: $out"
    grep -qF "card 2 of \"$WORK/book.vcf\"" <<<"$out" || fail "the unreadable card is not named: $out"
    [ -f "$CONTACTS/Bob Smith.vcf" ] || fail "Bob Smith was not imported"
    expect_same_bytes "$jane_before" "$CONTACTS/Jane Doe.vcf" "--import without --replace changed Jane Doe"

    status=0
    out=$("$KINFOLIO" --ipod /media/IPOD --import "$WORK/book.vcf" 2>&1) || status=$?
    grep -q '^Imported: 0$' <<<"$out" && grep -q '^Skipped (already on the iPod): 2$' <<<"$out" ||
        fail "the second --import: $out"

    out=$("$KINFOLIO" --ipod /media/IPOD --import --replace "$WORK/book.vcf" 2>&1) || true
    grep -q '^Replaced: 2$' <<<"$out" || fail "--replace: $out"
    cmp -s "$jane_before" "$CONTACTS/Jane Doe.vcf" && fail "--replace left Jane Doe as she was"
    grep -q '^tel;home:555 0199' "$CONTACTS/Jane Doe.vcf" || fail "--replace did not write the imported Jane Doe"

    local backup="$WORK/backup.vcf" saved="$WORK/saved"
    "$KINFOLIO" --ipod /media/IPOD --export-all "$backup" >/dev/null || fail "--export-all failed"
    mkdir -p "$saved"
    cp "$CONTACTS"/*.vcf "$saved/"
    rm -f "$CONTACTS"/*.vcf
    "$KINFOLIO" --ipod /media/IPOD --import "$backup" >"$WORK/restore.log" ||
        fail "importing the back-up failed: $(cat "$WORK/restore.log")"
    diff <(cd "$saved" && ls) <(cd "$CONTACTS" && ls) >&2 || fail "the restored cards are named differently"
    local card
    for card in "$saved"/*.vcf; do
        expect_same_bytes "$card" "$CONTACTS/$(basename "$card")" "restored $(basename "$card") differs"
    done
    umount_ipod
    expect_card_count 5 "after the restore"

    status=0
    "$KINFOLIO" --list >"$WORK/none.out" 2>"$WORK/none.err" || status=$?
    [ "$status" -eq 1 ] || fail "--list without an iPod ended with $status, not 1"
    grep -q "No iPod found" "$WORK/none.err" || fail "no 'No iPod found' on stderr: $(cat "$WORK/none.err")"
    [ ! -s "$WORK/none.out" ] || fail "--list without an iPod printed: $(cat "$WORK/none.out")"
}

# Import Contacts… from the list's context menu: the file dialog answered by typing the
# path, the question about Jane Doe answered Skip, a progress window for a long import and
# one summary; then Export All Contacts… writes every card in list order.
scenario_context_menu_import() {
    make_image
    mount_ipod
    write_import_book "$WORK/book.vcf"
    local jane_before="$WORK/jane-before.vcf"
    cp "$CONTACTS/Jane Doe.vcf" "$jane_before"
    start_with_ipod

    choose_from_list_menu 1
    EXCEPT="" wait_window "Import Contacts"
    local dialog=$WID
    screenshot "import-dialog"
    xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 10 -- "$WORK/book.vcf"
    keys "$dialog" Return
    wait_alert "Kinfolio - Import Contacts"
    screenshot "import-question"
    keys "$ALERTW" alt+s
    wait_gone "$ALERTW" "question"
    wait_alert "Kinfolio - Import Contacts"
    screenshot "import-summary"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "summary"
    [ -f "$CONTACTS/Bob Smith.vcf" ] || fail "Bob Smith was not imported"
    expect_same_bytes "$jane_before" "$CONTACTS/Jane Doe.vcf" "Skip changed Jane Doe"

    # Many cards: the progress window comes up; the import then ends with its summary.
    local i
    for ((i = 0; i < 300; i++)); do
        printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "N:Many;Person$i;;;" "TEL:555 $i" "END:VCARD"
    done >"$WORK/many.vcf"
    choose_from_list_menu 1
    EXCEPT="$dialog" wait_window "Import Contacts"
    dialog=$WID
    xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 10 -- "$WORK/many.vcf"
    keys "$dialog" Return
    EXCEPT="" wait_window "Kinfolio - Import Contacts"
    local progress=$WID
    screenshot "import-progress"
    mkdir -p "$ARTIFACTS"
    capture_window "$progress" "$ARTIFACTS/import-progress-window.png"
    # fusefat writes slowly: give the whole import its time.
    E2E_TIMEOUT=300 wait_gone "$progress" "progress window"
    wait_alert "Kinfolio - Import Contacts"
    capture_window "$ALERTW" "$ARTIFACTS/import-summary-window.png"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "summary"
    [ "$(ls "$CONTACTS" | wc -l)" -eq 305 ] || fail "$(ls "$CONTACTS" | wc -l) cards after the long import, not 305"

    choose_from_list_menu 2
    EXCEPT="" wait_window "Export All Contacts"
    dialog=$WID
    xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 10 -- "$WORK/all.vcf"
    keys "$dialog" Return
    wait_file "$WORK/all.vcf"
    wait_gone "$dialog" "save dialog"
    "$KINFOLIO" --ipod /media/IPOD --export-all "$WORK/all-cli.vcf" >/dev/null
    expect_same_bytes "$WORK/all-cli.vcf" "$WORK/all.vcf" "Export All Contacts… differs from --export-all"
    exit_and_unmount
}

# ---- the iPod going and coming back, and Eject ------------------------------------------

# Removes the second entry of the list, answering the question with Enter (Yes).
remove_second_entry() {
    click "$MAINW" "${MAIN[list2]}"
    click "$MAINW" "${MAIN[remove]}"
    wait_alert "Kinfolio - Remove Contact"
    keys "$ALERTW" Return
    wait_gone "$ALERTW" "removal question"
}

# Waits for the main window to give way to a No iPod window; sets NOIPODW.
expect_main_gives_way() {
    EXCEPT="" wait_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE"
    NOIPODW=$WID
    expect_centred "$NOIPODW" "$NOIPOD_SIZE" "the No iPod window"
    wait_gone "$MAINW" "main window, whose iPod has gone,"
}

# Waits for the iPod mounted again to be noticed: the No iPod window goes by itself and the
# same main window comes back.
expect_main_comes_back() {
    wait_gone "$NOIPODW" "No iPod window"
    EXCEPT="" wait_window "Kinfolio" "$MAIN_SIZE"
    [ "$WID" = "$MAINW" ] || fail "another main window came back"
}

# The iPod unplugged under the open main window: the No iPod window shows instead; plugged in
# again with a card more, it is noticed and the list is read again.
scenario_ipod_goes_and_comes_back() {
    make_image
    mount_ipod
    start_with_ipod
    unplug_ipod
    expect_main_gives_way
    screenshot "ipod-gone"
    wait_unplugged_gone
    put_card "Bob Smith.vcf" Bob Smith
    mount_ipod
    expect_main_comes_back
    # Adam Brown, Bob Smith, ...: the card that came with the iPod is listed.
    remove_second_entry
    exit_and_unmount
    image_cards | grep -qx "Bob Smith.vcf" && fail "the list was not read again: Bob Smith is still there"
    expect_card_count 4 "after the removal on the iPod that came back"
}

# An Add under way when the iPod is unplugged ends as it does with the volume gone: its
# message, the window kept for another try, then the refill's message; only then does the No
# iPod window show.
scenario_add_while_ipod_goes() {
    make_image
    mount_ipod
    start_with_ipod
    open_add_window
    unplug_ipod
    type_into "$ADDW" "${ADD[first]}" "Jane"
    type_into "$ADDW" "${ADD[last]}" "Roe"
    no_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE" || fail "the No iPod window cut into the Add"
    click "$ADDW" "${ADD[add]}"
    EXCEPT="$MAINW $ADDW" wait_new_window
    local message=$WID
    screenshot "add-while-ipod-goes"
    no_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE" || fail "the No iPod window came before the message"
    keys "$message" Return
    wait_gone "$message" "message"
    # The Add window stays with what was typed, as after any failed write; once it is closed,
    # the main window gives way.
    no_window "Kinfolio - No iPod Found" "$NOIPOD_SIZE" || fail "the No iPod window cut into the Add"
    click "$ADDW" "${ADD[cancel]}"
    wait_gone "$ADDW" "Add Contact window"
    # The list read again after the Add says the contacts folder is gone, as any refill does.
    EXCEPT="$MAINW" wait_new_window
    message=$WID
    screenshot "add-while-ipod-goes-refill"
    keys "$message" Return
    wait_gone "$message" "the refill's message"
    expect_main_gives_way
    wait_unplugged_gone
    mount_ipod
    expect_main_comes_back
    exit_and_unmount
    # Nothing was written anywhere on the iPod: no card, whole or part, and no temporary file.
    expect_card_count 4 "after the Add whose iPod went"
}

# Eject iPod from the list's menu, against a udisks2 stand-in whose Unmount really unmounts:
# refused while a file of the volume is open, with udisks2's word; then ejected, and the No
# iPod window shows until the iPod is back.
scenario_eject_from_window() {
    make_image
    mount_ipod
    start_udisks_standin
    start_with_ipod

    exec 7<"$CONTACTS/Jane Doe.vcf"
    choose_from_list_menu 4
    EXCEPT="$MAINW" wait_new_window
    local message=$WID
    screenshot "eject-busy"
    exec 7<&-
    grep -q "is in use and can't be ejected.*target is busy" "$WORK/app.log" ||
        fail "the refused eject did not say the iPod is in use with udisks2's word"
    keys "$message" Return
    wait_gone "$message" "busy message"
    mountpoint -q /media/IPOD || fail "a refused eject unmounted the iPod"
    # The program is back in its contacts folder: a removal works.
    remove_second_entry

    choose_from_list_menu 4
    expect_main_gives_way
    screenshot "ejected"
    mountpoint -q /media/IPOD && fail "Eject iPod left the volume mounted"
    mount_ipod
    expect_main_comes_back
    exit_and_unmount
    stop_udisks_standin
    [ "$UDISKS_CALLS" = "Filesystem.Unmount Filesystem.Unmount Drive.PowerOff" ] ||
        fail "udisks2 was asked '$UDISKS_CALLS'"
    expect_card_count 3 "after the removal and the eject"
}

# ---- sync with an address book --------------------------------------------------------------

# Sync with Address Book… from the list's context menu, on a folder of three people one of
# whom (Jane Doe) has a card on the iPod that sync did not write: Check, Sync, the question
# answered Skip, the summary, Close; the list shows the new cards. The command line then
# replaces Jane Doe, and after a person leaves the folder, removes that card alone; the
# state travels on the image beside Contacts.
scenario_context_menu_sync() {
    make_image
    mount_ipod
    local book="$WORK/book"
    mkdir -p "$book"
    local person
    for person in "1|Smith;Bob" "2|Doe;Jane" "3|Roe;Ann"; do
        printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "UID:${person%%|*}" "N:${person#*|};;;" \
            "TEL:555 010${person%%|*}" "END:VCARD" >"$book/${person%%|*}.vcf"
    done
    local jane_before="$WORK/jane-before.vcf"
    cp "$CONTACTS/Jane Doe.vcf" "$jane_before"
    start_with_ipod

    open_sync_and_check "$book" 2
    local syncw=$SYNCW
    keys "$syncw" alt+s
    EXCEPT="$MAINW $syncw" wait_window "Kinfolio - Sync with Address Book"
    ALERTW=$WID
    screenshot "sync-question"
    keys "$ALERTW" alt+s
    wait_gone "$ALERTW" "question"
    wait_file "/media/IPOD/Kinfolio Sync.json"
    wait_file "$CONTACTS/Ann Roe.vcf"
    screenshot "sync-summary"
    keys "$syncw" alt+c
    wait_gone "$syncw" "Sync with Address Book window"
    [ -f "$CONTACTS/Bob Smith.vcf" ] || fail "Bob Smith was not synced"
    expect_same_bytes "$jane_before" "$CONTACTS/Jane Doe.vcf" "Skip changed Jane Doe"
    settle_main "after the sync"
    exit_main

    local out status=0
    out=$("$KINFOLIO" --ipod /media/IPOD --sync "$book" --replace 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "--sync --replace ended with $status: $out"
    grep -q '^Changed: 1$' <<<"$out" || fail "--sync --replace: $out"
    grep -q '^tel;home:555 0102' "$CONTACTS/Jane Doe.vcf" || fail "Jane Doe was not replaced"
    rm "$book/1.vcf"
    out=$("$KINFOLIO" --ipod /media/IPOD --sync "$book" 2>&1) || fail "the sync after a removal: $out"
    grep -q '^Removed: 1$' <<<"$out" || fail "the sync after a removal: $out"
    [ ! -e "$CONTACTS/Bob Smith.vcf" ] || fail "Bob Smith's card was not removed"
    umount_ipod
    image_cards | grep -q "Ann Roe.vcf" || fail "the image has no Ann Roe"
    expect_card_count 5 "after the syncs"
    MTOOLS_SKIP_CHECK=1 mtype -i "$IMAGE" "::/Kinfolio Sync.json" | grep -q '"kinfolio-sync"' ||
        fail "the image holds no sync state at its root"
}

# ---- the keyboard alone -------------------------------------------------------------------

# Enter on a contact opens it as a double click does; Shift+F10 opens the list's menu as the
# Menu key does (its first item opens the import's dialog, which Esc closes); F1 opens About.
scenario_keyboard_main_window() {
    make_image
    mount_ipod
    start_with_ipod
    click "$MAINW" "${MAIN[list2]}"
    keys "$MAINW" Return
    EXCEPT="" wait_window "Kinfolio - View Contact" "$VIEW_SIZE"
    local w=$WID
    [ "$(field_text "$w" "${ADD[first]}")" = "Jane" ] || fail "Enter opened another contact than Jane Doe"
    keys "$w" alt+c
    wait_gone "$w" "View Contact window"

    click "$MAINW" "${MAIN[list2]}"
    keys "$MAINW" shift+F10
    EXCEPT="$MAINW" wait_new_window
    xdotool key Down Return
    EXCEPT="" wait_window "Import Contacts"
    w=$WID
    keys "$w" Escape
    wait_gone "$w" "Import Contacts dialog"

    keys "$MAINW" F1
    EXCEPT="" wait_window "Kinfolio - About..." "$ABOUT_SIZE"
    w=$WID
    keys "$w" alt+c
    wait_gone "$w" "About window"
    exit_and_unmount
}

# In the Sync window Enter in the address field runs Check (not Browse...); Esc closes it
# without syncing.
scenario_keyboard_sync_window() {
    make_image
    mount_ipod
    local book="$WORK/book.vcf"
    printf '%s\r\n' "BEGIN:VCARD" "VERSION:3.0" "N:Smith;Bob;;;" "END:VCARD" >"$book"
    start_with_ipod
    click "$MAINW" "${MAIN[list1]}"
    keys "$MAINW" shift+F10
    EXCEPT="$MAINW" wait_new_window
    xdotool key Down Down Down Return
    EXCEPT="" wait_window "Kinfolio - Sync with Address Book"
    local syncw=$WID
    xdotool windowfocus --sync "$syncw" type --delay 10 -- "$book"
    keys "$syncw" Return
    local tries=0
    until field_text "$syncw" "${SYNC[summary]}" | grep -q "^To add: 1\$"; do
        no_window "Address Book" || fail "Enter in the address field opened the file dialog"
        [ $((tries += 1)) -le 20 ] || fail "Enter in the address field ran no check"
    done
    no_window "Address Book" || fail "Enter in the address field opened the file dialog"
    keys "$syncw" Escape
    wait_gone "$syncw" "Sync with Address Book window"
    [ ! -e "$CONTACTS/Bob Smith.vcf" ] || fail "closing the Sync window with Esc synced"
    exit_and_unmount
}
