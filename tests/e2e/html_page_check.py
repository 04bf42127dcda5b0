#!/usr/bin/env python3
"""Opens the pages of vtrbind --extract --html in headless Chromium and reads
back the DOM the browser built: every menu link leads to an existing line id,
on the line the document's markup names; the text of the block is the text of
--extract --utf8 as the screen shows it; the title is the document's; tidy
finds nothing; and a hostile document puts no element of its own into the page.
The page of a document bound from Markdown is checked as the manual's is.

Usage: html_page_check.py VTRBIND MANUAL_PROGRAM [MARKDOWN_FILE]
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

# The glyphs the PC shows for the bytes 0 to 31 and 127.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
HOUSE_GLYPH = "⌂"
STYLE_CODES = "\x03\x04\x05\x06\x10\x11"

# What the page's own template and line writer make: nothing else may stand in it.
PAGE_TAGS = {"html", "head", "meta", "title", "style", "body", "div", "header", "h1", "main",
             "pre", "span", "a", "strong", "u", "em", "footer", "p"}
PAGE_ATTRIBUTES = {"lang", "charset", "name", "content", "class", "id", "href", "accesskey"}
PAGE_CLASSES = {"screen", "bar", "hl", "tab"}
VOID_TAGS = {"meta", "img", "br", "hr", "input", "link", "source", "wbr", "area", "base", "col", "embed", "track"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, timeout=120, **kw)


class Dom(html.parser.HTMLParser):
    """The DOM as Chromium serialised it: its elements, the lines of the
    block in order, the links inside it, the title and the block's text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []  # (tag, attrs)
        self.lines = []  # ids of the block's line elements, in order
        self.links = []  # (href, accesskey, text) in document order
        self.title = ""
        self.block = ""
        self.open = []
        self.link = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.elements.append((tag, attrs))
        if tag not in VOID_TAGS:
            self.open.append(tag)
        if tag == "span" and "pre" in self.open and "id" in attrs:
            self.lines.append(attrs["id"])
        if tag == "a":
            self.link = [attrs.get("href"), attrs.get("accesskey"), "", "pre" in self.open]

    def handle_endtag(self, tag):
        if tag in self.open:
            while self.open.pop() != tag:
                pass
        if tag == "a" and self.link:
            self.links.append(tuple(self.link))
            self.link = None

    def handle_data(self, data):
        if self.open and self.open[-1] == "title":
            self.title += data
        if "pre" in self.open:
            self.block += data
        if self.link:
            self.link[2] += data


def dump_dom(page):
    with tempfile.TemporaryDirectory() as profile:
        out = run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                   "--no-first-run", "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, "--dump-dom",
                   "file://" + os.path.abspath(page)])
    dom = Dom()
    dom.feed(out.stdout.decode("utf-8"))
    dom.close()
    return dom


def screen_text(utf8, has_header):
    """The lines of --extract --utf8 as the screen shows them: without the
    header line, the style codes, and the menu markers with their digits;
    the other control bytes as their glyphs."""
    if has_header:
        utf8 = utf8.split("\n", 1)[1] if "\n" in utf8 else ""
    utf8 = re.sub("\x0f[0-9]*", "", utf8)
    utf8 = re.sub("[" + STYLE_CODES + "]", "", utf8)
    return "".join(CONTROL_GLYPHS[ord(c)] if ord(c) < 32 and c not in "\t\n"
                   else HOUSE_GLYPH if c == "\x7f" else c for c in utf8)


def tidy(page, name):
    result = subprocess.run(["tidy", "-e", "-q", page], capture_output=True, timeout=60)
    report = result.stderr.decode("utf-8", "replace").strip()
    print(f"{name}: tidy -e: exit {result.returncode}" + (": " + report if report else ", nothing reported"))
    check(result.returncode == 0, f"{name}: tidy -e reports: {report}")


def check_page(vtrbind, program, name, expected_title=None):
    page = os.path.join(work, name + ".html")
    with open(page, "wb") as f:
        f.write(run([vtrbind, "--extract", "--html", program]).stdout)
    tidy(page, name)
    dom = dump_dom(page)
    utf8 = run([vtrbind, "--extract", "--utf8", program]).stdout.decode("utf-8")
    has_header = utf8[:1] in ("#", "f", "p")
    if expected_title is None:
        title_line = utf8.split("\n", 1)[0][1:] if has_header else ""
        expected_title = screen_text(title_line.replace("\t", " " * 8), False) or "Untitled document"

    check(dom.title == expected_title, f"{name}: title {dom.title!r}, not {expected_title!r}")
    line_of = {line_id: n for n, line_id in enumerate(dom.lines, 1)}
    check(dom.lines == [f"L{n}" for n in range(1, len(dom.lines) + 1)],
          f"{name}: the line ids are not L1, L2, ... in order")
    resolved = 0
    for href, _, text, _ in dom.links:
        target = href[2:] if href and href.startswith("#L") else ""
        if check(target.isdigit() and line_of.get(href[1:]) == int(target),
                 f"{name}: link {href!r} ({text!r}) leads to no line of its number"):
            resolved += 1
    expected_block = screen_text(utf8, has_header)
    same = dom.block == expected_block
    if not same:
        a, b = dom.block.split("\n"), expected_block.split("\n")
        first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        check(False, f"{name}: block line {first + 1} differs: {a[first:first + 1]!r} against {b[first:first + 1]!r}")
    print(f"{name}: {os.path.getsize(page)} bytes; {len(dom.links)} links, {resolved} resolved to a line id; "
          f"{len(dom.lines)} lines, block text {'equals' if same else 'DIFFERS from'} --extract --utf8 "
          f"as shown on screen")
    return dom, utf8


