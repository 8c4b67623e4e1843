"""Splits program lines into their parts (labels, instruction name, operands,
comment) with byte and character positions, independently of the tool: the
editor checks compare the highlighting against this."""
import pathlib
import re

NUMBER = re.compile(r"[+-]?[0-9]+")
WORD = re.compile(r"\S+")


class Part:
    def __init__(self, kind, start, end):
        self.kind = kind      # "label", "instruction", "operator", "number", "reference", "comment"
        self.start = start    # character offsets in the line, end exclusive
        self.end = end


def parts(line):
    found = []
    code = line
    if "#" in line:
        hash_at = line.index("#")
        code = line[:hash_at]
        found.append(Part("comment", hash_at, len(line)))
    pieces = code.split(":")
    offset = 0
    for label in pieces[:-1]:
        stripped = label.strip()
        if stripped:
            start = offset + label.index(stripped)
            found.append(Part("label", start, start + len(stripped)))
        offset += len(label) + 1
    words = [(m.start() + offset, m.end() + offset, m.group()) for m in WORD.finditer(pieces[-1])]
    for index, (start, end, word) in enumerate(words):
        if index == 0:
            kind = "instruction" if word.isalpha() else "operator"
        else:
            kind = "number" if NUMBER.fullmatch(word) else "reference"
        found.append(Part(kind, start, end))
    return found


def example_programs(source_dir):
    return sorted(pathlib.Path(source_dir, "examples").glob("*.trv"))


# Lines that the examples do not show but editors meet: labels named like
# instructions, label-only lines, odd spacing, comments holding colons.
TRICKY_LINES = [
    "sort: sort sort",
    "  lbl  :   copy    +01",
    "a: b: + 1 -2 # x: y",
    "vysledek:",
    "<= a 3",
    "if 1 p_1 -1  # záporné slovo je odkaz",
]
