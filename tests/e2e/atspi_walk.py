#!/usr/bin/python3
"""Every control of every window, as a screen reader meets it through the accessibility bus
(AT-SPI): waits for the program, lists its first-run question as a message box is met, answers
it, opens every window and the main menu's file panel with their buttons (pressed through the
bus, as an assistive tool does), then lists each window's controls with their role and name.
Fails on a button, list, text box or drop-down list without a name, and on a control a screen
reader can say nothing of (no role).
    atspi_walk.py LISTING_FILE
"""
import sys
import time

import pyatspi

NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LABEL,
}


def program():
    for _ in range(150):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower() in ("tavelin", "tavelin-bin"):
                return app
        time.sleep(0.2)
    sys.exit("FAIL: the program never showed on the accessibility bus")


def frames(app):
    return [f for f in app if f is not None and f.getState().contains(pyatspi.STATE_SHOWING)]


def spoken(name):
    """A caption as it is heard: its words, whatever the spaces that lay it out."""
    return " ".join((name or "").split())


def find(node, role, name):
    if node is None:
        return None
    if node.getRole() == role and spoken(node.name) == spoken(name):
        return node
    for child in node:
        hit = find(child, role, name)
        if hit is not None:
            return hit
    return None


def press(app, name, attempts=50):
    for _ in range(attempts):
        for frame in frames(app):
            button = find(frame, pyatspi.ROLE_PUSH_BUTTON, name)
            if button is not None and button.getState().contains(pyatspi.STATE_SHOWING):
                button.queryAction().doAction(0)
                time.sleep(0.5)
                return
        time.sleep(0.2)
    sys.exit(f'FAIL: no button "{name}" on the screen')


def frame_with(app, button_name, attempts=50):
    for _ in range(attempts):
        for frame in frames(app):
            if find(frame, pyatspi.ROLE_PUSH_BUTTON, button_name) is not None:
                return frame
        time.sleep(0.2)
    sys.exit(f'FAIL: no window with a button "{button_name}"')


def walk(node, depth, lines, unnamed, frame_name):
    for child in node:
        if child is None:
            continue
        role = child.getRole()
        name = (child.name or "").strip()
        # Whatever takes the focus is a control too, whatever its role.
        focusable = child.getState().contains(pyatspi.STATE_FOCUSABLE)
        if role in NAMED_ROLES or (focusable and role not in (pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_LIST_ITEM)):
            line = f'{frame_name}: {child.getRoleName()} "{name}"'
            lines.append(line)
            if not name or role in (pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID):
                unnamed.append(line)
        # The entries of a list are its text, not controls of their own.
        if role not in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX):
            walk(child, depth + 1, lines, unnamed, frame_name)


def main():
    listing = sys.argv[1]
    app = program()
    lines, unnamed = [], []
    seen = set()
    # The first run asks about c:\autoexec.bat: the message box as a screen reader meets it,
    # then No, and the message that follows.
    question = frame_with(app, "Não")
    seen.add((question.name or "").strip())
    walk(question, 0, lines, unnamed, (question.name or "").strip())
    press(app, "Não")
    press(app, "OK")
    # The main menu's file panel is made at its first use.
    for button in ("Seleciona  Arquivo para Criptografar", "Supervisor", "Ver/Deleta arquivos",
                   "Decriptografar", "Ativa Help"):
        press(app, button)
    time.sleep(1)
    for frame in frames(app):
        title = (frame.name or "").strip()
        if title in seen:
            continue
        seen.add(title)
        walk(frame, 0, lines, unnamed, title)
    with open(listing, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    titles = {"Alerta", "ORV & VALTERA - TELA 01", "ORV & VALTERA - TELA02", "ORV & VALTERA - TELA 03", "Ver / Deleta arquivo", "Help on line"}
    missing = [t for t in titles if not any(s.startswith(t) for s in seen)]
    if missing:
        sys.exit(f"FAIL: windows not seen on the bus: {missing}; seen: {sorted(seen)}")
    if unnamed:
        sys.exit("FAIL: controls without a name:\n" + "\n".join(unnamed))
    press(app, "FIM")
    print(f"PASS: {len(lines)} controls in {len(seen)} windows, each with its name")


main()
