#!/usr/bin/env python3
"""One version everywhere: the project's version in CMake is what the tools
print, what the manual pages and the Debian changelog carry, and what the npm
packages of the playground and the editor extension say; no source file spells
it out again.

Usage: version_test.py VERSION SOURCE_DIR BUILD_DIR TREVALO_UKOL"""
import json
import pathlib
import re
import subprocess
import sys


def main():
    version, source, build, ukol = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
    failures = []

    def expect(where, found):
        if found != version:
            failures.append(f"{where}: {found!r}, the project's version is {version!r}")

    shown = subprocess.run([ukol, "--version"], capture_output=True, text=True, timeout=60)
    expect("trevalo-ukol --version", shown.stdout.removeprefix("trevalo-ukol ").removesuffix("\n"))
    for package in ("web", "editors/vscode"):
        manifest = json.loads((source / package / "package.json").read_text("utf-8"))
        expect(f"{package}/package.json", manifest.get("version"))
        lock = json.loads((source / package / "package-lock.json").read_text("utf-8"))
        expect(f"{package}/package-lock.json", lock.get("version"))
        expect(f"{package}/package-lock.json (the package itself)", lock["packages"][""].get("version"))
    for page in sorted((build / "docs").glob("*.1")):
        heading = re.search(r'^\.TH \S+ \S+ \S+ "trevalo ([^"]*)"', page.read_text("utf-8"), re.MULTILINE)
        expect(f"manual page {page.name}", heading and heading.group(1))
    changelog = (source / "packaging" / "changelog.in").read_text("utf-8")
    expect("packaging/changelog.in", re.match(r"trevalo \(([^)]*)\)", changelog).group(1))
    for mention in re.findall(r"trevalo-([0-9][0-9.]*[0-9])\.vsix", (source / "docs" / "jazyk.md").read_text("utf-8")):
        expect("docs/jazyk.md (the extension's package)", mention)

    # Code and page templates take the version from the build.
    literal = re.compile(r"[\"' ]" + re.escape(version) + r"[\"' ]")
    for path in sorted(source.rglob("*")):
        relative = path.relative_to(source)
        if relative.parts[0] in ("build", ".git") or "node_modules" in relative.parts:
            continue
        if path.suffix in (".cpp", ".hpp", ".in", ".cmake", ".mjs", ".js") and path.is_file():
            if path.name != "changelog.in" and literal.search(path.read_text("utf-8", "replace")):
                failures.append(f"{relative} spells out the version {version}; take it from the build")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
