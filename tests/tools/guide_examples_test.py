#!/usr/bin/env python3
"""The samples in docs/jazyk.md are what the tool really does: the results in
the instruction table, every `$ trevalo ...` session of the options chapter,
the error listing of the error catalogue and the sample grading script, with
and without an input file."""
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"```(\w+)\n(.*?)```", re.DOTALL)


def block_after(guide, marker):
    """The first fenced block after the marker text."""
    return FENCE.search(guide, guide.index(marker)).group(2)


def run(binary, args, cwd):
    env = {k: v for k, v in os.environ.items() if k not in ("CLICOLOR_FORCE", "CLICOLOR")}
    env["NO_COLOR"] = "1"
    return subprocess.run([binary, *args], cwd=cwd, capture_output=True, text=True, timeout=60, env=env)


def instruction_table(guide, binary, scratch, failures):
    """Each example of the instruction table, in table order, as one program."""
    chapter = guide.split("## 3. Instrukce", 1)[1].split("## 4.", 1)[0]
    (scratch / "vstup.in").write_text(block_after(chapter, "se vstupem"), "utf-8")
    lines, expected = [], []
    for row in chapter.splitlines():
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", row)[1:-1]]
        if len(cells) == 5 and cells[3].startswith("`"):
            lines.append(cells[3].strip("`").replace("\\|", "|"))
            expected.append(cells[4].strip("`"))
    (scratch / "tabulka.txt").write_text("\n".join(lines) + "\n", "utf-8")
    result = run(binary, ["-c", "tabulka.txt", "vstup.in"], scratch)
    records = [r.split(",", 2) for r in result.stdout.splitlines() if r and r[0].isdigit()]
    got = [r[2].replace(",", " ") for r in records]
    if len(lines) < 20 or got != expected:
        failures.append(f"instruction table: {list(zip(lines, expected, got))} {result.stderr}")


def option_sessions(guide, binary, scratch, failures):
    (scratch / "uk.trv").write_text(block_after(guide, "používají program `uk.trv`"), "utf-8")
    (scratch / "uk.in").write_text(block_after(guide, "a vstup `uk.in`"), "utf-8")
    sessions = [m.group(2) for m in FENCE.finditer(guide) if m.group(1) == "console"]
    if len(sessions) < 6:
        failures.append(f"only {len(sessions)} sessions found")
    for session in sessions:
        command, _, output = session.partition("\n")
        words = shlex.split(command.removeprefix("$ "))
        assert words[0] == "trevalo", command
        result = run(binary, words[1:], scratch)
        if result.returncode != 0 or result.stdout != output:
            failures.append(f"{command}: status {result.returncode}\n{result.stdout}{result.stderr}")


def error_listing(guide, binary, scratch, failures):
    chapter = guide.split("### Chyby programu", 1)[1]
    (scratch / "chyby.txt").write_text(block_after(chapter, "Příklad: program"), "utf-8")
    result = run(binary, ["-n", "2", "chyby.txt"], scratch)
    if result.returncode != 1 or result.stderr != block_after(chapter, "spuštěný s `-n 2`"):
        failures.append(f"error listing: status {result.returncode}\n{result.stderr}")


def grading_script(guide, binary, scratch, failures):
    (scratch / "hodnot.sh").write_text(block_after(guide, "Příklad hodnoticího skriptu"), "utf-8")
    bin_dir = scratch / "bin"
    bin_dir.mkdir()
    (bin_dir / "trevalo").symlink_to(os.path.abspath(binary))
    env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}", NO_COLOR="1")
    (scratch / "konstanty.trv").write_text("const 7\n", "utf-8")
    (scratch / "sedm.out").write_text("7 7\n", "utf-8")
    (scratch / "osm.out").write_text("8 8\n", "utf-8")
    (scratch / "soucet.out").write_text("22 44 66\n", "utf-8")
    cases = [
        (["sedm.out", "konstanty.trv", "-n", "2"], "správně\n"),
        (["osm.out", "konstanty.trv", "-n", "2"], "špatný výsledek: 7 7\n"),
        (["soucet.out", "uk.trv", "uk.in"], "správně\n"),
    ]
    for args, expected in cases:
        result = subprocess.run(["sh", "hodnot.sh", *args], cwd=scratch, env=env,
                                capture_output=True, text=True, timeout=60)
        if result.stdout != expected:
            failures.append(f"grading script {args}: {result.stdout!r} {result.stderr!r}")


def main():
    source_dir, binary = pathlib.Path(sys.argv[1]), sys.argv[2]
    guide = (source_dir / "docs/jazyk.md").read_text("utf-8")
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for check in (instruction_table, option_sessions, error_listing, grading_script):
            check(guide, binary, pathlib.Path(scratch), failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
