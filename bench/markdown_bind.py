#!/usr/bin/env python3
"""Binding a 60 KB Markdown file with vtrbind --markdown.

Generates one Markdown file of about 60 KB, the shape of a large README:
sections with subsections, filled paragraphs with emphasis, code spans,
typographic characters to replace and reference links, lists, fenced code,
a table aligned in the source, and editors' notes in HTML comments. It
binds to a document just inside the record's 62,999 bytes. Binds it into a copy of vtrman a number of times and
prints one row: the median and best wall-clock milliseconds of a bind and
the peak resident memory of vtrbind (the high-water mark the kernel keeps),
each against its target.

    bench/markdown_bind.py --build build [--runs 21]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

TARGET_MS = 50
TARGET_KIB = 16 * 1024
SIZE = 60 * 1024

WORDS = (
    "viewer document reader screen menu choice section text line page column "
    "printer file title window terminal table list code link heading paragraph "
    "bind check extract colour status help find repeat key row cell glyph"
).split()


def words(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 13) % len(WORDS)] for i in range(count))


def section(n):
    parts = [f"## Section {n}: {words(n, 3)}\n",
             f"<!-- Notes for the editors of section {n}: {words(n, 24)}. -->\n"]
    for k in range(1, 4):
        parts.append(f"### Topic {n}.{k}\n")
        parts.append(
            f"The {words(n + k, 6)} *{words(k, 2)}* and **{words(n, 2)}** with `code {k}` "
            f"and a [link][ref-{n}-{k}] \u2014 it\u2019s \u201cquoted\u201d. "
            f"{words(n * k, 50)}.\n"
        )
        parts.append("".join(f"*   {words(n + i, 8)}\n" for i in range(2)))
        parts.append(f"[ref-{n}-{k}]: https://example.com/documentation/section-{n}/topic-{k}/index.html\n")
    parts.append("```sh\n" + "".join(f"vtrbind --markdown {words(n + i, 2).replace(' ', '-')}.md out\n"
                                    for i in range(2)) + "```\n")
    parts.append("| Name       | Meaning                                  | Count |\n"
                 "|:-----------|:-----------------------------------------|------:|\n" +
                 "".join(f"| {WORDS[(n + i) % len(WORDS)]:<10} | {words(n + i, 5):<40} | {n * i:>5} |\n"
                         for i in range(2)))
    return "\n".join(parts) + "\n"


def make_markdown():
    text = "# Benchmark README\n\nAn introduction of " + words(1, 20) + ".\n\n"
    n = 1
    while len(text.encode()) + len(section(n).encode()) <= SIZE:
        text += section(n)
        n += 1
    text += "## Closing words\n\n"
    while len(text.encode()) < SIZE:
        text += words(n, 12)[: SIZE - len(text.encode()) - 1] + "\n"
        n += 1
    return text


def bind_once(peak_run, vtrbind, viewer, source, output):
    """One bind through peak_run, which starts vtrbind from a small process
    so that its peak memory is its own: milliseconds, KiB, exit status."""
    run = subprocess.run([peak_run, vtrbind, "--viewer", viewer, "--markdown", source, output],
                         capture_output=True, text=True, check=True)
    ms, kib, status = run.stdout.split()
    return float(ms), int(kib), int(status)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="build directory with vtrman, vtrbind, peak_run")
    ap.add_argument("--runs", type=int, default=21)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="vtr-md-bench-")
    try:
        source = os.path.join(work, "README.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(make_markdown())
        output = os.path.join(work, "readme")
        vtrbind = os.path.join(build, "vtrbind")
        viewer = os.path.join(build, "vtrman")
        peak_run = os.path.join(build, "peak_run")
        times, peaks, statuses = [], [], set()
        for _ in range(a.runs):
            ms, kib, status = bind_once(peak_run, vtrbind, viewer, source, output)
            times.append(ms)
            peaks.append(kib)
            statuses.add(status)
        median, best, peak = statistics.median(times), min(times), max(peaks)
        bound = subprocess.run([vtrbind, "--extract", output], capture_output=True).stdout
        print(f"\nvtrbind --markdown, {os.path.getsize(source):,} bytes of Markdown to a document of "
              f"{len(bound):,} bytes and {bound.count(13):,} lines; {a.runs} binds")
        print(f"{'step':<26}{'median ms':>10}{'best ms':>9}{'peak RSS KiB':>14}  target")
        met = median < TARGET_MS and peak < TARGET_KIB and statuses == {0}
        print(f"{'bind 60 KB Markdown':<26}{median:>10.2f}{best:>9.2f}{peak:>14}  "
              f"< {TARGET_MS} ms, < {TARGET_KIB // 1024} MB: {'met' if met else 'NOT MET'}")
        if statuses != {0}:
            print("vtrbind ended with status", sorted(statuses))
        return 0 if statuses == {0} else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
