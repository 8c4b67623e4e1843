#!/usr/bin/env python3
"""The Vim syntax file loads without errors, *.trv files get the trevalo file
type, and in every example program the syntax groups fall on the instruction
names, operators, labels, numbers, label references and comments.
Skipped (status 77) when vim is not installed."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from program_lines import TRICKY_LINES, example_programs, parts

EXPECTED_GROUP = {
    "instruction": "trevaloInstruction",
    "operator": "trevaloOperator",
    "label": "trevaloLabel",
    "number": "trevaloNumber",
    "reference": "trevaloReference",
    "comment": "trevaloComment",
}

# For each file in the list: the file type, then per line the syntax group of
# every byte, separated by commas.
DUMP = r"""
let s:out = []
for s:file in readfile(g:trevalo_list)
  execute 'edit ' . fnameescape(s:file)
  if s:file !~# '\.trv$'
    setlocal filetype=trevalo
  endif
  call add(s:out, 'file ' . &filetype)
  for s:lnum in range(1, line('$'))
    let s:groups = []
    for s:col in range(1, col([s:lnum, '$']) - 1)
      call add(s:groups, synIDattr(synID(s:lnum, s:col, 1), 'name'))
    endfor
    call add(s:out, join(s:groups, ','))
  endfor
endfor
call writefile(s:out, g:trevalo_out)
"""


def vim(*commands):
    argv = ["vim", "-u", "NONE", "-i", "NONE", "-N", "-es"]
    for command in commands:
        argv += ["-c", command]
    argv += ["-c", "qa!"]
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)


def main():
    if shutil.which("vim") is None:
        print("vim is not installed")
        return 77
    source_dir = pathlib.Path(sys.argv[1])
    runtime = source_dir / "editors/vim"

    loaded = vim(f"source {runtime / 'syntax/trevalo.vim'}",
                 "if v:errmsg != '' | call writefile([v:errmsg], '/dev/stderr') | cquit | endif")
    if loaded.returncode != 0:
        print("sourcing the syntax file failed:", loaded.stdout, loaded.stderr)
        return 1

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        tricky = scratch / "zkouska.trv"
        tricky.write_text("\n".join(TRICKY_LINES) + "\n", "utf-8")
        files = example_programs(source_dir) + [tricky]
        (scratch / "list").write_text("\n".join(str(f) for f in files) + "\n", "utf-8")
        (scratch / "dump.vim").write_text(DUMP, "utf-8")
        run = vim(f"set runtimepath^={runtime}", "filetype on", "syntax on",
                  f"let g:trevalo_list = '{scratch / 'list'}'",
                  f"let g:trevalo_out = '{scratch / 'out'}'",
                  f"source {scratch / 'dump.vim'}")
        if run.returncode != 0 or not (scratch / "out").exists():
            print("vim failed:", run.stdout, run.stderr)
            return 1
        dump = (scratch / "out").read_text("utf-8").split("\n")

        failures = []
        cursor = 0
        for file in files:
            lines = file.read_text("utf-8").splitlines()
            header = dump[cursor]
            if header != "file trevalo":
                failures.append(f"{file.name}: {header}")
            groups = dump[cursor + 1:cursor + 1 + len(lines)]
            cursor += 1 + len(lines)
            for number, (line, row) in enumerate(zip(lines, groups), 1):
                by_byte = row.split(",") if row else []
                for part in parts(line):
                    first = len(line[:part.start].encode("utf-8"))
                    last = len(line[:part.end].encode("utf-8"))
                    wanted = EXPECTED_GROUP[part.kind]
                    wrong = [g for g in by_byte[first:last] if g != wanted]
                    if wrong or last > len(by_byte):
                        failures.append(f"{file.name}:{number}: {part.kind} "
                                        f"„{line[part.start:part.end]}“ has groups {wrong or 'none'}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
