"""What the tests that drive the real wizard on a private desktop share: how long a wait may take, what
a missing need does, the stand-in order service they place orders with, and how they are run.

Each test program is run as PROGRAM --wizard PATH --service PATH --port N [its own switches]
[unittest arguments]; `main` reads these into ARGS.
"""
import argparse
import os
import subprocess
import sys
import time
import unittest

# How long a wait for the program, a screen reader or a tool may take before it counts as never: a
# sanitizer build of the wizard and its engine on a busy machine is many times slower than a normal
# one. Every wait ends as soon as the event comes, so only a failing test pays it.
MACHINE_WAIT = 120.0
# The exit status ctest reads as "skipped" (the tests' SKIP_RETURN_CODE).
SKIPPED = 77
ARGS = None


def require(condition, what):
    """A missing need skips the test when run by hand and fails it under scripts/test."""
    if condition:
        return
    if os.environ.get("TAVIK_TEST_REQUIRE_ALL") == "1":
        raise AssertionError("needed and missing: " + what)
    raise unittest.SkipTest("missing: " + what)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=MACHINE_WAIT).stdout


def end_process(process):
    """Asks a program that is still running to end, and ends it outright if it does not in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(MACHINE_WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class StandInService:
    """The stand-in order service on the port the test was given, its order log in `folder`.

    `wait` waits for a condition the way the test waits (it may have events to pump meanwhile)."""

    def __init__(self, folder, wait=None):
        ready = os.path.join(folder, "ready")
        self.orders = os.path.join(folder, "orders.jsonl")
        self.process = subprocess.Popen([ARGS.service, "--port", str(ARGS.port), "--ready-file", ready, "--log",
                                         self.orders, "--exit-with-parent"], stdout=subprocess.DEVNULL)

        def port_written():
            if not os.path.exists(ready):
                return ""
            with open(ready) as file:
                return file.read().strip()

        up = (wait or wait_by_clock)(lambda: self.process.poll() is not None or port_written())
        if self.process.poll() is not None or not up:
            raise AssertionError("the stand-in order service did not start on port %d" % ARGS.port)

    def stop(self):
        self.process.terminate()
        self.process.wait(MACHINE_WAIT)


def wait_by_clock(condition, timeout=MACHINE_WAIT):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.05)


def main(extra_switches=()):
    """Reads the switches (the common ones and `extra_switches`, (name, default) pairs), runs the tests
    and exits as ctest expects: 1 on a failure, SKIPPED when every test was skipped."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wizard", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--port", type=int, required=True)
    for name, default in extra_switches:
        parser.add_argument(name, default=default)
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A skip in setUpClass counts as one skip and no test run.
    if result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(SKIPPED)
