#!/usr/bin/env python3
"""The bash completion of a tool offers exactly the options and commands its
--help lists, and for an option with a fixed set of values exactly the values
the tool accepts (those its rejection of a wrong one names). Runs the real
completion function in bash, in an empty folder so that file names stay out.
Skipped (status 77) without bash.

Usage: completion_test.py SCRIPT PROGRAM"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))

import help_text


def offered(script, name, words, folder):
    """What the completion offers for the last of `words` (after the name)."""
    quoted = " ".join("'" + w.replace("'", "'\\''") + "'" for w in [name, *words])
    code = (f"source '{script}'\n"
            f"function=$(complete -p {name} | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p')\n"
            f"COMP_WORDS=({quoted}); COMP_CWORD={len(words)}\n"
            '"$function"; printf "%s\\n" "${COMPREPLY[@]}"')
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", code], cwd=folder,
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise RuntimeError(f"completion of {words}: {run.stderr}")
    return [line for line in run.stdout.splitlines() if line]


def accepted_values(program, option):
    """The values the tool names when it rejects a wrong value of `option`."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "NO_COLOR": "1", "LC_ALL": "C.UTF-8"}
    run = subprocess.run([program, option, "\u00a4"], capture_output=True, text=True, env=env, timeout=60)
    named = re.search(r"platné jsou: ([^)]*)\)", run.stderr.splitlines()[0] if run.stderr else "")
    return named.group(1).split(", ") if named else []


def main():
    if shutil.which("bash") is None:
        print("bash is not installed")
        return 77
    script, program = sys.argv[1], sys.argv[2]
    name = pathlib.Path(script).stem
    listed = help_text.listed(program)
    failures = []

    def compare(what, got, expected):
        if sorted(got) != sorted(expected):
            failures.append(f"{what}: the completion offers {sorted(got)}, --help and the tool say {sorted(expected)}")

    with tempfile.TemporaryDirectory() as folder:
        compare("options", offered(script, name, ["-"], folder), listed["options"] + ["--"])
        if listed["commands"]:
            compare("commands", offered(script, name, [""], folder), listed["commands"])
        for option in listed["valued"]:
            compare(f"values of {option}", offered(script, name, [option, ""], folder),
                    accepted_values(program, option))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
