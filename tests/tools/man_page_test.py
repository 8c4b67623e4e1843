#!/usr/bin/env python3
"""The manual page renders without any groff warning and describes every
option and every exit status. Skipped (status 77) when groff is not installed."""
import pathlib
import re
import shutil
import subprocess
import sys

OPTIONS = ["-n", "--cores", "-t", "--table", "-c", "--csv", "-r", "--resolve",
           "-i", "--comments", "-h", "--help"]
STATUSES = ["0", "1", "2", "3", "101"]


def main():
    if shutil.which("groff") is None:
        print("groff is not installed")
        return 77
    page = pathlib.Path(sys.argv[1]) / "docs/trevalo.1"
    rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", str(page)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    failures = []
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff status {rendered.returncode}, warnings:\n"
                        + rendered.stderr.decode("utf-8", "replace"))
    # Plain text: drop overstriking and SGR sequences, join the hyphen escapes.
    text = rendered.stdout.decode("utf-8")
    text = re.sub(r".\x08", "", text)
    text = re.sub(r"\x1b\[[0-9;]*m", "", text).replace("\u2010", "-").replace("\u2212", "-")
    words = set(re.findall(r"[\w-]+", text))
    for option in OPTIONS:
        if option not in words:
            failures.append(f"option {option} is not described")
    section = text.split("NÁVRATOVÝ KÓD", 1)[-1].split("PROSTŘEDÍ", 1)[0]
    for status in STATUSES:
        if not re.search(rf"^\s+{status}\s", section, re.MULTILINE):
            failures.append(f"exit status {status} is not described")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
