"""What a screen reader meets in the wizard, read through the desktop's real accessibility bus.

The real program, built against the stand-in order service on loopback, runs on the test X server with
Qt's accessibility bridge on; this test reads its tree as a screen reader does (AT-SPI through pyatspi,
with Debian's own Python) and drives it only with real key events through the X server (xdotool). On
every page: each text is a label read once and without its padding, nothing unnamed or decorative is in
the reading order, each command is one push button with its key, the report's arrows are buttons, each
field is labelled by its caption, and the page in front is announced when it changes. The order is
placed with keys alone, through the real browser engine.

Usage: tst_screenreader.py --wizard PATH --service PATH --port N [unittest arguments]
"""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import desktoprun
from desktoprun import MACHINE_WAIT, require, xdotool

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as error:  # pragma: no cover - depends on the machine
    pyatspi = None
    IMPORT_ERROR = str(error)

PAGE_TITLES = ["Introduction", "Website", "Competitors", "Setup", "Analysing", "Complete"]
WEBSITE = "http://www.my-shop.example/"
COMPETITORS = ["https://www.rival-%d.example/" % n for n in range(1, 11)]
EMAIL = "owner@my-shop.example"
PASSWORD = "s3cret-Pass"

# The roles a reader may meet in the window. A drawn text is a label; pictures that mean something are
# images; decoration (fillers, unnamed panels) never appears.
READABLE_ROLES = {"frame", "label", "push button", "panel", "image", "text", "password text", "check box"}
# Each command: its name on the page, and its key.
COMMAND_KEYS = {"Cancel": "Alt+C", "Help": "Alt+H", "Previous": "Alt+P", "Continue": "Alt+N",
                "ANALYSE!": "Alt+N", "Finish": "Alt+N"}
# The push buttons shown on each page, besides the logo and the sample report's arrows.
PAGE_BUTTONS = [
    {"Cancel", "Help", "Continue"},
    {"Cancel", "Help", "Previous", "Continue"},
    {"Cancel", "Help", "Previous", "Continue"},
    {"Cancel", "Help", "Previous", "ANALYSE!"},
    {"Cancel", "Help"},
    {"Cancel", "Help", "Finish"},
]
# The fields on each page, by name.
PAGE_FIELDS = [
    set(),
    {"Your Website Page To Analyse"},
    {"Your Competitor List"},
    {"New Account Email Address", "Choose Account Password"},
    set(),
    {"Your Order Identification Number"},
]


def pump(seconds=0.0):
    """Lets the accessibility events that have arrived reach their listeners."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_until(condition, timeout=MACHINE_WAIT):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= end:
            return value
        pump(0.1)


def name_of(obj):
    try:
        return obj.name or ""
    except Exception:
        return ""


def role_of(obj):
    try:
        return obj.getRoleName()
    except Exception:
        return ""


def showing(obj):
    try:
        return obj.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def children(obj):
    try:
        return [c for c in obj if c is not None]
    except Exception:
        return []


def is_text(obj):
    """An object that presents text of its own: its viewport and scroll bars are its parts, which a
    reader does not meet one by one."""
    return role_of(obj) in ("text", "password text") or (role_of(obj) == "label" and len(children(obj)) > 0)


def reading_order(root):
    """The objects a reader meets under root, in order: those showing, a text's own parts left out."""
    found = []

    def walk(obj):
        for child in children(obj):
            if not showing(child):
                continue
            found.append(child)
            if not is_text(child):
                walk(child)

    walk(root)
    return found


