"""A blind user places an order with a real screen reader: Orca, speaking through speech-dispatcher.

The real program, built against the stand-in order service on loopback, runs on the test X server
under a window manager (Orca follows only the active window) with Orca running beside it. Keys come
only from the X server (xdotool), as a user's would, and what Orca says is read from its debug log,
where every utterance is a "SPEECH OUTPUT:" line; the speech itself goes through speech-dispatcher to a
null sound device. One ordered run through a whole order checks what is heard: the page at start and
after a message box or the guide closes, each command reached by Tab with its role and key, each
field's caption as it first takes the focus, the guide read line by line, every captured address, and
never a character of the password. A screenshot of each page with a command focused is kept for a
person to look at.

Usage: tst_orca.py --wizard PATH --service PATH --port N --shots DIR [unittest arguments]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktoprun
from desktoprun import MACHINE_WAIT, require, xdotool

WEBSITE = "http://www.my-shop.example/"
COMPETITORS = ["https://www.rival-%d.example/" % n for n in range(1, 11)]
EMAIL = "owner@my-shop.example"
# Letters and digits Orca would speak one by one, none of them in any other text the run hears alone.
PASSWORD = "Qz7Xv9Kq"


class Transcript:
    """What Orca has said so far, in order, read from its debug log as it grows."""

    # The utterance in quotes, then what Orca logs about the voice, if anything.
    LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'(\s*\{[^{}]*\}|\s+voice=\S+)*\s*$")

    def __init__(self, path):
        self.path = path
        self.said = []
        self._offset = 0
        self._partial = ""

    def _read(self):
        if not os.path.exists(self.path):
            return
        with open(self.path, "rb") as log:
            log.seek(self._offset)
            data = log.read()
        self._offset += len(data)
        text = self._partial + data.decode("utf-8", "replace")
        lines = text.split("\n")
        self._partial = lines.pop()
        for line in lines:
            match = self.LINE.search(line)
            if match:
                self.said.append(match.group(1))

    def mark(self):
        self._read()
        return len(self.said)

    def since(self, mark):
        self._read()
        return self.said[mark:]

    def wait_for(self, mark, *wanted, timeout=MACHINE_WAIT):
        """Waits until, after `mark`, each of `wanted` has been said in that order (one utterance may
        hold several); returns the mark just after the utterance that held the last, or None."""
        end = time.monotonic() + timeout
        while True:
            said = self.since(mark)
            text = "\n".join(said)
            at = 0
            for part in wanted:
                found = text.find(part, at)
                if found < 0:
                    at = None
                    break
                at = found + len(part)
            if at is not None:
                return mark + text.count("\n", 0, at) + 1
            if time.monotonic() >= end:
                return None
            time.sleep(0.05)


class Desktop:
    """The screen reader's side of the desktop: the accessibility bus, a window manager, speech and
    Orca, all of this run's own, started on the test's X server and session bus."""

    def __init__(self, home):
        self.home = home
        self.processes = []
        env = dict(os.environ)
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache")})
        self.env = env
        # Speech to nowhere: speech-dispatcher's own settings, with a null sound device and espeak-ng.
        speech = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", speech)
        with open(os.path.join(speech, "speechd.conf"), "a") as conf:
            conf.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\nDefaultModule espeak-ng\n')
        # Orca writes its log in blocks; a copy of its launcher writes it a line at a time. Orca also
        # refuses to start beside another Orca of the same user, which another test desktop may run.
        with open("/usr/bin/orca") as launcher:
            source = launcher.read()
        patched = source.replace("open(args.debug_file, 'w')", "open(args.debug_file, 'w', buffering=1)")
        patched = patched.replace("    if otherOrcas():", "    if False:")
        if patched.count("buffering=1") != 1 or "    if False:" not in patched:
            raise AssertionError("Orca's launcher is not the one this test knows how to adapt")
        self.orca = os.path.join(home, "orca")
        with open(self.orca, "w") as copy:
            copy.write(patched)
        self.log = os.path.join(home, "orca-debug.log")
        self.transcript = Transcript(self.log)

    def start(self, *command):
        with open(os.path.join(self.home, os.path.basename(command[0]) + ".err"), "wb") as errors:
            process = subprocess.Popen(list(command), env=self.env, stdout=subprocess.DEVNULL, stderr=errors)
        self.processes.append(process)
        return process

    def start_all(self):
        self.start("/usr/libexec/at-spi-bus-launcher", "--launch-immediately")
        self.start("openbox")
        self.start("/usr/bin/python3", self.orca, "--debug", "--debug-file=" + self.log,
                   "--user-prefs=" + os.path.join(self.home, "orca-prefs"))
        return self.transcript.wait_for(0, "Screen reader on") is not None

    def stop(self):
        # Orca's own shutdown waits on its speech; nothing of it is checked any more, so it gets a few
        # seconds and is then killed.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    sys.stderr.write("killed after 10 s: %s\n" % " ".join(process.args))
                    process.kill()
                    process.wait()


class Clipboard:
    """Copies as another program does: an xclip that owns the clipboard until the next copy."""

    def __init__(self):
        self.owners = []

    def copy(self, text):
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        self.owners.append(owner)

    def stop(self):
        for owner in self.owners:
            if owner.poll() is None:
                owner.kill()
                owner.wait()


class BlindUser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(os.environ.get("DISPLAY"), "the X server")
        require(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "the session bus")
        for tool in ("xdotool", "xclip", "openbox", "speech-dispatcher", "import"):
            require(shutil.which(tool), tool)
        require(os.path.exists("/usr/bin/orca"), "Orca")
        require(os.path.exists("/usr/libexec/at-spi-bus-launcher"), "the accessibility bus (at-spi2-core)")
        require(os.path.exists("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"),
                "speech-dispatcher's espeak-ng module")
        cls.dir = tempfile.TemporaryDirectory()
        home = cls.dir.name
        cls.service = desktoprun.StandInService(home)
        cls.orders = cls.service.orders
        cls.desktop = Desktop(home)
        if not cls.desktop.start_all():
            cls.desktop.stop()
            raise AssertionError("Orca did not start: " + open(os.path.join(home, "python3.err")).read()[-2000:])
        cls.clipboard = Clipboard()

    @classmethod
    def tearDownClass(cls):
        cls.clipboard.stop()
        cls.desktop.stop()
        cls.service.stop()
        cls.dir.cleanup()

    def setUp(self):
        env = dict(self.desktop.env)
        # What a desktop with a screen reader running sets: the bridge is on from the start.
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.errors = os.path.join(self.dir.name, "wizard.err")
        self.mark = self.desktop.transcript.mark()
        with open(self.errors, "wb") as errors:
            self.wizard = subprocess.Popen([desktoprun.ARGS.wizard], env=env, stdout=subprocess.DEVNULL,
                                           stderr=errors)
        self.addCleanup(desktoprun.end_process, self.wizard)
        found = []
        end = time.monotonic() + MACHINE_WAIT
        while not found and time.monotonic() < end and self.wizard.poll() is None:
            found = xdotool("search", "--onlyvisible", "--pid", str(self.wizard.pid), "--name",
                            "^Tavik Wizard").split()
            time.sleep(0.1)
        self.assertTrue(found, "the wizard's window did not appear")
        self.window = found[0]

    # --- the user's hands and ears ------------------------------------------------------------

    def press(self, *keys):
        """Presses keys as the user does and returns the transcript's mark from just before."""
        mark = self.desktop.transcript.mark()
        xdotool("key", "--clearmodifiers", *keys)
        return mark

    def type(self, text):
        mark = self.desktop.transcript.mark()
        xdotool("type", "--delay", "40", text)
        return mark

    def hear(self, mark, *wanted, timeout=MACHINE_WAIT):
        """Asserts that, after `mark`, Orca says each of `wanted` in order; returns the mark after."""
        at = self.desktop.transcript.wait_for(mark, *wanted, timeout=timeout)
        if at is None:
            self.fail("Orca did not say %r; it said: %r" % (wanted, self.desktop.transcript.since(mark)[-25:]))
        return at

    def tab_to(self, *wanted, keys=("Tab",)):
        return self.hear(self.press(*keys), *wanted)

    def shot(self, name):
        shots = desktoprun.ARGS.shots
        if not shots:
            return
        os.makedirs(shots, exist_ok=True)
        subprocess.run(["import", "-window", self.window, os.path.join(shots, name + ".png")],
                       timeout=MACHINE_WAIT, check=False)

    # --- the order -----------------------------------------------------------------------------

    def test_order_placed_by_a_blind_user(self):
        # At start: the window, the page (the focus lands on it) and where the focus is.
        at = self.hear(self.mark, "Tavik Wizard - powered by", "Introduction panel",
                       "Scroll the sample report down push button")

        # Tab meets the page's own buttons, then every command once, each a push button with its key,
        # and comes round to the page again.
        at = self.tab_to("Scroll the sample report right push button", "(Space)")
        at = self.tab_to("Visit www.tavik.example push button", "home page")
        at = self.tab_to("Cancel push button", "(Alt+C)")
        at = self.tab_to("Help push button", "(Alt+H, F1)")
        at = self.tab_to("Continue push button", "(Alt+N)")
        self.shot("page-0-introduction-continue")
        at = self.tab_to("Introduction panel", "Scroll the sample report down push button")

        # The guide, read line by line with the arrow keys; Escape closes it and the wizard's page is
        # read again.
        at = self.hear(self.press("F1"), "Tavik Help")
        for _ in range(2):
            down = self.press("Down")
            deadline = time.monotonic() + MACHINE_WAIT
            read = []
            while not read and time.monotonic() < deadline:
                read = [s for s in self.desktop.transcript.since(down) if s.strip() and s.strip() != "down"]
                time.sleep(0.05)
            self.assertTrue(read, "Down read nothing of the guide: %r" % self.desktop.transcript.since(down))
        at = self.hear(self.press("Escape"), "Tavik Wizard - powered by", "Introduction panel")

        # Website: Continue from the keyboard; the page is announced, its field by its caption on the
        # first Tab although its hint goes as it takes the focus.
        at = self.tab_to("Scroll the sample report right push button")
        for _ in range(4):
            at = self.tab_to("push button")
        at = self.hear(self.press("space"), "Website panel")
        # An empty address is refused; after the message box the page is read again.
        at = self.hear(self.press("alt+n"), "Invalid Website?", "OK push button")
        at = self.hear(self.press("Return"), "Tavik Wizard - powered by", "Website panel",
                       "Your Website Page To Analyse")
        self.type(WEBSITE)
        at = self.tab_to("Visit www.tavik.example push button")
        at = self.tab_to("Cancel push button")
        at = self.tab_to("Help push button")
        at = self.tab_to("Previous push button", "(Alt+P)")
        at = self.tab_to("Continue push button", "(Alt+N)")
        self.shot("page-1-website-continue")
        at = self.hear(self.press("alt+n"), "Competitors panel")

        # Competitors: every address copied elsewhere is heard as it is added, though the user is not
        # in the list.
        for address in COMPETITORS:
            mark = self.desktop.transcript.mark()
            self.clipboard.copy(address)
            self.hear(mark, "Added to your competitor list: " + address)
        at = self.tab_to("Your Competitor List")
        at = self.tab_to("Enable Tray-Icon Popup Notification check box")
        at = self.tab_to("Visit www.tavik.example push button")
        at = self.tab_to("Cancel push button", keys=("Tab",))
        at = self.tab_to("Help push button")
        self.shot("page-2-competitors-help")
        at = self.hear(self.press("alt+n"), "Setup panel")

        # Setup: the e-mail field by its caption, the password by its caption, and nothing of the
        # password typed into it. Help kept the focus; the commands after it come first.
        at = self.tab_to("Previous push button")
        at = self.tab_to("ANALYSE! push button", "(Alt+N)")
        at = self.tab_to("New Account Email Address")
        self.type(EMAIL)
        at = self.tab_to("Choose Account Password", "password text")
        typed = self.type(PASSWORD)
        left = self.press("Tab")
        at = self.hear(left, "Visit www.tavik.example push button")
        heard_while_typing = self.desktop.transcript.said[typed:left]
        for utterance in heard_while_typing:
            for ch in set(PASSWORD):
                self.assertFalse(re.search(r"(^|\W)%s(\W|$)" % re.escape(ch), utterance, re.IGNORECASE),
                                 "a character of the password was spoken: %r in %r" % (ch, heard_while_typing))
            self.assertNotIn(PASSWORD.lower(), utterance.lower())
        for _ in range(3):
            at = self.tab_to("push button")
        at = self.tab_to("ANALYSE! push button", "(Alt+N)")
        self.shot("page-3-setup-analyse")
        at = self.hear(self.press("space"), "Analysing panel")
        self.shot("page-4-analysing")

        # Complete: the page, and the order's identification by its caption.
        at = self.hear(at, "Complete panel", timeout=2 * MACHINE_WAIT)
        with open(self.orders) as log:
            orders = [json.loads(line) for line in log if line.strip()]
        self.assertEqual(len(orders), 1)
        self.assertEqual(orders[0]["result"], "accepted")
        self.assertEqual(orders[0]["competitors"], "\r\n".join(COMPETITORS))
        at = self.tab_to("Your Order Identification Number")
        at = self.tab_to("Visit www.tavik.example push button")
        at = self.tab_to("Cancel push button")
        at = self.tab_to("Help push button")
        at = self.tab_to("Finish push button", "(Alt+N)")
        self.shot("page-5-complete-finish")

        # Nothing the run heard carried the password, not even the order's own pages.
        for utterance in self.desktop.transcript.since(self.mark):
            self.assertNotIn(PASSWORD.lower(), utterance.lower())
        self.press("space")
        try:
            self.wizard.wait(MACHINE_WAIT)
        except subprocess.TimeoutExpired:
            self.fail("Finish did not end the wizard")
        with open(self.errors, errors="replace") as errors:
            self.assertEqual(self.wizard.returncode, 0, errors.read()[-4000:])


if __name__ == "__main__":
    desktoprun.main(extra_switches=[("--shots", "")])
