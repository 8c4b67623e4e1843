#!/usr/bin/env python3
"""Debian's Emacs (emacs-nox, with elpa-eglot before Emacs 29), a second real
LSP client, in batch mode against the built trevalo-lsp: the diagnostics of a
faulty program, a hover with values as plain text (eglot without
markdown-mode asks for it), go to definition, completion in the server's
order, and the quick fix that writes the input file on disk. Skipped (77)
when emacs or eglot is missing."""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

FAULTY = ("# 𝄞 noty\n"
          "čísla: input 1\n"
          "dvojnásobek: + čísla čísla\n"
          "žluť: copi dvojnásobek\n"
          "𝄞: + dvojnasobek 1\n")

# Emacs counts columns in characters: the server's UTF-16 columns converted
# back. Eglot puts the source and the code before the message.
EXPECTED_ERRORS = [
    [4, 6, "trevalo [unknown-instruction]: instrukce s názvem „copi“ neexistuje"],
    [5, 0, "trevalo [invalid-label]: „𝄞“ není platný název návěšti"],
    [5, 5, "trevalo [undefined-label]: návěšť „dvojnasobek“ nebyla definována"],
]


def main():
    source, server = pathlib.Path(sys.argv[1]), sys.argv[2]
    emacs = shutil.which("emacs")
    if emacs is None:
        print("emacs not found: skipped")
        return 77
    probe = subprocess.run([emacs, "--batch", "-Q", "--eval",
                            "(progn (add-to-list 'package-directory-list \"/usr/share/emacs/site-lisp/elpa\")"
                            " (package-initialize) (require 'eglot))"],
                           capture_output=True, timeout=60)
    if probe.returncode != 0:
        print("eglot not found: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        work_dir = pathlib.Path(work)
        (work_dir / "chyby.trv").write_text(FAULTY, encoding="utf-8")
        (work_dir / "chyby.in").write_text("1 2 3\n", encoding="utf-8")
        for name in ("soucet.trv", "soucet.in"):
            shutil.copy(source / "examples" / name, work_dir / name)
        (work_dir / "novy.trv").write_text("a: input 1\nb: input 2\n+ a b\n", encoding="utf-8")
        out = work_dir / "out.json"
        env = dict(os.environ, TREVALO_LSP=server, TREVALO_WORK=work, TREVALO_OUT=str(out),
                   HOME=work, XDG_CONFIG_HOME=work, XDG_DATA_HOME=work, XDG_STATE_HOME=work,
                   XDG_CACHE_HOME=work, LANG="C.UTF-8")
        run = subprocess.run([emacs, "--batch", "-Q", "-l", str(source / "tests/lsp/emacs_test.el")],
                             cwd=work, env=env, capture_output=True, timeout=100)
        if not out.is_file():
            print("emacs wrote no result:", run.returncode, run.stdout[-2000:], run.stderr[-3000:])
            return 1
        facts = json.loads(out.read_text(encoding="utf-8"))

    failures = []
    if "failure" in facts:
        failures.append(f"the Lisp script failed: {facts['failure']}")
    if facts.get("errors") != EXPECTED_ERRORS:
        failures.append(f"errors: {facts.get('errors')!r}")
    hover = facts.get("hover_label")
    if not isinstance(hover, str) or "⇒ 3 1 4 1" not in hover or "`" in hover \
            or "x: input 1" not in hover:
        failures.append(f"hover on 'x' (plain text with values): {hover!r}")
    # The echo area (ElDoc) shows the hover with the values on a written operand.
    for key in ("echo_label", "echo_end"):
        if "⇒" not in (facts.get(key) or ""):
            failures.append(f"echo area at {key}: {facts.get(key)!r}")
    if facts.get("definition") != [4, 0]:
        failures.append(f"definition of 'x' moved point to {facts.get('definition')!r}, not [4, 0]")
    # After "+ s1 " on a new last line: the labels above, the nearest first.
    if facts.get("completion") != ["soucet", "s2", "s1", "c", "b", "a", "x"]:
        failures.append(f"completion after '+ s1 ': {facts.get('completion')!r}")
    if not facts.get("warnings"):
        failures.append(f"warnings of a program without input: {facts.get('warnings')!r}")
    if facts.get("created") != "0\n0\n" or facts.get("input_buffer") is not False \
            or facts.get("warnings_after") != 0:
        failures.append(f"the fix wrote {facts.get('created')!r} (a buffer of it: "
                        f"{facts.get('input_buffer')!r}), warnings left: {facts.get('warnings_after')!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
