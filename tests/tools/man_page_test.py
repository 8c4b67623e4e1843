#!/usr/bin/env python3
"""The manual page (as configured by the build) renders without any groff
warning, describes every option and every exit status, and hyphenates no
word at any width. Skipped (status 77) when groff is not installed."""
import pathlib
import re
import shutil
import subprocess
import sys

OPTIONS = ["-n", "--cores", "-t", "--table", "-c", "--csv", "-r", "--resolve",
           "-i", "--comments", "-h", "--help"]
STATUSES = ["0", "1", "2", "3", "101"]


def render(page, width):
    return subprocess.run(["groff", "-man", "-Tutf8", "-ww", f"-rLL={width}n", str(page)],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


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
    rendered = render(page, 78)
    failures = []
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff status {rendered.returncode}, warnings:\n"
                        + rendered.stderr.decode("utf-8", "replace"))
    # Plain text with the hyphen and minus signs as "-".
    text = plain(rendered).replace("\u2010", "-").replace("\u2212", "-")
    words = set(re.findall(r"[\w-]+", text))
    for option in OPTIONS:
        if option not in words:
            failures.append(f"option {option} is not described")
    section = text.split("NÁVRATOVÝ KÓD", 1)[-1].split("PROSTŘEDÍ", 1)[0]
    for status in STATUSES:
        if not re.search(rf"^\s+{status}\s", section, re.MULTILINE):
            failures.append(f"exit status {status} is not described")
    failures += hyphenations(page, page.read_text("utf-8"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
