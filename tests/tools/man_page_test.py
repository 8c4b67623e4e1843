#!/usr/bin/env python3
"""A manual page (as configured by the build) renders without any groff
warning, has a NAME section that whatis reads (lexgrog, when man-db is
installed), describes exactly the options and commands that its program's
--help lists (when the program is given) and every exit status, and
hyphenates no word at any width. Skipped (status 77) when groff is not
installed.

Usage: man_page_test.py PAGE [PROGRAM]"""
import pathlib
import re
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))

import help_text

# The exit statuses each page must describe, by program (the options and
# commands come from the program's --help).
STATUSES = {
    "trevalo": ["0", "1", "2", "3", "101"],
    "trevalo-lsp": ["0", "1"],
    "trevalo-ukol": ["0", "1", "2", "3"],
}


def render(page, width):
    # -k: the input encoding as man gives it (the NAME section is UTF-8 text).
    return subprocess.run(["groff", "-k", "-man", "-Tutf8", "-ww", f"-rLL={width}n", str(page)],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def whatis_entry(page, program):
    """What lexgrog (whatis, mandb) reads as the page's description, or a failure."""
    if shutil.which("lexgrog") is None:
        print("lexgrog is not installed: the NAME section is not checked")
        return []
    read = subprocess.run(["lexgrog", str(page)], capture_output=True, text=True, timeout=60)
    if read.returncode != 0 or f'"{program} - ' not in read.stdout or "[u" in read.stdout:
        return [f"whatis cannot read the NAME section: {read.stdout.strip()} {read.stderr.strip()}"]
    return []


def plain(rendered):
    """Text without overstriking and SGR sequences."""
    text = re.sub(r".\x08", "", rendered.stdout.decode("utf-8"))
    return re.sub(r"\x1b\[[0-9;]*m", "", text)


def hyphenations(page, source):
    """Words split at a line end that the page does not spell with a hyphen."""
    # The page as text: \[uXXXX] escapes as characters, "\-" as "-".
    spelled = re.sub(r"\\\[u([0-9A-F]{4})\]", lambda m: chr(int(m.group(1), 16)), source)
    spelled = spelled.replace("\\-", "-")
    found = []
    for width in (50, 65, 80, 100):
        lines = plain(render(page, width)).splitlines()
        for line, following in zip(lines, lines[1:]):
            words = line.split()
            if words and words[-1][-1] in "\u2010-" and following.split():
                word = words[-1][:-1] + "-" + following.split()[0]
                if word.rstrip(".,;:)") not in spelled:
                    found.append(f"width {width}: {words[-1]} {following.split()[0]}")
    return found


def section(text, heading):
    """The lines of a section of the rendered page, up to the next heading."""
    parts = re.split(rf"^{heading}\n", text, maxsplit=1, flags=re.MULTILINE)
    return re.split(r"^\S", parts[1], maxsplit=1, flags=re.MULTILINE)[0] if len(parts) == 2 else ""


def heads(lines):
    """The heads of the tagged paragraphs: a line at the section's indent with
    its body indented below it (plain paragraphs stay at the section's indent)."""
    return [line.strip() for line, below in zip(lines, lines[1:])
            if re.match(r" {7}\S", line) and re.match(r" {14}\S", below)]


def compare_with_help(text, listed):
    """The options (and commands) the page describes, as the heads of its
    paragraphs, against those the program's --help lists."""
    options = heads(section(text, "PŘEPÍNAČE").splitlines())
    described = {"options": [o for head in options for o in re.findall(r"(?<![\w-])--?[\w-]+", head)],
                 "commands": [head.split()[0] for head in heads(section(text, "PŘÍKAZY").splitlines())]}
    failures = []
    for kind in ("options", "commands"):
        for name in listed[kind]:
            if name not in described[kind]:
                failures.append(f"{name} is listed by --help but not described")
        for name in described[kind]:
            if name not in listed[kind]:
                failures.append(f"{name} is described but not listed by --help")
    return failures


def main():
    if shutil.which("groff") is None:
        print("groff is not installed")
        return 77
    page = pathlib.Path(sys.argv[1])
    program = page.stem
    if program not in STATUSES:
        print(f"{page.name}: say in STATUSES which exit statuses it describes")
        return 1
    statuses = STATUSES[program]
    rendered = render(page, 78)
    failures = []
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff status {rendered.returncode}, warnings:\n"
                        + rendered.stderr.decode("utf-8", "replace"))
    # Plain text with the hyphen and minus signs as "-".
    text = plain(rendered).replace("\u2010", "-").replace("\u2212", "-")
    if len(sys.argv) > 2:
        failures += compare_with_help(text, help_text.listed(sys.argv[2]))
    # The exit statuses: from their heading to the next one (headings start a line).
    section = re.split(r"^\S", text.split("NÁVRATOVÝ KÓD", 1)[-1], maxsplit=1, flags=re.MULTILINE)[0]
    for status in statuses:
        if not re.search(rf"^\s+{status}\s", section, re.MULTILINE):
            failures.append(f"exit status {status} is not described")
    failures += whatis_entry(page, program)
    failures += hyphenations(page, page.read_text("utf-8"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
