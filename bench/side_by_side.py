#!/usr/bin/env python3
"""Our viewer and less side by side, through a pseudo-terminal.

Generates two documents (the largest the record holds and a 100-line one),
binds them into copies of vtrman, writes the same text as plain files for
less, and drives both programs at 80x25 with TERM=xterm-256color through the
same key script, in the cursor-key mode each program asks for. Prints one
table: bytes and median milliseconds per key for every step and the ratio
ours / less; the time to the first full screen (best, median and processor
time of many start-ups); peak resident memory (the high-water mark the kernel
keeps for the program); the processor ticks used while waiting 2 s for a key;
the size of the bound document's program file beside less's; each against
its target. Then the instructions per key of our viewer in the
headless backend under callgrind.

    bench/side_by_side.py --build build [--runs 3] [--quiet-ms 40] [--launches 31]
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLS, ROWS = 80, 25
WORD = "quasar"  # the searched word, on every 17th line
WORD_EVERY = 17

# The key script: step name, logical key, how many times. The find step is
# typed key by key (prompt, the word, Enter).
SCRIPT = [
    ("Down", "down", 50),
    ("Up", "up", 20),
    ("PgDn", "pgdn", 20),
    ("PgUp", "pgup", 20),
    ("End", "end", 1),
    ("Home", "home", 1),
    ("Find+Enter", "find", 1),
    ("Repeat", "repeat", 10),
]

# Logical key -> bytes in normal cursor-key mode and in application mode
# (after the program sent ESC [ ? 1 h, as less does with its keypad string).
CURSOR_KEYS = {
    "down": ("\x1b[B", "\x1bOB"),
    "up": ("\x1b[A", "\x1bOA"),
    "end": ("\x1b[F", "\x1bOF"),
    "home": ("\x1b[H", "\x1bOH"),
}
OTHER_KEYS = {"pgdn": "\x1b[6~", "pgup": "\x1b[5~"}

# What each program is told for a search, a repeat and the end.
PROGRAM_KEYS = {
    "ours": {"find": ["f"] + list(WORD) + ["\r"], "repeat": "r", "quit": "\x1b"},
    "less": {"find": ["/"] + list(WORD) + ["\r"], "repeat": "n", "quit": "q"},
}

VOCABULARY = (
    "the a of viewer document line page screen reader key text colour row column "
    "status bar menu choice printer file title scroll window terminal cell glyph "
    "blue white yellow grey bright shadow frame paragraph chapter topic index "
    "number manual press return escape help search again find repeat end home "
    "up down first last next previous and or with from into over under about "
    "between every each one two three four five six seven eight nine zero"
).split()


class Lcg:
    """A fixed pseudo-random sequence, so that every run sees the same text."""

    def __init__(self, seed):
        self.state = seed

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def line_lengths(rng, count, body_bytes):
    """count line lengths (0..79) whose sum plus one line end each is body_bytes."""
    lengths = []
    for _ in range(count):
        roll = rng.next(100)
        if roll < 6:
            lengths.append(0)
        elif roll < 25:
            lengths.append(5 + rng.next(25))
        else:
            lengths.append(30 + rng.next(50))
    diff = body_bytes - count - sum(lengths)
    i = 0
    while diff != 0:
        k = i % count
        if lengths[k] > 0:
            if diff > 0 and lengths[k] < 79:
                lengths[k] += 1
                diff -= 1
            elif diff < 0 and lengths[k] > 10:
                lengths[k] -= 1
                diff += 1
        i += 1
    return lengths


def make_line(rng, length, with_word):
    words = [WORD] if with_word else []
    text = " ".join(words)
    while len(text) < length:
        w = VOCABULARY[rng.next(len(VOCABULARY))]
        if with_word and rng.next(2) == 0:
            text = w + " " + text
        else:
            text = (text + " " + w) if text else w
    if len(text) > length:
        # Cut at the end, keeping the searched word whole.
        if with_word and text.find(WORD) + len(WORD) > length:
            text = text[len(text) - length:]
        else:
            text = text[:length]
        text = text.strip().ljust(length, ".")
    return text


def make_document(lines, total_bytes, seed, title):
    """The document as text with LF line ends: header line, then lines."""
    rng = Lcg(seed)
    header = "f" + title
    lengths = line_lengths(rng, lines, total_bytes - len(header) - 1)
    out = [header]
    for n, length in enumerate(lengths, start=1):
        with_word = n % WORD_EVERY == 0
        if with_word:
            length = max(length, len(WORD))
        out.append(make_line(rng, length, with_word))
    return "\n".join(out) + "\n"


class Session:
    """One program in a new pseudo-terminal; output timed chunk by chunk."""

    def __init__(self, argv, env, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        # A new session whose first terminal opened is the pseudo-terminal,
        # so that it becomes the controlling one. posix_spawn copies nothing
        # of this driver, which keeps the start-up times to the programs.
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        cwd_before = os.getcwd()
        os.chdir(cwd)
        self.start = time.monotonic()
        try:
            self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(cwd_before)
        os.close(slave)
        self.output = bytearray()
        self.app_cursor = False
        self.status = None
        self.rusage = None

    def send(self, data):
        os.write(self.master, data.encode("latin-1"))

    def settle(self, quiet_ms, since):
        """Reads until nothing came for quiet_ms; returns (bytes, ms from
        since to the last byte)."""
        got = 0
        last = since
        while True:
            ready, _, _ = select.select([self.master], [], [], quiet_ms / 1000.0)
            if not ready:
                # A program in a timed pause (a message shown for a while)
                # has not finished with the key yet.
                if self.sleeping():
                    continue
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            last = time.monotonic()
            got += len(chunk)
            self.output += chunk
        self.note_cursor_mode()
        return got, (last - since) * 1000.0

    def note_cursor_mode(self):
        """Follows DECCKM (ESC [ ? 1 h / l) in what the program wrote."""
        for m in re.finditer(rb"\x1b\[\?([0-9;]*)([hl])", bytes(self.output)):
            if b"1" in m.group(1).split(b";"):
                self.app_cursor = m.group(2) == b"h"

    def key(self, quiet_ms, data):
        t = time.monotonic()
        self.send(data)
        return self.settle(quiet_ms, t)

    def sleeping(self):
        # A long pause is slept in slices, so one look may fall between two
        # of them: the program counts as pausing when any of a few looks a
        # millisecond apart finds it in nanosleep.
        for _ in range(5):
            try:
                with open(f"/proc/{self.pid}/wchan") as f:
                    if "nanosleep" in f.read():
                        return True
            except OSError:
                return False
            time.sleep(0.001)
        return False

    def peak_rss_kb(self):
        """The high-water mark of the program's resident memory. (wait4's
        ru_maxrss would also count the driver's own image, which the child
        carries from fork until its exec.)"""
        with open(f"/proc/{self.pid}/status") as f:
            return int(re.search(r"VmHWM:\s*(\d+)", f.read()).group(1))

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def finish(self, timeout_s=5.0):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, rusage
                break
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if ready:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass
        else:
            os.kill(self.pid, 9)
            _, self.status, self.rusage = os.wait4(self.pid, 0)
        os.close(self.master)


def program_env(home):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LESS") and k not in
           ("NO_COLOR", "VTR_DISPLAY", "COLUMNS", "LINES", "LC_ALL", "LC_CTYPE", "LANG")}
    env.update(TERM="xterm-256color", LC_ALL="C.UTF-8", LESSHISTFILE="-", HOME=home)
    return env


def key_bytes(session, key):
    if key in CURSOR_KEYS:
        return CURSOR_KEYS[key][1 if session.app_cursor else 0]
    return OTHER_KEYS[key]


def run_once(kind, argv, env, cwd, quiet_ms, measure_idle):
    """One run of the key script; returns the figures of this run."""
    s = Session(argv, env, cwd)
    result = {"steps": {}}
    # Start-up: everything up to the first quiet spell is the first screen.
    b, ms = s.settle(max(quiet_ms, 150), s.start)
    result["startup_ms"], result["startup_bytes"] = ms, b
    if measure_idle:
        before = s.cpu_ticks()
        idle_bytes, _ = s.settle(2000, time.monotonic())
        result["idle_ticks"] = s.cpu_ticks() - before
        result["idle_bytes"] = idle_bytes
    keys = PROGRAM_KEYS[kind]
    for name, key, count in SCRIPT:
        total, times = 0, []
        for _ in range(count):
            if key == "find":
                for k in keys["find"]:
                    b, ms = s.key(quiet_ms, k)
                    total += b
                times.append(ms)  # the time of the Enter: the search itself
            elif key == "repeat":
                b, ms = s.key(quiet_ms, keys["repeat"])
                total += b
                times.append(ms)
            else:
                b, ms = s.key(quiet_ms, key_bytes(s, key))
                total += b
                times.append(ms)
        result["steps"][name] = (total / count, times)
    result["rss_kb"] = s.peak_rss_kb()
    s.send(keys["quit"])
    s.finish()
    result["exit"] = s.status
    return result


def measure_startups(programs, env, cwd, launches):
    """Time to the first full screen, launched again and again, the programs
    in turn so that both see the same machine: the median and the best of
    each, and the median processor time each start-up took."""
    times = {kind: [] for kind in programs}
    cpu = {kind: [] for kind in programs}
    order = list(programs.items())
    for _ in range(launches):
        # Each goes first half of the time: a start-up right after another
        # program ended can be slower.
        order.reverse()
        for kind, argv in order:
            s = Session(argv, env, cwd)
            _, ms = s.settle(150, s.start)
            times[kind].append(ms)
            os.kill(s.pid, 9)
            s.finish()
            cpu[kind].append((s.rusage.ru_utime + s.rusage.ru_stime) * 1000.0)
    return {kind: (statistics.median(times[kind]), min(times[kind]), statistics.median(cpu[kind]))
            for kind in programs}


def run_program(kind, argv, env, cwd, runs, quiet_ms):
    results = [run_once(kind, argv, env, cwd, quiet_ms, i == 0) for i in range(runs)]
    summary = {
        "startup_ms": statistics.median(r["startup_ms"] for r in results),
        "startup_bytes": results[0]["startup_bytes"],
        "idle_ticks": results[0]["idle_ticks"],
        "idle_bytes": results[0]["idle_bytes"],
        "rss_kb": statistics.median(r["rss_kb"] for r in results),
        "exits": [r["exit"] for r in results],
        "steps": {},
    }
    for name, _, _ in SCRIPT:
        per_key = [r["steps"][name][0] for r in results]
        times = [t for r in results for t in r["steps"][name][1]]
        summary["steps"][name] = (statistics.median(per_key), statistics.median(times))
    return summary


# The largest a bound document may be, in bytes.
BOUND_FILE_TARGET = 160 * 1024


def ratio(a, b):
    return a / b if b else float("inf") if a else 1.0


def mark(ok):
    return "met" if ok else "NOT MET"


def print_table(docs, results):
    print(f"{'step':<22}{'ours B/key':>11}{'less B/key':>11}{'ratio':>7}"
          f"{'ours ms':>10}{'less ms':>10}{'ratio':>9}  target")
    all_met = True
    for doc in docs:
        ours, less = results[doc]["ours"], results[doc]["less"]
        print(f"-- {doc}")
        for name, _, count in SCRIPT:
            ob, oms = ours["steps"][name]
            lb, lms = less["steps"][name]
            r = ratio(ob, lb)
            all_met &= r <= 1.0
            label = f"{name} x{count}" if count > 1 else name
            print(f"{label:<22}{ob:>11.1f}{lb:>11.1f}{r:>7.2f}"
                  f"{oms:>10.2f}{lms:>10.2f}{ratio(oms, lms):>9.2f}  bytes {mark(r <= 1.0)}")
        # Other work on the machine delays a start-up by whole milliseconds
        # at random: the median of many, taken in turn, is judged; the best
        # and the processor time show what the program itself costs.
        r = ratio(ours["startup_ms"], less["startup_ms"])
        all_met &= r <= 1.0
        print(f"{'first screen med. ms':<22}{ours['startup_ms']:>11.2f}{less['startup_ms']:>11.2f}"
              f"{r:>7.2f}{'':>29}  {mark(r <= 1.0)}")
        print(f"{'  best of them, ms':<22}{ours['startup_best_ms']:>11.2f}{less['startup_best_ms']:>11.2f}"
              f"{ratio(ours['startup_best_ms'], less['startup_best_ms']):>7.2f}")
        print(f"{'  processor, ms':<22}{ours['startup_cpu_ms']:>11.2f}{less['startup_cpu_ms']:>11.2f}"
              f"{ratio(ours['startup_cpu_ms'], less['startup_cpu_ms']):>7.2f}")
        print(f"{'  its bytes':<22}{ours['startup_bytes']:>11}{less['startup_bytes']:>11}"
              f"{ratio(ours['startup_bytes'], less['startup_bytes']):>7.2f}")
        r = ratio(ours["rss_kb"], less["rss_kb"])
        all_met &= r <= 1.0
        print(f"{'peak RSS (KiB, HWM)':<22}{ours['rss_kb']:>11.0f}{less['rss_kb']:>11.0f}"
              f"{r:>7.2f}{'':>29}  {mark(r <= 1.0)}")
        ok = ours["idle_ticks"] == 0
        all_met &= ok
        print(f"{'idle 2 s: CPU ticks':<22}{ours['idle_ticks']:>11}{less['idle_ticks']:>11}"
              f"{'':>36}  {mark(ok)} (target 0)")
        print(f"{'idle 2 s: bytes':<22}{ours['idle_bytes']:>11}{less['idle_bytes']:>11}")
        # A bound document ships as a program: its whole file against less's.
        ok = ours["file_bytes"] <= BOUND_FILE_TARGET
        all_met &= ok
        print(f"{'program file, bytes':<22}{ours['file_bytes']:>11}{less['file_bytes']:>11}"
              f"{ratio(ours['file_bytes'], less['file_bytes']):>7.2f}{'':>29}  {mark(ok)}"
              f" (target {BOUND_FILE_TARGET // 1024} KB)")
    return all_met


def callgrind_instructions(driver, doc, steps):
    out = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", driver, doc, str(steps)],
        capture_output=True, text=True, check=True)
    m = re.search(r"Collected\s*:\s*(\d+)", out.stderr)
    if not m:
        raise RuntimeError("no instruction count from callgrind:\n" + out.stderr)
    return int(m.group(1)), out.stdout.strip()


def print_callgrind(driver, docs_txt):
    """Instructions of our viewer per key in the headless backend: the script
    run to the end of each step in turn, the difference per key."""
    print()
    print("Instructions per key, our viewer in the headless backend with the presenter,")
    print("valgrind --tool=callgrind (the same on every run):")
    print(f"{'step':<22}" + "".join(f"{d:>16}" for d in docs_txt))
    columns = {}
    for doc, path in docs_txt.items():
        totals = [callgrind_instructions(driver, path, k)[0] for k in range(len(SCRIPT) + 1)]
        columns[doc] = totals
    print(f"{'start-up and exit':<22}" + "".join(f"{columns[d][0]:>16,}" for d in docs_txt))
    for i, (name, _, count) in enumerate(SCRIPT, start=1):
        label = f"{name} x{count}" if count > 1 else name
        cells = "".join(f"{(columns[d][i] - columns[d][i - 1]) / count:>16,.0f}" for d in docs_txt)
        print(f"{label:<22}{cells}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="build directory with vtrman, vtrbind, headless_keys")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--quiet-ms", type=int, default=40, help="output settled after this long quiet")
    ap.add_argument("--launches", type=int, default=31, help="start-ups timed for the first screen")
    ap.add_argument("--less", default=shutil.which("less") or "/usr/bin/less")
    ap.add_argument("--no-callgrind", action="store_true")
    ap.add_argument("--keep", help="keep the documents and bound programs in this directory")
    a = ap.parse_args()

    build = os.path.abspath(a.build)
    work = a.keep or tempfile.mkdtemp(prefix="vtr-bench-")
    os.makedirs(work, exist_ok=True)
    docs = {
        "1,400 lines": make_document(1400, 62900, 1, "Benchmark document of 1,400 lines"),
        "100 lines": make_document(100, 4500, 2, "Benchmark document of 100 lines"),
    }
    paths = {}
    for i, (name, text) in enumerate(docs.items()):
        txt = os.path.join(work, f"doc{i}.txt")
        with open(txt, "w", encoding="ascii") as f:
            f.write(text)
        bound = os.path.join(work, f"doc{i}")
        subprocess.run([os.path.join(build, "vtrbind"), txt, bound], check=True)
        paths[name] = (txt, bound)
        print(f"{name}: {len(text.encode())} bytes, {text.count(chr(10)) - 1} lines "
              f"after the title, '{WORD}' on every {WORD_EVERY}th line")

    env = program_env(work)
    results = {}
    for name, (txt, bound) in paths.items():
        results[name] = {
            "ours": run_program("ours", [bound], env, work, a.runs, a.quiet_ms),
            "less": run_program("less", [a.less, txt], env, work, a.runs, a.quiet_ms),
        }
        results[name]["ours"]["file_bytes"] = os.path.getsize(bound)
        results[name]["less"]["file_bytes"] = os.path.getsize(os.path.realpath(a.less))
        startup = measure_startups({"ours": [bound], "less": [a.less, txt]}, env, work, a.launches)
        for kind in ("ours", "less"):
            (results[name][kind]["startup_ms"], results[name][kind]["startup_best_ms"],
             results[name][kind]["startup_cpu_ms"]) = startup[kind]
    print(f"\n80x25, TERM=xterm-256color, {a.runs} runs of the keys, settled after {a.quiet_ms} ms "
          f"quiet; ms are medians of every key of a step; first screen: {a.launches} start-ups "
          "each, in turn")
    all_met = print_table(list(paths), results)
    bad_exits = [(d, p, e) for d in results for p in ("ours", "less")
                 for e in results[d][p]["exits"] if e != 0]
    if bad_exits:
        print("programs that did not end with status 0:", bad_exits)
    print("\nevery target met" if all_met else "\nsome targets NOT MET")
    if not a.no_callgrind:
        print_callgrind(os.path.join(build, "headless_keys"), {n: p[0] for n, p in paths.items()})
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