def labelled_by(obj):
    targets = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def key_of(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            return action.getKeyBinding(i)
    return None


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            return action.doAction(i)
    raise AssertionError("%r has no press action" % name_of(button))


def text_of(obj):
    text = obj.queryText()
    return text.getText(0, text.characterCount)


class Wizard:
    """The wizard as its own process, with the service it orders from and the tree a reader sees."""

    def __init__(self, home):
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "QT_QPA_PLATFORM": "xcb",
            # What a desktop with a screen reader running sets: the bridge is on from the start.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        # Its standard error goes to a file: a pipe nobody reads would stop it once full.
        self.errors = os.path.join(home, "stderr.txt")
        with open(self.errors, "wb") as errors:
            self.process = subprocess.Popen([desktoprun.ARGS.wizard], env=env, stdout=subprocess.DEVNULL, stderr=errors)
        self.app = wait_until(self._find_app)
        self.frame = None
        self.window = None
        if self.app:
            Atspi.Accessible.set_cache_mask(self.app, Atspi.Cache.NONE)
            self.frame = wait_until(lambda: next((w for w in children(self.app) if role_of(w) == "frame"
                                                   and name_of(w).startswith("Tavik Wizard")), None))
            self.window = wait_until(lambda: xdotool("search", "--onlyvisible", "--pid",
                                                     str(self.process.pid), "--name", "^Tavik Wizard").split())
            self.window = self.window[0] if self.window else None

    def _find_app(self):
        if self.process.poll() is not None:
            with open(self.errors, errors="replace") as errors:
                raise AssertionError("the wizard ended at start: " + errors.read())
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def key(self, *keys):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        xdotool("type", "--delay", "20", text)

    def page(self):
        """The index of the page panel that is showing, or None while there is not exactly one."""
        shown = [k for k, c in enumerate(c for c in children(self.frame) if role_of(c) == "panel") if
                 showing(c)] if self.frame else []
        return shown[0] if len(shown) == 1 else None

    def panel(self, index):
        return [c for c in children(self.frame) if role_of(c) == "panel"][index]

    def find(self, role, name, root=None):
        return next((o for o in reading_order(root or self.frame) if role_of(o) == role and
                     name_of(o) == name), None)

    def wait_for_page(self, index, timeout=MACHINE_WAIT):
        return wait_until(lambda: self.page() == index, timeout)

    def focused(self, role, name):
        obj = self.find(role, name)
        return obj is not None and obj.getState().contains(pyatspi.STATE_FOCUSED)

    def close(self):
        desktoprun.end_process(self.process)


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(pyatspi is not None, "pyatspi for Debian's Python (%s)" % (IMPORT_ERROR if pyatspi is None
                                                                            else ""))
        require(os.environ.get("DISPLAY"), "the X server")
        require(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "the session bus")
        require(shutil.which("xdotool"), "xdotool")
        require(os.path.exists("/usr/libexec/at-spi-bus-launcher"), "the accessibility bus (at-spi2-core)")
        cls.dir = tempfile.TemporaryDirectory()
        cls.service = desktoprun.StandInService(cls.dir.name, wait=wait_until)
        cls.orders = cls.service.orders
        # Announcements reach only listeners: the bridge sends the events someone listens to.
        cls.events = []
        cls.listener = lambda event: cls.events.append((event.type, role_of(event.source),
                                                        name_of(event.source)))
        pyatspi.Registry.registerEventListener(cls.listener, "focus:", "object:state-changed:focused")
        # What the password field tells a reader as it is typed into.
        cls.text_events = []
        cls.text_listener = lambda event: cls.text_events.append((event.type, role_of(event.source),
                                                                  str(event.any_data)))
        pyatspi.Registry.registerEventListener(cls.text_listener, "object:text-changed")

    @classmethod
    def tearDownClass(cls):
        pyatspi.Registry.deregisterEventListener(cls.listener, "focus:", "object:state-changed:focused")
        pyatspi.Registry.deregisterEventListener(cls.text_listener, "object:text-changed")
        cls.service.stop()
        cls.dir.cleanup()

    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.wizard = Wizard(self.home.name)
        self.addCleanup(self.home.cleanup)
        self.addCleanup(self.wizard.close)
        self.assertIsNotNone(self.wizard.app, "the wizard never appeared on the accessibility bus")
        self.assertIsNotNone(self.wizard.frame, "the wizard's window is not in its tree")
        self.assertIsNotNone(self.wizard.window, "the wizard's window did not appear")
        self.assertTrue(self.wizard.wait_for_page(0), "the first page is not the one showing")

    # --- what each page reads as ------------------------------------------------------------------

    def check_page(self, index):
        """Everything a reader meets with page `index` in front."""
        frame = self.wizard.frame
        seen = reading_order(frame)
        where = "page %d (%s)" % (index, PAGE_TITLES[index])
        described = ["%s %r" % (role_of(o), name_of(o)) for o in seen]
        for obj in seen:
            role, name = role_of(obj), name_of(obj)
            self.assertIn(role, READABLE_ROLES, "%s: %s %r in the reading order\n%s" % (where, role, name,
                                                                                        described))
            self.assertTrue(name.strip(), "%s: an unnamed %s in the reading order\n%s" % (where, role,
                                                                                          described))
            self.assertEqual(name, " ".join(name.split()), "%s: %s %r read with its padding" % (where, role,
                                                                                               name))
        # No text twice: a shadow, a caption beside its button, a heading drawn twice. A field may take
        # its name from the caption that labels it.
        fields = [o for o in seen if role_of(o) in ("text", "password text")]
        spoken = {}
        for obj in seen:
            if obj in fields:
                continue
            key = name_of(obj).rstrip(": ").casefold()
            if key in spoken:
                self.fail("%s: %r is read twice (%s and %s)" % (where, name_of(obj), spoken[key], role_of(obj)))
            spoken[key] = role_of(obj)

        panels = [o for o in seen if role_of(o) == "panel"]
        self.assertEqual([name_of(p) for p in panels], [PAGE_TITLES[index]], where)
        self.assertEqual(panels[0].description, "Step %d of 6" % (index + 1), where)

        buttons = {name_of(o): o for o in seen if role_of(o) == "push button"}
        logo = [n for n in buttons if n.startswith("Visit ")]
        self.assertEqual(len(logo), 1, "%s: the logo is not one button: %s" % (where, sorted(buttons)))
        # The arrows shown are those towards more of the report; there is always one.
        arrows = {n for n in buttons if n.startswith("Scroll the sample report ")}
        self.assertEqual(bool(arrows), index == 0, "%s: arrows %s" % (where, sorted(arrows)))
        self.assertEqual(set(buttons) - set(logo) - arrows, PAGE_BUTTONS[index], where)
        for name, button in buttons.items():
            if name in COMMAND_KEYS:
                self.assertEqual(key_of(button), COMMAND_KEYS[name], "%s: the key of %r" % (where, name))

        self.assertEqual({name_of(f) for f in fields}, PAGE_FIELDS[index], where)
        labels = [o for o in seen if role_of(o) == "label"]
        for field in fields:
            captions = labelled_by(field)
            self.assertEqual(len(captions), 1, "%s: %r is labelled by %d captions" % (where, name_of(field),
                                                                                      len(captions)))
            self.assertIn(captions[0], labels, "%s: the caption of %r is not on the page" % (where,
                                                                                             name_of(field)))
            self.assertEqual(name_of(captions[0]).rstrip(": "), name_of(field), where)
        return seen

    def wait_announced(self, index):
        title = PAGE_TITLES[index]
        announced = wait_until(lambda: any(role == "panel" and name == title for _, role, name in self.events))
        self.assertTrue(announced, "the %s page was not announced; events: %s" % (title, self.events[-10:]))

    def change_page(self, keys, index, timeout=MACHINE_WAIT):
        del self.events[:]
        self.wizard.key(*keys)
        if not self.wizard.wait_for_page(index, timeout):
            fields = {name_of(f): text_of(f) for f in reading_order(self.wizard.frame)
                      if role_of(f) == "text"}
            alerts = [[name_of(o) for o in [a] + reading_order(a)] for a in children(self.wizard.app)
                      if role_of(a) == "alert"]
            self.fail("page %d never came in front; showing: %s, fields %s, messages %s"
                      % (index, self.wizard.page(), fields, alerts))

    def focus_field(self, role, name):
        self.wizard.key("Tab")
        self.assertTrue(wait_until(lambda: self.wizard.focused(role, name)), "Tab did not reach %r" % name)

    # --- the tests ------------------------------------------------------------------------------

    def test_order_placed_with_keys_while_the_tree_follows_each_page(self):
        w = self.wizard
        seen = self.check_page(0)
        texts = [name_of(o) for o in seen if role_of(o) == "label"]
        self.assertIn("Welcome to the Tavik Wizard", texts)
        self.assertIn("If you have not yet seen a Tavik Report?", texts)
        self.assertIsNotNone(w.find("image", "Sample report"))
        self.assertEqual({name_of(o) for o in seen if name_of(o).startswith("Scroll the sample report ")},
                         {"Scroll the sample report down", "Scroll the sample report right"})

        self.change_page(["alt+n"], 1)
        self.wait_announced(1)
        self.check_page(1)
        # An empty address is refused with a message box that reads its text.
        w.key("alt+n")
        alert = wait_until(lambda: next((a for a in children(w.app) if role_of(a) == "alert" and
                                         showing(a)), None))
        self.assertIsNotNone(alert, "no message box on the bus")
        self.assertEqual(name_of(alert), "Invalid Website?")
        self.assertIsNotNone(w.find("label", "Please paste your websites address in the box provided...",
                                    alert), [("%s %r" % (role_of(o), name_of(o))) for o in reading_order(alert)])
        self.assertIsNotNone(w.find("push button", "OK", alert))
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: not any(role_of(a) == "alert" and showing(a)
                                                   for a in children(w.app))), "the message box stayed")
        self.assertEqual(w.page(), 1)
        # Back from the message box, the focus is on the page: its field, where a reader hears the page.
        # (No window manager here gives the wizard its focus back; xdotool does as one would.)
        xdotool("windowfocus", "--sync", w.window)
        self.assertTrue(wait_until(lambda: w.focused("text", "Your Website Page To Analyse")),
                        "the page's field did not take the focus after the message box")
        w.type(WEBSITE)
        self.change_page(["alt+n"], 2)
        self.wait_announced(2)
        self.check_page(2)

        self.focus_field("text", "Your Competitor List")
        for n, line in enumerate(COMPETITORS):
            if n:
                xdotool("key", "Return")
            w.type(line)
        self.change_page(["alt+n"], 3)
        self.wait_announced(3)
        self.check_page(3)

        self.focus_field("text", "New Account Email Address")
        w.type(EMAIL)
        self.focus_field("password text", "Choose Account Password")
        pump()
        del self.text_events[:]
        w.type(PASSWORD)
        # Typed, it reaches a reader as bullets at most: no event and no text of the field has a
        # character of it.
        password = w.find("password text", "Choose Account Password")
        self.assertTrue(wait_until(lambda: password.queryText().characterCount == len(PASSWORD)))
        pump(0.5)
        typed = [e for e in self.text_events if e[1] == "password text"]
        self.assertTrue(typed, "typing gave no text events at all")
        for event in typed + [("text", "password text", text_of(password))]:
            self.assertFalse(set(event[2]) & set(PASSWORD), "the password reached a reader: %r" % (event,))
        self.change_page(["alt+n"], 4)
        self.check_page(4)
        self.assertTrue(w.wait_for_page(5, 2 * MACHINE_WAIT), "the order never completed")
        self.wait_announced(5)
        self.check_page(5)

        with open(self.orders) as log:
            orders = [json.loads(line) for line in log if line.strip()]
        self.assertEqual(len(orders), 1)
        self.assertEqual(orders[0]["result"], "accepted")
        self.assertEqual(orders[0]["email"], EMAIL)
        self.assertEqual(orders[0]["website"], WEBSITE)
        self.assertEqual(orders[0]["competitors"], "\r\n".join(COMPETITORS))
        # The identification is read from the field the reader finds by its caption.
        order_id = w.find("text", "Your Order Identification Number")
        self.assertEqual(text_of(order_id), orders[0]["order"])

        # Finish is pressed as the reader presses it. (Its key would end the program while Qt's
        # accessibility bridge still holds the key's release for the registry's answer, memory of Qt's
        # own that a sanitizer build then reports as leaked at the end.)
        self.assertEqual(key_of(w.find("push button", "Finish")), "Alt+N")
        press(w.find("push button", "Finish"))
        try:
            w.process.wait(MACHINE_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("Finish did not end the wizard")
        with open(w.errors, errors="replace") as errors:
            self.assertEqual(w.process.returncode, 0, errors.read()[-4000:])

    def test_buttons_and_arrows_act_when_a_reader_presses_them(self):
        w = self.wizard
        up = "Scroll the sample report up"
        self.assertIsNone(w.find("push button", up), "the report can already scroll up")
        # Pressing the arrow scrolls the report down: there is then something above to scroll back to.
        press(w.find("push button", "Scroll the sample report down"))
        self.assertTrue(wait_until(lambda: w.find("push button", up)), "the down arrow did not scroll")
        # Each press scrolls a little way back up, until the top is reached and its arrow goes.
        for _ in range(100):
            arrow = w.find("push button", up)
            if arrow is None:
                break
            press(arrow)
            pump(0.5)
        self.assertIsNone(w.find("push button", up), "the up arrow did not scroll back to the top")
        self.check_page(0)

        del self.events[:]
        press(w.find("push button", "Continue"))
        self.assertTrue(w.wait_for_page(1), "pressing Continue did not show the next page")
        self.wait_announced(1)
        press(w.find("push button", "Previous"))
        self.assertTrue(w.wait_for_page(0), "pressing Previous did not go back")
        self.wait_announced(0)
        self.check_page(0)

    def test_help_window_reads_as_a_window_with_its_guide(self):
        w = self.wizard
        w.key("F1")
        help_window = wait_until(lambda: next((a for a in children(w.app) if name_of(a) == "Tavik Help" and
                                               showing(a)), None))
        self.assertIsNotNone(help_window, "F1 opened no help window on the bus")
        self.assertEqual(role_of(help_window), "frame")
        seen = reading_order(help_window)
        self.assertEqual([(role_of(o), name_of(o)) for o in seen], [("label", "User guide")])
        self.assertIn("Tavik", text_of(seen[0]))
        # The wizard's own tree is unchanged beside it.
        self.check_page(0)


if __name__ == "__main__":
    desktoprun.main()
