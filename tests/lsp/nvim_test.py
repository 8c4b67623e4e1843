#!/usr/bin/env python3
"""Debian's Neovim, a real LSP client set up by editors/nvim, against the
built trevalo-lsp: the diagnostics of a faulty program (in Neovim's byte
columns, so its UTF-16 conversion meets ours), a hover and a go-to-definition
in a shipped example, a hover that shows values (and K for it), completion
through 'omnifunc' (Ctrl-X Ctrl-O), the code lens of the first program opened,
drawn and run, the values at the ends of lines (above the first error, and on
a line being typed), and the quick fix that writes the input file.
Skipped (77) when nvim is missing."""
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

EXPECTED_ERRORS = [
    [3, 8, 12, "instrukce s názvem „copi“ neexistuje"],
    [4, 0, 4, "„𝄞“ není platný název návěšti"],
    [4, 8, 19, "návěšť „dvojnasobek“ nebyla definována"],
]

EXERCISE = ('format = "trevalo-ukol/1"\nid = "ozvena"\nnazev = "Ozvěna"\n'
            '[[test]]\nnazev = "dvakrát"\nvstup = "1 2\\n"\nocekavano = "2 4"\n')
FAILED_TEST = "✗ dvakrát  0/1 b.\nvstup: 1 2\nočekáváno: 2 4\nvýsledek: 1 2\nrozdíl: jádro 0: očekáváno 2, výsledek 1\nvznik: hodnota jádra 0 vznikla ze vstupu 1 (jádro 0)"


def main():
    source, server = pathlib.Path(sys.argv[1]), sys.argv[2]
    nvim = shutil.which("nvim")
    if nvim is None:
        print("nvim not found: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        work_dir = pathlib.Path(work)
        (work_dir / "chyby.trv").write_text(FAULTY, encoding="utf-8")
        (work_dir / "chyby.in").write_text("1 2 3\n", encoding="utf-8")
        for name in ("soucet.trv", "soucet.in"):
            shutil.copy(source / "examples" / name, work_dir / name)
        (work_dir / "ukol").mkdir()
        (work_dir / "ukol" / "ukol.toml").write_text(EXERCISE, encoding="utf-8")
        (work_dir / "ukol" / "program.trv").write_text("x: input 1\n", encoding="utf-8")
        (work_dir / "novy.trv").write_text("a: input 1\nb: input 2\n+ a b\n", encoding="utf-8")
        out = work_dir / "out.json"
        env = dict(os.environ, TREVALO_SOURCE=str(source), TREVALO_LSP=server,
                   TREVALO_WORK=work, TREVALO_OUT=str(out), HOME=work, XDG_CONFIG_HOME=work,
                   XDG_DATA_HOME=work, XDG_STATE_HOME=work, XDG_CACHE_HOME=work)
        run = subprocess.run([nvim, "--headless", "-i", "NONE", "-n", "-u",
                              str(source / "tests/lsp/nvim_test.lua")],
                             cwd=work, env=env, capture_output=True, timeout=100)
        if not out.is_file():
            print("nvim wrote no result:", run.returncode, run.stdout[-2000:], run.stderr[-2000:])
            return 1
        facts = json.loads(out.read_text(encoding="utf-8"))

    failures = []
    if "failure" in facts:
        failures.append(f"the Lua script failed: {facts['failure']}")
    if facts.get("filetype") != "trevalo":
        failures.append(f"filetype of a .trv file: {facts.get('filetype')!r}")
    if facts.get("errors") != EXPECTED_ERRORS:
        failures.append(f"errors: {facts.get('errors')!r}")
    hover_name = facts.get("hover_name")
    if not isinstance(hover_name, str) or "+" not in hover_name or "Operandy:" not in hover_name:
        failures.append(f"hover on '+': {hover_name!r}")
    x_line = facts.get("x_line")
    hover_label = facts.get("hover_label")
    if not isinstance(hover_label, str) or f"Výsledek instrukce 1 na řádku {x_line} (návěští x):" not in hover_label \
            or "x: input 1" not in hover_label:
        failures.append(f"hover on 'x': {hover_label!r}")
    if not isinstance(hover_label, str) or not hover_label.endswith("\n\n⇒ 3 1 4 1"):
        failures.append(f"hover on 'x' shows no values: {hover_label!r}")
    if facts.get("omnifunc") != "v:lua.vim.lsp.omnifunc":
        failures.append(f"omnifunc: {facts.get('omnifunc')!r}")
    # After "+ x " the labels above: "x" and the others, no instruction names.
    completion = facts.get("completion") or []
    if "x" not in completion or "s1" not in completion or "const" in completion:
        failures.append(f"completion after '+ x ': {completion!r}")
    if x_line is None or facts.get("definition") != [x_line, 0]:
        failures.append(f"definition of 'x' moved the cursor to {facts.get('definition')!r}, not [{x_line}, 0]")
    if "Ověřit úkol" not in "".join(facts.get("lens_text", [])):
        failures.append(f"code lens drawn as {facts.get('lens_text')!r}")
    if facts.get("failed_tests") != [FAILED_TEST]:
        failures.append(f"failed tests after the code lens: {facts.get('failed_tests')!r}")
    if facts.get("exercise_values") != {"0": "⇒ 1 2"}:
        failures.append(f"values of the first program: {facts.get('exercise_values')!r}")
    stop = "⇒ hodnoty končí nad tímto řádkem: je na něm chyba"
    if facts.get("faulty_values") != {"1": "⇒ 1 2 3", "2": "⇒ 2 4 6", "3": stop}:
        failures.append(f"values of the faulty program: {facts.get('faulty_values')!r}")
    if stop not in (facts.get("hover_faulty") or ""):
        failures.append(f"K on the faulty line: {facts.get('hover_faulty')!r}")
    if "⇒ 4 4 5 5" not in (facts.get("hover_k") or "") or "`" in (facts.get("hover_k") or "`"):
        failures.append(f"K on 's1': {facts.get('hover_k')!r}")
    if facts.get("typed_values") != "⇒ 16 16 25 25":
        failures.append(f"values of a typed line: {facts.get('typed_values')!r}")
    if facts.get("values_after_input_change") != "⇒ 2 2 2 2":
        failures.append(f"values after the input file changed: {facts.get('values_after_input_change')!r}")
    if facts.get("values_off") != 0 or facts.get("values_on_again") != "⇒ 2 2 2 2":
        failures.append(f":TrevaloHodnoty left {facts.get('values_off')!r} values, "
                        f"then showed {facts.get('values_on_again')!r}")
    if facts.get("created") != "0\n0\n" or facts.get("created_again") != "0\n0\n":
        failures.append(f"input file made by the fix: {facts.get('created')!r}, "
                        f"then {facts.get('created_again')!r} (offered: {facts.get('offered')!r})")
    if facts.get("diagnostics_after_fix") != 0 or facts.get("input_buffer") != -1:
        failures.append(f"after the fix: {facts.get('diagnostics_after_fix')!r} diagnostics, "
                        f"buffer of the input {facts.get('input_buffer')!r}")
    if facts.get("values_after_fix") != {"0": "⇒ 0", "1": "⇒ 0", "2": "⇒ 0"}:
        failures.append(f"values after the fix: {facts.get('values_after_fix')!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
