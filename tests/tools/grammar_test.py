#!/usr/bin/env python3
"""The TextMate grammar is valid JSON, its patterns stay within the regular
expression syntax that Python shares with Oniguruma, and scanning every example
program with it puts the right scope on every instruction name, operator,
label, number, label reference and comment."""
import json
import pathlib
import re
import sys

from program_lines import TRICKY_LINES, example_programs, parts

# Oniguruma syntax that Python's re lacks (or reads differently).
ONIGURUMA_ONLY = re.compile(r"\\[hHGKzRXyY]|\\[pP]\{|\\x\{|\(\?<[A-Za-z]|\(\?~|[*+?}]\+")

EXPECTED_SCOPE = {
    "instruction": "keyword.other.instruction.trevalo",
    "operator": "keyword.operator.trevalo",
    "label": "entity.name.label.trevalo",
    "number": "constant.numeric.integer.trevalo",
    "reference": "variable.other.label-reference.trevalo",
    "comment": "comment.line.number-sign.trevalo",
}


def rules(grammar):
    """The top-level patterns in order, includes resolved."""
    result = []
    for pattern in grammar["patterns"]:
        rule = grammar["repository"][pattern["include"][1:]] if "include" in pattern else pattern
        source = rule["match"]
        if ONIGURUMA_ONLY.search(source):
            raise AssertionError(f"pattern outside the common subset: {source}")
        result.append((re.compile(source), rule))
    return result


def scan(line, compiled):
    """Scopes per character, the way a TextMate scanner applies match rules:
    from the current position, the earliest match wins, ties go to the rule
    listed first, and scanning goes on after the match."""
    scopes = [[] for _ in line]
    position = 0
    while position < len(line):
        best = None
        for regex, rule in compiled:
            match = regex.search(line, position)
            if match and (best is None or match.start() < best[0].start()):
                best = (match, rule)
        if best is None:
            break
        match, rule = best
        named = [(0, rule["name"])] if "name" in rule else []
        named += [(int(group), capture["name"]) for group, capture in rule.get("captures", {}).items()]
        for group, name in named:
            for index in range(match.start(group), match.end(group)):
                scopes[index].append(name)
        position = match.end() if match.end() > position else position + 1
    return scopes


def check_line(line, compiled, where, failures):
    scopes = scan(line, compiled)
    for part in parts(line):
        wanted = EXPECTED_SCOPE[part.kind]
        for index in range(part.start, part.end):
            if wanted not in scopes[index]:
                failures.append(f"{where}: {part.kind} „{line[part.start:part.end]}“ "
                                f"at column {index + 1} has scopes {scopes[index]}")
                break


def main():
    source_dir = pathlib.Path(sys.argv[1])
    grammar = json.loads((source_dir / "editors/textmate/trevalo.tmLanguage.json").read_text("utf-8"))
    assert grammar["scopeName"] == "source.trevalo", grammar["scopeName"]
    assert "trv" in grammar["fileTypes"], grammar["fileTypes"]
    compiled = rules(grammar)

    failures = []
    programs = example_programs(source_dir)
    assert len(programs) >= 8, programs
    for program in programs:
        for number, line in enumerate(program.read_text("utf-8").splitlines(), 1):
            check_line(line, compiled, f"{program.name}:{number}", failures)
    for line in TRICKY_LINES:
        check_line(line, compiled, repr(line), failures)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
