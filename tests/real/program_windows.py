"""Finds the program's windows through the accessibility bus (AT-SPI), as an
assistive tool would, whatever the window system, and presses their buttons.

  program_windows.py wait PID TITLE BUTTON [SECONDS]
      waits until the program PID shows a window TITLE holding a push button
      BUTTON; fails at once if the program ends first
  program_windows.py press PID TITLE BUTTON
      presses that button as a person would (the button's own action)
  program_windows.py gone PID TITLE [SECONDS]
      waits until the program shows no window TITLE any more
  program_windows.py shown PID TITLE [SECONDS]
      waits until the program shows a window TITLE

On an X server (DISPLAY) also, with the mouse and keys of xdotool and the
window manager's request of Xlib:
  program_windows.py click PID TITLE CONTROL [SECONDS]
      waits until the window TITLE shows CONTROL, enabled, and clicks its
      middle with the mouse. CONTROL is its name, or, for the pictures that
      serve as buttons and have none, its place LEFT,TOP,WIDTH,HEIGHT within
      the window as the window's description places it; PLACE:N is the N-th
      control inside the one at PLACE (the items of a group)
  program_windows.py type PID TITLE CONTROL TEXT
      clicks that field, types TEXT and waits until the field holds it
  program_windows.py close PID TITLE
      asks the program to close its window TITLE as a window manager does
      (WM_DELETE_WINDOW), as a person closing it with its frame's close box

Run with Debian's python3 (/usr/bin/python3), which has pyatspi."""
import ctypes
import subprocess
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


def enabled(acc):
    try:
        state = acc.getState()
        return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:
        return None


def find_control(window, control):
    """The control (a name, or a place and an item number) in the window."""
    name, place, item = control
    origin = extents(window)
    if origin is None:
        return None
    stack = children(window)
    while stack:
        acc = stack.pop()
        if name is not None:
            try:
                if acc.name == name:
                    return acc
            except Exception:
                pass
        else:
            at = extents(acc)
            if at is not None and (at[0] - origin[0], at[1] - origin[1], at[2], at[3]) == place:
                if not item:
                    return acc
                inside = children(acc)
                return inside[item - 1] if item <= len(inside) else None
        stack.extend(children(acc))
    return None


def find_enabled(pid, title, control):
    for window in windows(pid, title):
        found = find_control(window, control)
        if found is not None and enabled(found):
            return found
    return None


def click_middle(control):
    x, y, width, height = extents(control)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)


def await_found(pid, seconds, get, what):
    """What get returns once it returns something."""
    found = None

    def done():
        nonlocal found
        found = get()
        return found is not None

    await_condition(pid, seconds, done, what)
    return found


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def x_windows(pid, title):
    """The program's mapped windows TITLE on the X server."""
    # xdotool's search ignores case: the name is compared here.
    return [window for window in xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$").split()
            if xdotool("getwindowname", window) == title]


def close_window(pid, title):
    """Sends the window TITLE of the program the window manager's close
    request, which Qt turns into the window's close event."""
    found = x_windows(pid, title)
    if len(found) != 1:
        sys.exit(f"not one window '{title}' of the program on the X server but {len(found)}")
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(found[0])
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    sent = x.XSendEvent(display, int(found[0]), 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)
    if not sent:
        sys.exit(f"cannot send the close request to the window '{title}'")


def control_of(arg):
    """(name, None, 0) or (None, place, item) from PLACE[:N] or a name."""
    place, _, item = arg.partition(":")
    numbers = place.split(",")
    if len(numbers) != 4 or not all(n.strip().lstrip("-").isdigit() for n in numbers):
        return arg, None, 0
    if item and not item.isdigit():
        sys.exit(f"not a control PLACE[:N]: {arg}")
    return None, tuple(int(n) for n in numbers), int(item or 0)


def main():
    args = sys.argv[1:]
    arity = {"wait": 4, "press": 4, "gone": 3, "shown": 3, "click": 4, "type": 5, "close": 3}
    if not args or args[0] not in arity or len(args) < arity[args[0]]:
        sys.exit(__doc__)
    mode, pid, title = args[0], int(args[1]), args[2]
    if mode in ("gone", "shown"):
        seconds = float(args[3]) if len(args) > 3 else 60
        if mode == "gone":
            await_condition(pid, seconds, lambda: next(windows(pid, title), None) is None,
                            f"end of the window '{title}'")
        else:
            await_condition(pid, seconds, lambda: next(windows(pid, title), None) is not None,
                            f"window '{title}'")
        return
    if mode == "close":
        close_window(pid, title)
        return
    if mode in ("click", "type"):
        control = control_of(args[3])
        seconds = float(args[4]) if mode == "click" and len(args) > 4 else 60
        field = await_found(pid, seconds, lambda: find_enabled(pid, title, control),
                            f"enabled control '{args[3]}' in a window '{title}'")
        click_middle(field)
        if mode == "type":
            text = args[4]
            # Keys go where the X server's input focus is, which the program
            # moves to a window that it shows: typed only once it is there.
            await_condition(pid, 10, lambda: xdotool("getwindowfocus") in x_windows(pid, title),
                            f"keyboard focus in the window '{title}'")
            subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
            await_condition(pid, 10, lambda: text_of(field) == text, f"text '{text}' in the field '{args[3]}'")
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
