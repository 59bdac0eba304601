"""Finds the program's windows through the accessibility bus (AT-SPI), as an
assistive tool would, whatever the window system, and presses their buttons.

  program_windows.py wait PID TITLE BUTTON [SECONDS]
      waits until the program PID shows a window TITLE holding a push button
      BUTTON; fails at once if the program ends first
  program_windows.py press PID TITLE BUTTON
      presses that button as a person would (the button's own action)
  program_windows.py gone PID TITLE [SECONDS]
      waits until the program shows no window TITLE any more

Run with Debian's python3 (/usr/bin/python3), which has pyatspi."""
import sys
import time

import pyatspi


def ended(pid):
    """True once the process is gone or only waits to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def children(acc):
    try:
        count = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            out.append(child)
    return out


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find_button(window, label):
    stack = [window]
    while stack:
        acc = stack.pop()
        try:
            if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name == label and showing(acc):
                return acc
        except Exception:
            continue
        stack.extend(children(acc))
    return None


def windows(pid, title):
    """The program's windows TITLE that are showing."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for window in children(app):
            try:
                named = window.name == title
            except Exception:
                continue
            if named and showing(window):
                yield window


def find(pid, title, label):
    """The button in the program's window, or None while there is none."""
    for window in windows(pid, title):
        button = find_button(window, label)
        if button is not None:
            return button
    return None


def await_condition(pid, seconds, done, what):
    deadline = time.monotonic() + seconds
    while True:
        if ended(pid):
            sys.exit(f"the program ended while waiting for {what}")
        if done():
            return
        if time.monotonic() > deadline:
            sys.exit(f"still no {what} after {seconds:g} s")
        time.sleep(0.1)


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[0] not in ("wait", "press", "gone") or (args[0] != "gone" and len(args) < 4):
        sys.exit(__doc__)
    mode, pid, title = args[0], int(args[1]), args[2]
    if mode == "gone":
        seconds = float(args[3]) if len(args) > 3 else 60
        await_condition(pid, seconds, lambda: next(windows(pid, title), None) is None,
                        f"end of the window '{title}'")
        return
    label = args[3]
    if mode == "press":
        button = find(pid, title, label)
        if button is None:
            sys.exit(f"no button '{label}' in a window '{title}' of the program")
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            sys.exit(f"the button '{label}' offers no press (only {names})")
        action.doAction(names.index("Press"))
        return
    seconds = float(args[4]) if len(args) > 4 else 60
    await_condition(pid, seconds, lambda: find(pid, title, label) is not None,
                    f"window '{title}' with a button '{label}'")
    print(f"window '{title}' with its button '{label}'")


if __name__ == "__main__":
    main()
