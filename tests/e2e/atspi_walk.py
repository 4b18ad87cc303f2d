#!/usr/bin/python3
"""Walks Kinfolio's windows as a screen reader sees them, through AT-SPI.

    atspi_walk.py PROGRAM WORK ipod     the main window, Add Contact, an alert, View Contact,
                                        About and the Sync window, the iPod mounted
    atspi_walk.py PROGRAM WORK noipod   the No iPod window

Run on a private session bus (dbus-run-session) with an X server in DISPLAY; it starts the
accessibility bus and the program itself (output in WORK/app.log) and ends both. Every
button, field, list, combo box and link must have a name; the checks of each window follow.
Exit code 0: passed; 1: failed, with the tree of the window that failed.
"""

import os
import subprocess
import sys
import time

TIMEOUT = 20  # seconds to wait for anything the program shows
pyatspi = None  # loaded once the accessibility bus runs

# Roles whose nodes a user operates and a screen reader must name.
NAMED_ROLES = {
    "push button", "text", "password text", "list", "combo box", "link", "check box",
    "radio button", "spin button", "menu item", "entry", "toggle button",
}
FIELD_LABELS = ["First Name", "Last Name", "Address", "City", "Province/State", "Country",
                "Phone", "Fax", "E-mail Address", "Website", "Note"]
NO_IPOD_MESSAGE = ("No \u00ae iPod connected or Disk Mode not enabled. To fix this please do one "
                   "of the following: 1. Connect \u00ae iPod to computer + click OK. 2. Click on "
                   "Exit and refer to your iPod manual for instructions on enabling Disk Mode.")


class Failed(Exception):
    def __init__(self, message, node=None):
        super().__init__(message)
        self.node = node


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True)
        if answer.returncode == 0:
            return launcher
        time.sleep(0.1)
    raise Failed("the accessibility bus did not start")


def wait_for(what, find):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    raise Failed("no " + what + " within %d s" % TIMEOUT)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def tree(node, depth=0):
    try:
        line = "  " * depth + "%s %r" % (node.getRoleName(), node.name)
    except Exception as error:  # a node gone meanwhile
        return "  " * depth + "(%s)\n" % error
    return line + "\n" + "".join(tree(child, depth + 1) for child in children(node))


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    return wait_for("program on the accessibility bus",
                    lambda: next((app for app in children(desktop) if app.name == "Kinfolio"),
                                 None))


def window(app, title, role):
    """The shown window of that title and role; fails naming the roles shown under the title."""
    def shown():
        found = []
        for node in children(app):
            try:
                if node.name == title and node.getState().contains(pyatspi.STATE_SHOWING):
                    found.append((node, node.getRoleName()))
            except Exception:  # a window that went meanwhile
                continue
        return found
    try:
        return wait_for("%s '%s'" % (role, title),
                        lambda: next((node for node, kind in shown() if kind == role), None))
    except Failed:
        roles = [kind for _, kind in shown()]
        if roles:
            raise Failed("the window '%s' is a %s, not a %s" % (title, " and a ".join(roles), role))
        raise


def gone(app, node, what):
    role, title = node.getRoleName(), node.name

    def still_shown():
        for child in children(app):
            try:
                if child.name == title and child.getRoleName() == role and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    return True
            except Exception:  # a window that went meanwhile
                continue
        return False
    wait_for(what + " closed", lambda: None if still_shown() else True)


def named(node, role, name):
    for child in descendants(node):
        if child.getRoleName() == role and child.name == name:
            return child
    raise Failed("no %s named '%s'" % (role, name), node)


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    raise Failed("'%s' has no press action" % node.name, node)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def every_control_named(node):
    for child in descendants(node):
        if child.getRoleName() in NAMED_ROLES and not child.name.strip():
            raise Failed("a %s has no name" % child.getRoleName(), node)


def fields(node):
    return [child for child in descendants(node) if child.getRoleName() == "text"]


def check_main(app):
    main = window(app, "Kinfolio", "frame")
    every_control_named(main)
    header = named(main, "push button", "About Kinfolio")
    if "F1" not in header.queryAction().getKeyBinding(0):
        raise Failed("the banner's button doesn't tell its key F1", main)
    named(main, "list", "Contacts")
    named(main, "combo box", "Color Scheme")
    hidden = [child for child in children(main) if not child.getState().contains(pyatspi.STATE_SHOWING)]
    if hidden:
        raise Failed("%d hidden controls are in the tree" % len(hidden), main)
    return main


