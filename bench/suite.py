#!/usr/bin/python3
"""Runs every measurement of bench/run and prints one table.

bench/run builds the programs, starts a private X server and session bus, and then runs this with the
build folders. Each figure is a ratio taken side by side in the same run: the programs compared are
started in turn (A B A B ...), Google Benchmark interleaves its repetitions at random, and the table
shows medians. Raw figures go to <build>/bench-results/ as JSON.
"""

import argparse
import datetime
import html
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PROC = "/proc"


def log(text):
    print(text, file=sys.stderr, flush=True)


# --- /proc -------------------------------------------------------------------------------------------

def parent_of(pid):
    try:
        with open(f"{PROC}/{pid}/stat") as f:
            data = f.read()
    except OSError:
        return None
    # After the name, which may hold anything: state, then the parent's id.
    return int(data[data.rindex(")") + 2:].split()[1])


def process_tree(root):
    children = {}
    for entry in os.listdir(PROC):
        if entry.isdigit():
            parent = parent_of(int(entry))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry))
    tree = [root]
    for pid in tree:
        tree.extend(children.get(pid, []))
    return tree


def status_kb(pid, field):
    try:
        with open(f"{PROC}/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def rollup_kb(pid, field):
    try:
        with open(f"{PROC}/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f"{PROC}/{pid}/cmdline", "rb") as f:
            words = f.read().split(b"\0")
        return " ".join(w.decode(errors="replace") for w in words[:3] if w)[:120]
    except OSError:
        return "?"


def memory(root):
    each = [{"process": comm(p), "rss_kb": status_kb(p, "VmRSS"), "peak_kb": status_kb(p, "VmHWM"),
             "pss_kb": rollup_kb(p, "Pss"), "anonymous_kb": rollup_kb(p, "Anonymous")} for p in process_tree(root)]
    # A process that ended while it was being read (a renderer on its way out) holds nothing.
    each = [e for e in each if e["rss_kb"] > 0]
    return {
        "rss_kb": sum(e["rss_kb"] for e in each),
        "peak_kb": sum(e["peak_kb"] for e in each),
        "pss_kb": sum(e["pss_kb"] for e in each),
        "processes": len(each),
        "each": each,
    }


def thread_cpu_ns(root):
    """On-CPU nanoseconds of every thread of a process and of everything below it."""
    times = {}
    for pid in process_tree(root):
        try:
            tids = os.listdir(f"{PROC}/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"{PROC}/{pid}/task/{tid}/schedstat") as f:
                    times[(pid, int(tid))] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return times


class CpuSampler(threading.Thread):
    """Samples the CPU time of a process and everything below it, thread by thread (the scheduler's
    nanoseconds: the tick counts of /proc/PID/stat are 10 ms coarse), with monotonic timestamps."""

    def __init__(self, root, every=0.1):
        super().__init__(daemon=True)
        self.root, self.every = root, every
        self.samples = []
        self.peak_rss_kb = 0
        self.peak_processes = 0
        self._halt = threading.Event()

    def run(self):
        n = 0
        while not self._halt.is_set():
            self.samples.append((time.monotonic(), thread_cpu_ns(self.root)))
            n += 1
            if n % 10 == 0:
                tree = process_tree(self.root)
                self.peak_rss_kb = max(self.peak_rss_kb, sum(status_kb(p, "VmRSS") for p in tree))
                self.peak_processes = max(self.peak_processes, len(tree))
            self._halt.wait(self.every)

    def stop(self):
        self._halt.set()
        self.join()

    def rate(self, start, end):
        """CPU seconds per wall second between the first and last samples inside [start, end]. A thread
        that appears counts all its time (it began in between); one that ends loses at most one step."""
        split = self.rate_split(start, end)
        return sum(split.values()) if split else None

    def rate_split(self, start, end):
        """The same for the program itself and for the processes below it (the engine's)."""
        inside = [s for s in self.samples if start <= s[0] <= end]
        if len(inside) < 2 or inside[-1][0] <= inside[0][0]:
            return {}
        busy = {"program": 0, "below": 0}
        for (_, before), (_, after) in zip(inside, inside[1:]):
            for key, ns in after.items():
                busy["program" if key[0] == self.root else "below"] += max(0, ns - before.get(key, 0))
        wall = inside[-1][0] - inside[0][0]
        return {who: ns / 1e9 / wall for who, ns in busy.items()}


def loadavg():
    with open(f"{PROC}/loadavg") as f:
        return " ".join(f.read().split()[:3])


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


# --- the programs -------------------------------------------------------------------------------------

def program_env(config_home):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = config_home
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def startup_pair(args, results):
    """Start to first frame and memory 2 s after start, with the engine built and without, in turn."""
    programs = {"engine": os.path.join(args.build, "src", "tavik-wizard"),
                "plain": os.path.join(args.plain, "src", "tavik-wizard")}
    watch = os.path.join(args.build, "bench", "startup", "startwatch")
    runs = {"engine": [], "plain": []}
    # One unmeasured start of each first: the files are then in the page cache for both alike.
    for index in range(-1, args.start_runs):
        order = ["engine", "plain"] if index % 2 == 0 else ["plain", "engine"]
        for name in order:
            with tempfile.TemporaryDirectory() as config_home:
                out = subprocess.run([watch, "--sample-ms", "2000", "--", programs[name]], env=program_env(config_home),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
            data = json.loads(out.stdout.strip().splitlines()[-1]) if out.stdout.strip() else {"ok": False}
            if not data.get("ok"):
                log(f"  start of the {name} wizard failed: {out.stdout.strip()} {out.stderr.strip()}")
            if index >= 0:
                runs[name].append(data)
        if index >= 0:
            e, p = runs["engine"][-1], runs["plain"][-1]
            log(f"  start {index + 1}/{args.start_runs}: frame {e.get('frame_ms', 0):.0f} / {p.get('frame_ms', 0):.0f} ms,"
                f" peak {e.get('peak_kb', 0) / 1024:.1f} / {p.get('peak_kb', 0) / 1024:.1f} MB")
    results["startup"] = runs


def xdotool(*words):
    subprocess.run(["xdotool", *map(str, words)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def click(point):
    # No --sync: it waits for the pointer to move, forever when it is there already. The X server
    # handles the move and the click in order anyway.
    xdotool("mousemove", point[0], point[1], "click", "1")
    # Apart by more than the double-click interval, so no two clicks make a double click.
    time.sleep(0.5)


def type_text(text):
    xdotool("type", "--delay", "4", text)


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return False


class Service:
    """The stand-in order service, with the arrival time of each line it logs."""

    def __init__(self, binary, port, delay_ms, folder):
        ready = os.path.join(folder, "ready")
        self.process = subprocess.Popen(
            [binary, "--port", str(port), "--ready-file", ready, "--log", os.path.join(folder, "orders.jsonl"),
             "--delay-ms", str(delay_ms), "--exit-with-parent"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        if not wait_for(lambda: os.path.exists(ready) or self.process.poll() is not None, 10) or \
                self.process.poll() is not None:
            raise RuntimeError(f"the stand-in order service did not start on port {port} (is it free?)")

    def _read(self):
        for line in self.process.stderr:
            self.lines.append((time.monotonic(), line.strip()))

    def first(self, prefix):
        return next((t for t, line in self.lines if line.startswith(prefix)), None)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def probe_figures(probe, start, end):
    """The longest gap between two ticks of the probe's 5 ms timer (the longest the user-interface thread
    was held up) and the window's repaints per second, between start and end."""
    ticks = [t for t in probe["ticks"] if start <= t <= end]
    gaps = [b - a for a, b in zip(ticks, ticks[1:])]
    frames = [t for t in probe["frames"] if start <= t <= end]
    # Where the long ones were, in seconds from start, to find what held the thread.
    long_gaps = [(round(a - start, 3), round((b - a) * 1000, 1)) for a, b in zip(ticks, ticks[1:]) if b - a > 0.025]
    return {"stall_ms": max(gaps) * 1000 if gaps else None, "ticks": len(ticks), "long_gaps": long_gaps,
            "frames_per_s": len(frames) / (end - start) if end > start else None}


def order_run(args, targets, index, delay_ms=2000, probe=False):
    """One order through the real program, driven with real input; CPU during the delayed answers and
    memory before and after. With the probe: the longest stall of the user-interface thread and the
    spinner's frames per second from ANALYSE! to page 5."""
    pages = targets["pages"]
    wizard = os.path.join(args.build, "src", "tavik-wizard")
    service_binary = os.path.join(args.build, "tools", "order-service", "tavik-order-service")
    result = {"ok": False}
    with tempfile.TemporaryDirectory() as folder:
        config_home = os.path.join(folder, "config")
        os.mkdir(config_home)
        try:
            service = Service(service_binary, args.port, delay_ms, folder)
        except RuntimeError as error:
            log(f"  order {index + 1}: {error}")
            return {"ok": False, "error": str(error)}
        env = program_env(config_home)
        probe_file = os.path.join(folder, "probe.json")
        if probe:
            env["TAVIK_BENCH_PROBE_FILE"] = probe_file
        program = subprocess.Popen([wizard], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        sampler = CpuSampler(program.pid)
        sampler.start()
        try:
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Tavik Wizard"],
                                    stdout=subprocess.PIPE, text=True, timeout=30).stdout.split()[0]
            geometry = subprocess.run(["xdotool", "getwindowgeometry", window], stdout=subprocess.PIPE,
                                      text=True).stdout
            expected = "{}x{}".format(*targets["client"])
            if "Position: 0,0" not in geometry or expected not in geometry:
                raise RuntimeError(f"the window is not at 0,0 with a {expected} client area: {geometry.strip()}")
            time.sleep(max(0.0, started + 2.0 - time.monotonic()))
            result["page0"] = memory(program.pid)

            click(pages[0]["continue"])
            click(pages[1]["FrameText1"])
            type_text("http://www.my-shop.example/page.html")
            click(pages[1]["continue"])
            click(pages[2]["FrameText2"])
            for i in range(1, 11):
                # A typed line feed is not Enter to the list box: press Return between the lines.
                type_text(f"http://rival-{i}.example/")
                if i < 10:
                    xdotool("key", "Return")
            setup_entered = time.monotonic()
            click(pages[2]["continue"])
            click(pages[3]["FrameText0"])
            type_text("me@my-shop.example")
            click(pages[3]["FrameText4"])
            type_text("secret-pass-1")
            pressed = time.monotonic()
            xdotool("mousemove", *pages[3]["continue"], "click", "1")

            def complete():
                # The last order's identification is saved as page 5 comes up.
                for name in os.listdir(config_home):
                    try:
                        with open(os.path.join(config_home, name), errors="replace") as f:
                            if "LastID=" in f.read():
                                return True
                    except OSError:
                        pass
                return False

            if not wait_for(complete, 60):
                raise RuntimeError("the order did not complete (page 5 never came)")
            done = time.monotonic()
            time.sleep(2.0)
            result["page5"] = memory(program.pid)
            sampler.stop()

            result["setup_entered"] = setup_entered
            result["pressed"], result["done"] = pressed, done
            form, answer = service.first("GET /version1.0.0/api.php"), service.first("POST /version1.0.0/api.php")
            if form is None or answer is None:
                raise RuntimeError(f"the service saw no complete order: {service.lines}")
            # Each answer was held back 2 s before its line was logged: the 1.8 s before the line lie
            # wholly inside the wait.
            result["cpu_answer"] = sampler.rate(answer - 1.9, answer - 0.1)
            result["cpu_form"] = sampler.rate(form - 1.9, form - 0.1)
            result["cpu_answer_split"] = sampler.rate_split(answer - 1.9, answer - 0.1)
            result["order_s"] = done - pressed
            result["peak_rss_kb"] = sampler.peak_rss_kb
            result["peak_processes"] = sampler.peak_processes

            # Finish ends the program.
            xdotool("mousemove", *pages[5]["continue"], "click", "1")
            try:
                program.wait(10)
                result["ended"] = True
            except subprocess.TimeoutExpired:
                result["ended"] = False
            if probe:
                with open(probe_file) as f:
                    data = json.load(f)
                result["probe"] = probe_figures(data, pressed, done)
                # From the setup page, where the engine's host starts, to page 5.
                result["probe_from_setup"] = probe_figures(data, setup_entered, done)
            result["ok"] = True
        except Exception as error:  # one failed run is reported and the others go on
            shot = os.path.join(args.results, f"order-{index + 1}-failed.png")
            subprocess.run(["import", "-window", "root", shot], stderr=subprocess.DEVNULL)
            log(f"  order {index + 1}: {error} (the screen: {shot}; the service logged {len(service.lines)} lines)")
            result["error"] = str(error)
            result["service"] = [line for _, line in service.lines]
            result["config"] = {os.path.join(d, f): open(os.path.join(d, f), errors="replace").read()
                                for d, _, files in os.walk(config_home) for f in files}
        finally:
            if sampler.is_alive():
                sampler.stop()
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(10)
                except subprocess.TimeoutExpired:
                    program.kill()
                    program.wait()
            service.stop()
    return result


def orders(args, targets, results):
    runs = []
    for index in range(args.runs):
        r = order_run(args, targets, index)
        runs.append(r)
        if r["ok"]:
            log(f"  order {index + 1}/{args.runs}: cpu {r['cpu_answer']:.4f} (answer) {r['cpu_form']:.4f} (form),"
                f" page 5 {r['page5']['rss_kb'] / 1024:.0f} MB in {r['page5']['processes']} processes")
    results["orders"] = runs
    # The same orders with the probe in the wizard (its 5 ms timer would count in the CPU figures above),
    # the service answering at once and after 2 s.
    for delay in (0, 2000):
        probed = []
        for index in range(args.runs):
            r = order_run(args, targets, index, delay_ms=delay, probe=True)
            probed.append(r)
            if r["ok"]:
                log(f"  probed order {index + 1}/{args.runs}, answers after {delay} ms: longest stall "
                    f"{r['probe']['stall_ms']:.1f} ms, {r['probe']['frames_per_s']:.1f} frames/s")
        results[f"probed_orders_{delay}"] = probed


def curl_order(port):
    """The same GET and POST the hidden page makes, by curl on loopback: the floor of an order."""
    address = f"http://127.0.0.1:{port}/version1.0.0/api.php"
    began = time.monotonic()
    form = subprocess.run(["curl", "-s", address], stdout=subprocess.PIPE, text=True, check=True).stdout
    match = re.search(r'id="Item3"[^>]*value="([^"]*)"', form) or re.search(r'value="([^"]*)"[^>]*id="Item3"', form)
    fields = {"Item3": html.unescape(match.group(1)) if match else "", "Item4": "me@my-shop.example",
              "Item5": "http://www.my-shop.example/page.html",
              "Item6": "\n".join(f"http://rival-{i}.example/" for i in range(1, 11)), "Item7": "secret-pass-1"}
    answer = subprocess.run(["curl", "-s", address, "--data", urllib.parse.urlencode(fields)],
                            stdout=subprocess.PIPE, text=True, check=True).stdout
    took = time.monotonic() - began
    return took * 1000 if match and f"<title>{fields['Item3']}" in answer else None


def exchange(args, results):
    """ANALYSE! to acceptance through a host started ahead, against a warm engine, and curl's floor."""
    with tempfile.TemporaryDirectory() as folder:
        service = Service(os.path.join(args.build, "tools", "order-service", "tavik-order-service"), args.port, 0,
                          folder)
        try:
            run = subprocess.run([os.path.join(args.build, "bench", "order", "bench_order"), "--port", str(args.port),
                                  "--runs", str(args.runs)], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=900)
            data = json.loads(run.stdout.strip().splitlines()[-1]) if run.stdout.strip() else {"ok": False}
            data["curl_ms"] = [curl_order(args.port) for _ in range(2 * args.runs + 1)]
        finally:
            service.stop()
    results["exchange"] = data


def google_benchmark(binary, args, extra_env=None):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        env = dict(os.environ, **(extra_env or {}))
        subprocess.run([binary, f"--benchmark_repetitions={args.runs}", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_min_time=0.2",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
        data = json.load(open(out.name))
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        # "clipboardTick/10/real_time" and "previewArrow/iterations:1/manual_time" are known by name and
        # arguments alone.
        parts = b["run_name"].split("/")
        name = "/".join([parts[0]] + [p for p in parts[1:] if p.isdigit()])
        runs.setdefault(name, []).append(b)
    return runs


def paired(runs, a, b, key="real_time"):
    """Median over repetitions of a/b, repetition by repetition."""
    ra = {r.get("repetition_index", i): r[key] for i, r in enumerate(runs.get(a, []))}
    rb = {r.get("repetition_index", i): r[key] for i, r in enumerate(runs.get(b, []))}
    return median([ra[i] / rb[i] for i in ra if i in rb and rb[i]])


def values(runs, name, key="real_time"):
    return [r[key] for r in runs.get(name, [])]


# --- the table ------------------------------------------------------------------------------------------

def verdict(ok):
    return "met" if ok else "**short**"


def size_label(size):
    return f"{size >> 20} MB" if size >= 1 << 20 else f"{size >> 10} KB" if size >= 1 << 10 else f"{size} B"


def table(results):
    rows = []
    st = results.get("startup", {})
    pairs = [(e, p) for e, p in zip(st.get("engine", []), st.get("plain", [])) if e.get("ok") and p.get("ok")]
    eng, pla = [e for e, _ in pairs], [p for _, p in pairs]
    if pairs:
        frame_ratio = median([e["frame_ms"] / p["frame_ms"] for e, p in pairs])
        mem_ratio = median([e["peak_kb"] / p["peak_kb"] for e, p in pairs])
        rows.append(("start to first frame, with the engine / without",
                     f"{frame_ratio:.2f}× ({median(e['frame_ms'] for e in eng):.0f} / "
                     f"{median(p['frame_ms'] for p in pla):.0f} ms)", "≤ 1.15×", verdict(frame_ratio <= 1.15)))
        rows.append(("peak memory of all processes on page 0, 2 s after start, with / without",
                     f"{mem_ratio:.2f}× ({median(e['peak_kb'] for e in eng) / 1024:.1f} / "
                     f"{median(p['peak_kb'] for p in pla) / 1024:.1f} MB, "
                     f"{median(e['processes'] for e in eng):.0f} / {median(p['processes'] for p in pla):.0f} process)",
                     "≤ 1.15×", verdict(mem_ratio <= 1.15)))

    ok_orders = [o for o in results.get("orders", []) if o.get("ok")]
    if ok_orders:
        answer = median(o["cpu_answer"] for o in ok_orders)
        form = median(o["cpu_form"] for o in ok_orders)
        program = median(o["cpu_answer_split"].get("program") for o in ok_orders)
        below = median(o["cpu_answer_split"].get("below") for o in ok_orders)
        rows.append(("CPU while the service delays its answer 2 s (wizard + engine processes)",
                     f"{answer:.4f} CPU s / wall s (wizard {program:.4f}, engine processes {below:.4f})", "≤ 0.05",
                     verdict(answer <= 0.05)))
        rows.append(("  the wizard alone while it waits", f"{program:.4f} CPU s / wall s (the spinner's 50 ms timer)",
                     "no busy wait (≤ 0.02)", verdict(program <= 0.02)))
        rows.append(("  the same while the form's first load is delayed (engine starting up)",
                     f"{form:.4f} CPU s / wall s", "report", ""))

    for delay in (0, 2000):
        probed = [o for o in results.get(f"probed_orders_{delay}", []) if o.get("ok")]
        if probed:
            stall = median(o["probe"]["stall_ms"] for o in probed)
            worst = max(o["probe"]["stall_ms"] for o in probed)
            setup = max(o["probe_from_setup"]["stall_ms"] for o in probed)
            fps = median(o["probe"]["frames_per_s"] for o in probed)
            rows.append((f"longest stall of the user-interface thread, ANALYSE! to page 5, answers after {delay} ms",
                         f"{stall:.1f} ms (worst run {worst:.1f}; from entering the setup page {setup:.1f}); "
                         f"spinner {fps:.1f} frames/s", "≤ 50 ms", verdict(worst <= 50)))

    ex = results.get("exchange", {})
    if ex.get("ok") and ex.get("hosted_ms") and ex.get("warm_ms"):
        hosted, warm = median(ex["hosted_ms"]), median(ex["warm_ms"])
        floor = median(ex.get("curl_ms", []))
        ratio = median([h / w for h, w in zip(ex["hosted_ms"], ex["warm_ms"])])
        rows.append(("ANALYSE! to acceptance, host started on the setup page / engine already warm",
                     f"{ratio:.2f}× ({hosted:.0f} / {warm:.0f} ms; curl's GET and POST {floor:.0f} ms: "
                     f"{hosted / floor:.1f}× and {warm / floor:.1f}× that floor)", "≤ 1.3×", verdict(ratio <= 1.3)))
    elif "exchange" in results:
        rows.append(("ANALYSE! to acceptance", "no exchange completed (see the log)", "", "**failed**"))

    wiz = results.get("wizard", {})
    for size in (10, 100 << 10, 10 << 20):
        tick = f"clipboardTick/{size}"
        if tick in wiz:
            ratio = median(r.get("tick_per_read") for r in wiz[tick])
            reads = median(r.get("reads_per_tick") for r in wiz[tick])
            rows.append((f"a timer tick on page 2, clipboard unchanged, {size_label(size)} owned by xclip",
                         f"{median(values(wiz, tick)):.0f} µs = {ratio:.2f}× one read alone "
                         f"({median(r.get('read_us') for r in wiz[tick]):.0f} µs); {reads:g} read per tick",
                         "report; one read + one comparison", verdict(reads == 1 and ratio <= 1.5)))
    if "previewArrow" in wiz:
        pace = median(r.get("px_per_s") for r in wiz["previewArrow"])
        rows.append(("holding a preview arrow, at 100 %", f"{pace:.1f} px/s", "about 64",
                     verdict(abs(pace - 64) <= 64 * 0.1)))

    dec = results.get("decoder", {})
    for size in (1 << 10, 100 << 10, 10 << 20):
        fast = f"fastDecoder/{size}"
        if fast not in dec:
            continue
        literal = paired(dec, f"literalPasses/{size}", fast, "cpu_time")
        single = paired(dec, fast, f"singleScanBytes/{size}", "cpu_time")
        text = paired(dec, fast, f"singleScanText/{size}", "cpu_time")
        ok = single <= 3 and (size < 100 << 10 or literal >= 20)
        rows.append((f"`percentDecode`, {size_label(size)}",
                     f"{literal:.0f}× faster than the literal passes; {single:.2f}× fromPercentEncoding "
                     f"({text:.2f}× with the text conversions)",
                     "≥ 20× from 100 KB; ≤ 3×", verdict(ok)))

    passes = [(k, f"relayoutPass/{k}") for k in range(6)]
    if all(name in wiz for _, name in passes):
        cells = ", ".join(f"{k}: {median(values(wiz, name)):.0f}" for k, name in passes)
        worst = max(median(values(wiz, name)) for _, name in passes)
        rows.append(("one relayout pass, per page (µs)",
                     f"{cells}; the slowest is {worst / 16667 * 100:.1f} % of a 60 Hz frame", "report", ""))

    if ok_orders:
        p5 = median(o["page5"]["rss_kb"] for o in ok_orders)
        p0 = median(o["page0"]["rss_kb"] for o in ok_orders)
        ratio = median(o["page5"]["rss_kb"] / o["page0"]["rss_kb"] for o in ok_orders)
        peak = median(o["peak_rss_kb"] for o in ok_orders)
        procs5 = median(o["page5"]["processes"] for o in ok_orders)
        procs = median(o["peak_processes"] for o in ok_orders)
        pss5 = median(o["page5"]["pss_kb"] for o in ok_orders)
        rows.append(("memory of all processes 2 s after the order completes (page 5)",
                     f"{p5 / 1024:.0f} MB RSS ({pss5 / 1024:.0f} MB PSS) in {procs5:.0f} processes = {ratio:.2f}× "
                     f"page 0 ({p0 / 1024:.0f} MB); during the order {peak / 1024:.0f} MB in {procs:.0f}",
                     "≤ 1.15× page 0", verdict(ratio <= 1.15)))

    # A measurement that ran and gave nothing says so instead of leaving its rows out.
    if "startup" in results and not pairs:
        rows.insert(0, ("start to first frame; peak memory on page 0", "no start was measured (see the log)",
                        "", "**failed**"))
    if "orders" in results and not ok_orders:
        rows.append(("CPU while the answer is delayed; memory after the order",
                     "no order completed (see the log)", "", "**failed**"))
    for key in ("wizard", "decoder"):
        if key in results and not results[key]:
            rows.append((f"{key} benchmarks", "no benchmark ran (see the log)", "", "**failed**"))

    lines = ["| figure | measured | target | |", "|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} |" for a, b, c, d in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", help="print the table of an earlier run's raw figures, and nothing else")
    parser.add_argument("--build", help="the build with the engine, configured for the stand-in")
    parser.add_argument("--plain", help="the build without the engine")
    parser.add_argument("--port", type=int, help="the stand-in's port, as built into the wizard")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="startup,orders,exchange,wizard,decoder")
    args = parser.parse_args()
    if args.table:
        with open(args.table) as f:
            print(report(json.load(f)))
        return
    if not (args.build and args.plain and args.port):
        parser.error("--build, --plain and --port are needed to measure")
    # Starts are short and noisy on a shared machine: twice the pairs, an odd number for the median.
    args.start_runs = 2 * args.runs + 1
    only = set(args.only.split(","))

    args.results = os.path.join(args.build, "bench-results")
    os.makedirs(args.results, exist_ok=True)
    results = {"date": datetime.datetime.now().astimezone().isoformat(timespec="seconds"),
               "load_before": loadavg(), "cpus": os.cpu_count(), "runs": args.runs}
    targets = json.loads(subprocess.run(
        [os.path.join(args.build, "bench", "wizard", "bench_wizard"), "--targets"],
        env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True, check=True).stdout)

    # Whenever its last client leaves, the X server starts afresh and refuses connections for a moment;
    # a client that stays (a selection nobody else uses) keeps it up between the programs.
    holder = subprocess.Popen(["xclip", "-selection", "secondary", "-quiet"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    holder.stdin.write(b"bench")
    holder.stdin.close()
    time.sleep(0.2)
    steps = [
        ("startup", "starting each wizard, with the engine and without, in turn",
         lambda: startup_pair(args, results)),
        ("orders", "placing orders through the real program against the stand-in (answers delayed 2 s)",
         lambda: orders(args, targets, results)),
        ("exchange", "ANALYSE! to acceptance: through a host started ahead, a warm engine, and curl",
         lambda: exchange(args, results)),
        ("wizard", "relayout, clipboard tick and preview arrow (Google Benchmark)",
         lambda: results.__setitem__("wizard", google_benchmark(
             os.path.join(args.build, "bench", "wizard", "bench_wizard"), args, {"QT_QPA_PLATFORM": "xcb"}))),
        ("decoder", "the percent decoder (Google Benchmark)",
         lambda: results.__setitem__("decoder", google_benchmark(
             os.path.join(args.build, "bench", "decoder", "bench_deurlencode"), args))),
    ]
    try:
        for key, text, step in steps:
            if key in only:
                began = time.monotonic()
                log(text)
                step()
                results.setdefault("seconds", {})[key] = round(time.monotonic() - began)
                log(f"  ({results['seconds'][key]} s)")
    finally:
        holder.terminate()
        holder.wait()
    results["load_after"] = loadavg()

    raw = os.path.join(args.results, datetime.datetime.now().strftime("%Y%m%d-%H%M%S") + ".json")
    with open(raw, "w") as f:
        json.dump(results, f, indent=1)

    print()
    print(report(results))
    print()
    print(f"raw figures: {raw}  (again: bench/suite.py --table {raw})")


def report(results):
    return (f"{results['date']}; medians of {results['runs']} runs ({2 * results['runs'] + 1} pairs of starts); "
            f"load average {results['load_before']} before, {results['load_after']} after, on {results['cpus']} CPUs"
            f"\n\n{table(results)}")


if __name__ == "__main__":
    main()
