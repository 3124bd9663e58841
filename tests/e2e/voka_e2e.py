#!/usr/bin/env python3
"""The real voka on a real X server, driven as a person drives it.

Starts Xvfb, openbox and the service emulator on free loopback ports, then voka with a fresh
VOKA_HOME that already holds the user's basic data (so the basic-data window stays shut). Through
xdotool it types a recipient number into the list and a message into the message box, presses
send and closes the result box; stops the emulator, presses the balance button and closes the
failure box; then sends SIGTERM. Checks that voka ended within a few seconds, that the emulator's
store holds exactly the message sent to that number, and that the settings file kept the message
text and the balance.

By default buttons are pressed with the mouse at their places in the 655 x 438 main window; with
--keyboard the same path is taken with keys only (Tab, Return and typing).

Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb, openbox or xdotool missing).
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIPPED = 77

# The main window and where its controls sit (src/windows/main/MainLayout.h): a point inside each.
MAIN_SIZE = (655, 438)
MESSAGE_BOX = (380 + 100, 100 + 60)  # text2 {380, 100, 200, 120}
SEND_BUTTON = (580 + 31, 276 + 28)  # image12 {580, 276, 62, 56}
BALANCE_BUTTON = (362 + 32, 364 + 19)  # image16 {362, 364, 64, 38}

# The focus order the keyboard-only run expects. Focus starts in the number cell of the list's
# input row; Return takes it to the name cell and Tab on to the message box. From the message box
# Tab passes the canned-message button, the signature switch and the immediate and scheduled
# buttons (the signature list and the pickers are off here) to the send button. After a send the
# focus is back in the message box, and Shift+Tab goes back through the list and the header links
# (exit, about, help) and the help and update buttons to the balance button.
KEYS_LIST_TO_MESSAGE = ["Tab"]
KEYS_MESSAGE_TO_SEND = ["Tab"] * 5
KEYS_MESSAGE_TO_BALANCE = ["shift+Tab"] * 7
KEY_PRESS_BUTTON = "Return"

NUMBER = "0912345678"
MESSAGE = "Hello 你好, see you at 8"
BALANCE = 100  # what the emulator gives the new installation, and what the last run stored
PROFILE = {
    "USERNAME": "陳大文",
    "USERADD": "台北市",
    "USERMOT": "0911222333",
    "QWGMK": str(BALANCE),
}
# The settings section of the traditional edition's installation of a program named voka.
PROFILE_SECTION = r"HKEY_LOCAL_MACHINE\software\vokaK"

# Time limits, generous for a loaded two-core machine; every wait polls and ends early.
X_START = 20.0
PROGRAM_START = 30.0
REPLY = 30.0  # a message box that follows a request
BOX_CLOSE = 10.0
EXIT_AFTER_TERM = 8.0
COMMAND = 15.0  # one xdotool call
POLL = 0.1
STABLE = 0.5  # how long a new window must stay before it counts as the box
SETTLE = 1.5  # how long the main window must stay alone after it showed


class Failed(Exception):
    pass


def log(text):
    print(text, flush=True)


def wait_until(what, timeout, probe):
    """Calls probe until it returns something true; fails with `what` after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failed(f"{what} (waited {timeout:.0f} s)")
        time.sleep(POLL)


