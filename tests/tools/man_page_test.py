#!/usr/bin/env python3
"""A manual page (as configured by the build) renders without any groff
warning, has a NAME section that whatis reads (lexgrog, when man-db is
installed), describes every option and every exit status of its program, and
hyphenates no word at any width. Skipped (status 77) when groff is not
installed."""
import pathlib
import re
import shutil
import subprocess
import sys

# The options and exit statuses each page must describe, by program.
DESCRIBED = {
    "trevalo": (["-n", "--cores", "-t", "--table", "-c", "--csv", "-r", "--resolve",
                 "-i", "--comments", "-h", "--help"], ["0", "1", "2", "3", "101"]),
    "trevalo-lsp": ([], ["0", "1"]),
    "trevalo-ukol": (["over", "hodnot", "zmraz", "zkontroluj", "balicek", "-f", "--format",
                      "-o", "--output", "--json", "--seed", "-j", "--jobs", "-h", "--help",
                      "-V", "--version"], ["0", "1", "2", "3"]),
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


def main():
    if shutil.which("groff") is None:
        print("groff is not installed")
        return 77
    page = pathlib.Path(sys.argv[1])
    program = page.stem
    if program not in DESCRIBED:
        print(f"{page.name}: say in DESCRIBED which options and statuses it describes")
        return 1
    options, statuses = DESCRIBED[program]
    rendered = render(page, 78)
    failures = []
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff status {rendered.returncode}, warnings:\n"
                        + rendered.stderr.decode("utf-8", "replace"))
    # Plain text with the hyphen and minus signs as "-".
    text = plain(rendered).replace("\u2010", "-").replace("\u2212", "-")
    words = set(re.findall(r"[\w-]+", text))
    for option in options:
        if option not in words:
            failures.append(f"option {option} is not described")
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