def check_add_and_alert(app, main):
    press(named(main, "push button", "Add"))
    add = window(app, "Kinfolio - Add Contact", "dialog")
    every_control_named(add)
    names = [field.name for field in fields(add)]
    if sorted(names) != sorted(FIELD_LABELS):
        raise Failed("Add Contact's fields are named %s" % names, add)
    # Add with no names: the alert that says both are needed.
    press(named(add, "push button", "Add"))
    alert = window(app, "Kinfolio - Add Contact", "alert")
    if not any("First + Last Name are required" in child.name for child in descendants(alert)):
        raise Failed("the alert doesn't say what is wrong", alert)
    every_control_named(alert)
    press(named(alert, "push button", "OK"))
    gone(app, alert, "the alert")
    press(named(add, "push button", "Cancel"))
    gone(app, add, "Add Contact")


def check_view(app, main):
    contacts = named(main, "list", "Contacts")
    jane = next(i for i, item in enumerate(children(contacts)) if item.name == "Jane Doe")
    contacts.queryTable().addRowSelection(jane)
    press(named(main, "push button", "View"))
    view = window(app, "Kinfolio - View Contact", "dialog")
    every_control_named(view)
    # Field by field with its label, as a reader goes through it.
    read = {field.name: text_of(field) for field in fields(view)}
    if sorted(read) != sorted(FIELD_LABELS):
        raise Failed("View Contact's fields are named %s" % sorted(read), view)
    if read["First Name"] != "Jane" or read["Last Name"] != "Doe":
        raise Failed("View Contact reads %s" % read, view)
    press(named(view, "push button", "Close"))
    gone(app, view, "View Contact")


def check_about(app, main):
    press(named(main, "push button", "About Kinfolio"))
    about = window(app, "Kinfolio - About...", "dialog")
    every_control_named(about)
    for address in ("www.quillmere.example/kinfolio", "support@quillmere.example"):
        link = named(about, "link", address)
        if not link.getState().contains(pyatspi.STATE_FOCUSABLE):
            raise Failed("the link %s can't take the focus" % address, about)
    press(named(about, "push button", "Close"))
    gone(app, about, "About")


def shown_x_windows(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return set(found.stdout.split())


def check_sync(app, main, pid):
    # The list's menu from the keyboard (Shift+F10) on an entry clicked, its third item.
    entry = children(named(main, "list", "Contacts"))[0].queryComponent().getExtents(
        pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(entry.x + 5),
                    str(entry.y + entry.height // 2), "click", "1"], check=True)
    before = shown_x_windows(pid)
    subprocess.run(["xdotool", "key", "--delay", "100", "shift+F10"], check=True)
    wait_for("list menu", lambda: True if shown_x_windows(pid) - before else None)
    subprocess.run(["xdotool", "key", "--delay", "100", "Down", "Down", "Down", "Return"],
                   check=True)
    sync = window(app, "Kinfolio - Sync with Address Book", "dialog")
    every_control_named(sync)
    for role in ("progress bar",):
        for child in descendants(sync):
            if child.getRoleName() == role and not child.name:
                raise Failed("the sync's %s has no name" % role, sync)
    named(sync, "text", "Sync results")
    named(sync, "progress bar", "Sync progress")
    press(named(sync, "push button", "Close"))
    gone(app, sync, "the Sync window")


def check_no_ipod(app):
    no_ipod = window(app, "Kinfolio - No iPod Found", "dialog")
    every_control_named(no_ipod)
    labels = [child.name for child in descendants(no_ipod) if child.getRoleName() == "label"]
    if labels != [NO_IPOD_MESSAGE]:
        raise Failed("the message is read as %s" % labels, no_ipod)
    named(no_ipod, "push button", "OK")
    press(named(no_ipod, "push button", "Exit"))


def main():
    kinfolio, work, phase = sys.argv[1:4]
    launcher = start_accessibility_bus()
    global pyatspi
    import pyatspi  # once the bus is there: it connects as it loads
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with open(os.path.join(work, "app.log"), "a") as log:
        app_process = subprocess.Popen([kinfolio], cwd=work, env=env, stdout=log,
                                       stderr=subprocess.STDOUT)
    status = 0
    main_window = None
    try:
        app = program()
        if phase == "ipod":
            main_window = check_main(app)
            check_add_and_alert(app, main_window)
            check_view(app, main_window)
            check_about(app, main_window)
            check_sync(app, main_window, app_process.pid)
            press(named(main_window, "push button", "Exit"))
        else:
            check_no_ipod(app)
        app_process.wait(timeout=TIMEOUT)
    except Failed as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        if failure.node is not None:
            print(tree(failure.node), file=sys.stderr)
        status = 1
    finally:
        if app_process.poll() is None:
            app_process.kill()
            app_process.wait()
        launcher.terminate()
        launcher.wait()
    return status


if __name__ == "__main__":
    sys.exit(main())