def markup_targets(vtrbind, program):
    """The (digit, line) of every {choice D NAME} in --extract --markup, in
    text order, the line being the one that carries {label NAME}."""
    markup = run([vtrbind, "--extract", "--markup", program]).stdout.decode("utf-8").split("\n")
    labels = {}
    for n, text in enumerate(markup[1:], 1):
        for label in re.findall(r"(?<!\{)\{label ([^}]+)\}", text):
            labels[label] = n
    return [(d, labels[label]) for text in markup[1:] for d, label in re.findall(r"(?<!\{)\{choice (\d) ([^}]+)\}", text)]


def check_choices(vtrbind, program, name, dom):
    """Each link of the block is a choice of the markup, leading to its label's line."""
    choices = markup_targets(vtrbind, program)
    in_block = [(text[:1], int(href[2:])) for href, _, text, inside in dom.links if inside]
    check(in_block == choices, f"{name}: the links (digit, line) {in_block} are not the markup's choices {choices}")
    print(f"{name}: {len(choices)} choices of the markup, each a link to its label's line: "
          f"{'yes' if in_block == choices else 'NO'}")


def check_manual(vtrbind, manual):
    dom, _ = check_page(vtrbind, manual, "manual", "vtrman - the VANTOR 5.2 document viewer: manual")
    check_choices(vtrbind, manual, "manual", dom)
    keys = [key for _, key, _, inside in dom.links if inside and key]
    check(keys == [str(n) for n in range(1, 10)], f"manual: the accesskeys of the main menu are {keys}")
    contents = [(href, key) for href, key, text, inside in dom.links if text == "Contents"]
    check(contents == [("#L1", "0")], f"manual: the Contents link is {contents}")


def check_hostile(vtrbind):
    every_byte = bytes(b for b in range(256) if b not in (10, 13))
    document = (b"f<script>alert('title')</script>\"'><img src=x onerror=alert(1)>&amp;&\r"
                b"\x061\x05\x0f3. <script>alert('choice')</script>\r"
                b"\"><img src=x onerror=alert(2)> <b>bold</b> &lt;&#60;&\r"
                b"</pre><a href=\"javascript:alert(3)\">x</a><!-- -->]]>\r"
                + every_byte + b"\r")
    source = os.path.join(work, "hostile.doc")
    with open(source, "wb") as f:
        f.write(document)
    program = os.path.join(work, "hostile")
    run([vtrbind, "--encoding", "cp437", source, program])
    title = "<script>alert('title')</script>\"'><img src=x onerror=alert(1)>&amp;&"
    dom, _ = check_page(vtrbind, program, "hostile", title)
    tags = sorted({tag for tag, _ in dom.elements})
    check(set(tags) <= PAGE_TAGS, f"hostile: elements beyond the page's own: {set(tags) - PAGE_TAGS}")
    names = {a for _, attrs in dom.elements for a in attrs}
    check(names <= PAGE_ATTRIBUTES, f"hostile: attributes beyond the page's own: {names - PAGE_ATTRIBUTES}")
    for tag, attrs in dom.elements:
        check(re.fullmatch(r"L\d+", attrs.get("id", "L1")), f"hostile: id {attrs.get('id')!r}")
        check(re.fullmatch(r"#L\d+", attrs.get("href", "#L1")), f"hostile: href {attrs.get('href')!r}")
        check(set(attrs.get("class", "").split()) <= PAGE_CLASSES, f"hostile: class {attrs.get('class')!r}")
    check([(href, text) for href, _, text, inside in dom.links if inside] ==
          [("#L3", "1. <script>alert('choice')</script>")], f"hostile: the links are {dom.links}")
    counts = {tag: sum(1 for t, _ in dom.elements if t == tag) for tag in tags}
    print(f"hostile: elements {counts}; none but the page's own")


vtrbind, manual = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as work:
    check_manual(vtrbind, manual)
    check_hostile(vtrbind)
    if len(sys.argv) > 3:
        program = os.path.join(work, "markdown")
        run([vtrbind, "--markdown", sys.argv[3], program])
        dom, _ = check_page(vtrbind, program, "markdown")
        check_choices(vtrbind, program, "markdown", dom)
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