def free_port(host):
    """A port on host where nothing listens: the servers that must be down."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def midday_tz():
    """A POSIX TZ under which the local time now is about noon.

    The program asks before it sends before 07:00 or after 21:00; seen at noon, the path does
    not depend on when the test runs.
    """
    hours_ahead = 12 - time.gmtime().tm_hour  # -11 .. 12
    # POSIX counts the offset westward: "NOON-5" is five hours ahead of UTC.
    return f"NOON{-hours_ahead:+d}"


def write_settings(home):
    lines = ["Windows Registry Editor Version 5.00", "", f"[{PROFILE_SECTION}]"]
    lines += [f'"{name}"="{value}"' for name, value in PROFILE.items()]
    path = os.path.join(home, "registry.reg")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def read_settings(home):
    """The text values of the profile section of registry.reg."""
    with open(os.path.join(home, "registry.reg"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    values = {}
    section = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].lower()
            continue
        if section != PROFILE_SECTION.lower():
            continue
        m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"', line)
        if m:
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s)
            values[unescape(m.group(1)).upper()] = unescape(m.group(2))
    return values


class Run:
    def __init__(self, args):
        self.bin_dir = args.bin_dir
        self.artifacts = args.artifacts
        self.keyboard = args.keyboard
        self.faults = args.service_fault
        self.variant = "keyboard" if args.keyboard else "mouse"
        self.temp = tempfile.TemporaryDirectory(prefix="voka-e2e-")
        self.root = self.temp.name
        self.processes = []  # (name, Popen), in start order
        self.display = None
        self.voka = None
        self.service = None
        self.main = None

    # -- processes ---------------------------------------------------------------------------

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def spawn(self, name, argv, env=None, **kwargs):
        with open(self.path(f"{name}.out"), "wb") as out, \
                open(self.path(f"{name}.err"), "wb") as err:
            kwargs.setdefault("stdout", out)
            process = subprocess.Popen(
                argv,
                env=env,
                stdin=subprocess.DEVNULL,
                stderr=err,
                start_new_session=True,  # its own process group, so its helpers end with it
                **kwargs,
            )
        self.processes.append((name, process))
        return process

    def x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def stop(self, process, timeout=5.0):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait(timeout)

    def cleanup(self):
        for _, process in reversed(self.processes):
            self.stop(process)
        self.temp.cleanup()

    # -- X server, window manager, xdotool ---------------------------------------------------

    def start_x(self):
        read_end, write_end = os.pipe()
        self.spawn(
            "xvfb",
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,),
        )
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + X_START
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                raise Failed("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failed("Xvfb ended before it reported its display")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

        self.spawn("openbox", ["openbox", "--sm-disable"], env=self.x_env())
        # The window manager is up once it names the current desktop.
        wait_until("openbox does not manage the screen", X_START,
                   lambda: self.xdo("get_desktop", check=False) is not None)

    def bind_keysyms(self, text):
        """Gives every character of text outside ASCII a key of its own on the X keyboard.

        xdotool types such a character by rebinding a spare key for each press, which races with
        the program reading the new binding; keys bound once, before the program starts, do not.
        """
        wanted = sorted({ord(c) for c in text if ord(c) > 0x7E})
        if not wanted:
            return
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failed(f"cannot open display {self.display}")
        try:
            spare = [code for code in range(255, 7, -1)
                     if all(x11.XKeycodeToKeysym(display, code, i) == 0 for i in range(4))]
            if len(spare) < len(wanted):
                raise Failed("no spare keys for the message's characters")
            for code, char in zip(spare, wanted):
                keysym = (ctypes.c_ulong * 1)(0x1000000 | char)  # the Unicode keysym
                x11.XChangeKeyboardMapping(display, code, 1, keysym, 1)
        finally:
            x11.XCloseDisplay(display)  # flushes the changes

    def xdo(self, *args, check=True):
        """Runs xdotool; its output, or None when it failed and check is False."""
        try:
            done = subprocess.run(["xdotool", *args], env=self.x_env(), capture_output=True,
                                  timeout=COMMAND)
        except subprocess.TimeoutExpired:
            if check:
                raise Failed(f"xdotool {' '.join(args)} hung")
            return None
        if done.returncode != 0:
            if check:
                raise Failed(f"xdotool {' '.join(args)}: {done.stderr.decode().strip()}")
            return None
        return done.stdout.decode()

    def windows(self):
        """The visible windows of voka."""
        out = self.xdo("search", "--onlyvisible", "--pid", str(self.voka.pid), check=False)
        return set(out.split()) if out else set()

    def size(self, window):
        out = self.xdo("getwindowgeometry", window, check=False) or ""
        m = re.search(r"Geometry:\s*(\d+)x(\d+)", out)
        return (int(m.group(1)), int(m.group(2))) if m else None

    def activate(self, window):
        self.xdo("windowactivate", "--sync", window, check=False)
        wait_until(f"window {window} does not become active", BOX_CLOSE,
                   lambda: (self.xdo("getactivewindow", check=False) or "").strip() == window)

    def click(self, x, y):
        self.activate(self.main)
        self.xdo("mousemove", "--window", self.main, "--sync", str(x), str(y), "click", "1")

    def keys(self, *names):
        for name in names:
            self.xdo("key", "--clearmodifiers", name)

    def type(self, text):
        self.xdo("type", "--delay", "40", "--", text)

    def screenshot_path(self, name):
        return os.path.join(self.artifacts, f"{self.variant}-{name}.xwd")

    def screenshot(self, name):
        if not self.display or not shutil.which("xwd"):
            return None
        os.makedirs(self.artifacts, exist_ok=True)
        path = self.screenshot_path(name)
        try:
            subprocess.run(["xwd", "-root", "-silent", "-display", self.display, "-out", path],
                           timeout=COMMAND, check=True, capture_output=True)
        except (subprocess.SubprocessError, OSError):
            return None
        return path

    # -- the emulator and voka ---------------------------------------------------------------

    def start_service(self):
        listen = ["127.0.0.1:0", "127.0.0.2:0", "127.0.0.5:0"]
        argv = [os.path.join(self.bin_dir, "voka-service"), "--data", self.path("service"),
                "--log", self.path("requests.log"), "--balance", str(BALANCE),
                "--send-host", "127.0.0.5:0"]
        for address in listen:
            argv += ["--listen", address]
        for fault in self.faults:
            argv += ["--fault", fault]
        self.service = self.spawn("service", argv, stdout=subprocess.PIPE)
        addresses = []
        buffered = b""
        deadline = time.monotonic() + PROGRAM_START
        while len(addresses) < len(listen):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.service.stdout], [], [], remaining)[0]:
                raise Failed("voka-service did not report its listeners")
            chunk = os.read(self.service.stdout.fileno(), 4096)
            if not chunk:
                raise Failed("voka-service ended at start")
            buffered += chunk
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                line = line.decode().strip()
                if line.startswith("listening on "):
                    addresses.append(line[len("listening on "):])
        return addresses

    def start_voka(self, addresses):
        home = self.path("home")
        exchange = self.path("exchange")
        runtime = self.path("runtime")
        for folder in (home, exchange, runtime):
            os.makedirs(folder, mode=0o700)
        write_settings(home)
        env = self.x_env()
        for name in list(env):
            if name.startswith(("VOKA_", "QT_")):
                del env[name]
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_SCALE_FACTOR": "1",
            "LC_ALL": "zh_TW.UTF-8",
            "LANG": "zh_TW.UTF-8",
            "TZ": midday_tz(),
            "XDG_RUNTIME_DIR": runtime,
            "VOKA_HOME": home,
            "VOKA_PUBLIC_HOST": addresses[0],
            "VOKA_PUBLIC_HOST_ALT": addresses[1],
            "VOKA_PRIVATE_HOST": f"127.0.0.3:{free_port('127.0.0.3')}",
            "VOKA_PRIVATE_SMS_HOST": f"127.0.0.4:{free_port('127.0.0.4')}",
        })
        self.voka = self.spawn("voka", [os.path.join(self.bin_dir, "voka"), exchange + "/"],
                               env=env)
        self.home = home
        log(f"[{self.variant}] voka runs as pid {self.voka.pid} on display {self.display}")

    def voka_alive(self):
        if self.voka.poll() is not None:
            raise Failed(f"voka ended (exit {self.voka.returncode})")
        return True

    def new_box(self, what):
        """Waits for one window of voka besides the main window: a message box.

        A window counts once it has stayed for a moment, so a progress window that flashes up
        while a request ends is not taken for the box that follows it.
        """
        seen = {"window": None, "since": 0.0}

        def probe():
            self.voka_alive()
            others = self.windows() - {self.main}
            window = sorted(others)[0] if len(others) == 1 else None
            now = time.monotonic()
            if window != seen["window"]:
                seen.update(window=window, since=now)
                return None
            return window if window and now - seen["since"] >= STABLE else None
        return wait_until(f"{what} does not open", REPLY, probe)

    def close_box(self, box, what):
        self.activate(box)
        self.keys("Return")
        wait_until(f"{what} does not close when Return is pressed (the program ignores input)",
                   BOX_CLOSE, lambda: self.voka_alive() and box not in self.windows())

    def check_store(self):
        """The emulator's store holds exactly the one message, and took one unit for it."""
        try:
            db = sqlite3.connect(f"file:{self.path('service', 'service.db')}?mode=ro", uri=True,
                                 timeout=COMMAND)
            try:
                messages = db.execute("SELECT movetel, text FROM message ORDER BY id").fetchall()
                balances = db.execute("SELECT balance FROM installation").fetchall()
            finally:
                db.close()
        except sqlite3.Error as error:
            raise Failed(f"the emulator's store cannot be read: {error}")
        if messages != [(NUMBER, MESSAGE)]:
            raise Failed(f"the store holds {messages!r}, not [({NUMBER!r}, {MESSAGE!r})]")
        if balances != [(BALANCE - 1,)]:
            raise Failed(f"the store's balance is {balances!r}, not [({BALANCE - 1},)]")

    # -- the path ----------------------------------------------------------------------------

    def step(self, name, action):
        log(f"[{self.variant}] {name} ...")
        result = action()
        log(f"[{self.variant}] {name}: ok")
        return result

    def run(self):
        # A picture left by an earlier failed run would be taken for this run's.
        if os.path.exists(self.screenshot_path("failure")):
            os.remove(self.screenshot_path("failure"))
        self.step("start Xvfb and openbox", self.start_x)
        self.step("bind keys for the message's characters", lambda: self.bind_keysyms(MESSAGE))
        addresses = self.step("start the service emulator", self.start_service)
        self.step("start voka", lambda: self.start_voka(addresses))

        def main_window():
            def probe():
                self.voka_alive()
                for window in self.windows():
                    if self.size(window) == MAIN_SIZE:
                        return window
                return None
            self.main = wait_until("the 655 x 438 main window does not show", PROGRAM_START,
                                   probe)
            # The window manager gives a new window the focus. The basic-data window would open
            # right after the main window and take it (and close when it loses it), so the main
            # window counts as alone once it has kept the focus for a moment with no other window.
            seen = {"since": None}

            def alone():
                self.voka_alive()
                others = self.windows() - {self.main}
                if others:
                    raise Failed(f"other windows opened with the main window: {sorted(others)}")
                active = (self.xdo("getactivewindow", check=False) or "").strip()
                if active != self.main:
                    seen["since"] = None
                    return False
                seen["since"] = seen["since"] or time.monotonic()
                return time.monotonic() - seen["since"] >= SETTLE
            wait_until("the main window does not get the focus alone", PROGRAM_START, alone)
        self.step("main window shows alone", main_window)

        def fill_in():
            # The program puts the focus in the number cell of the list's input row.
            self.type(NUMBER)
            self.keys("Return")
            if self.keyboard:
                self.keys(*KEYS_LIST_TO_MESSAGE)
            else:
                self.click(*MESSAGE_BOX)
            self.type(MESSAGE)
        self.step("type the number and the message", fill_in)

        def send():
            if self.keyboard:
                self.keys(*KEYS_MESSAGE_TO_SEND, KEY_PRESS_BUTTON)
            else:
                self.click(*SEND_BUTTON)
            return self.new_box("the result box after sending")
        box = self.step("press send", send)
        self.step("the message reached the service", self.check_store)
        self.step("close the result box", lambda: self.close_box(box, "the result box"))

        def stop_service():
            self.stop(self.service, timeout=10.0)
            if self.service.returncode != 0:
                raise Failed(f"voka-service ended with {self.service.returncode}")
        self.step("stop the service emulator", stop_service)

        def balance():
            self.activate(self.main)
            if self.keyboard:
                self.keys(*KEYS_MESSAGE_TO_BALANCE, KEY_PRESS_BUTTON)
            else:
                self.click(*BALANCE_BUTTON)
            return self.new_box("the failure box after asking for the balance")
        box = self.step("press the balance button with the service down", balance)
        self.step("close the failure box", lambda: self.close_box(box, "the failure box"))

        def terminate():
            self.voka.send_signal(signal.SIGTERM)
            try:
                code = self.voka.wait(EXIT_AFTER_TERM)
            except subprocess.TimeoutExpired:
                raise Failed(f"voka still runs {EXIT_AFTER_TERM:.0f} s after SIGTERM")
            if code != 0:
                raise Failed(f"voka ended with {code} after SIGTERM")
        self.step("SIGTERM ends voka", terminate)

        self.step("the store holds exactly the message sent", self.check_store)

        def settings():
            values = read_settings(self.home)
            expected = {"TEXT2": MESSAGE, "QWGMK": str(BALANCE - 1)}
            for name, value in expected.items():
                if values.get(name) != value:
                    raise Failed(f"registry.reg has {name}={values.get(name)!r}, not {value!r}")
        self.step("the settings keep the message and the balance", settings)

    def report_failure(self, error):
        log(f"[{self.variant}] FAILED: {error}")
        picture = self.screenshot("failure")
        if picture:
            log(f"[{self.variant}] screen saved to {picture}")
        for name, process in self.processes:
            # The helpers' output only when they ended early; openbox always complains a little.
            if name not in ("voka", "service") and process.poll() is None:
                continue
            for stream in ("err", "out"):
                try:
                    with open(self.path(f"{name}.{stream}"), "rb") as f:
                        tail = f.read()[-2000:].decode(errors="replace").strip()
                except OSError:
                    continue
                if tail:
                    log(f"--- {name} std{stream} (end) ---\n{tail}")


def on_terminate(_signum, _frame):
    raise Failed("terminated from outside (time-out?)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder of voka and voka-service")
    parser.add_argument("--artifacts", default=".", help="where a failure's screen is saved")
    parser.add_argument("--keyboard", action="store_true", help="keys only, no mouse clicks")
    parser.add_argument("--service-fault", action="append", default=[], metavar="PAGE=MODE",
                        help="a fault for the emulator (to try the path on a slow service)")
    args = parser.parse_args()

    missing = [tool for tool in ("Xvfb", "openbox", "xdotool") if not shutil.which(tool)]
    if missing:
        log(f"skipped: {', '.join(missing)} not installed")
        return SKIPPED
    for program in ("voka", "voka-service"):
        if not os.access(os.path.join(args.bin_dir, program), os.X_OK):
            log(f"FAILED: {program} is not built in {args.bin_dir}")
            return 1

    run = Run(args)
    # SIGTERM from CTest's time-out still ends every process started here.
    signal.signal(signal.SIGTERM, on_terminate)
    try:
        run.run()
    except Failed as error:
        run.report_failure(error)
        return 1
    finally:
        run.cleanup()
    log(f"[{run.variant}] passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
