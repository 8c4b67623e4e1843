#!/usr/bin/env python3
"""The VS Code extension packages cleanly: in a copy of editors/vscode (with
the grammar and the license beside it, as in the repository), `npm ci` from
the lock file and `vsce package` give a .vsix without a warning, holding the
bundled client, the grammar, the language configuration and the license, and
no node_modules. Needs npm and the npm registry; skipped (77) without npm."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile


def main():
    root = pathlib.Path(sys.argv[1])
    npm = shutil.which("npm")
    npx = shutil.which("npx")
    if npm is None or npx is None:
        print("npm not found: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        copy = pathlib.Path(work)
        shutil.copytree(root / "editors/textmate", copy / "editors/textmate")
        shutil.copy(root / "LICENSE", copy / "LICENSE")
        extension = copy / "editors/vscode"
        shutil.copytree(root / "editors/vscode", extension,
                        ignore=shutil.ignore_patterns("node_modules", "syntaxes", "dist", "LICENSE", "*.vsix"))
        installed = subprocess.run([npm, "ci", "--no-audit", "--no-fund"], cwd=extension,
                                   capture_output=True, text=True, timeout=600)
        if installed.returncode != 0:
            print("npm ci failed:", installed.stdout[-2000:], installed.stderr[-2000:])
            return 1
        packaged = subprocess.run([npx, "--no-install", "vsce", "package", "--out", "trevalo.vsix"],
                                  cwd=extension, capture_output=True, text=True, timeout=600)
        output = packaged.stdout + packaged.stderr
        failures = []
        if packaged.returncode != 0:
            failures.append(f"vsce package failed ({packaged.returncode}):\n{output[-3000:]}")
        warnings = [line for line in output.splitlines() if "WARNING" in line or "warn" in line.lower()]
        if warnings:
            failures.append("vsce warned:\n" + "\n".join(warnings))
        vsix = extension / "trevalo.vsix"
        if vsix.is_file():
            names = set(zipfile.ZipFile(vsix).namelist())
            for needed in ("extension/package.json", "extension/dist/extension.js",
                           "extension/syntaxes/trevalo.tmLanguage.json",
                           "extension/language-configuration.json", "extension/LICENSE.txt",
                           "extension/readme.md", "extension/images/icon.png"):
                if needed not in names:
                    failures.append(f"{needed} missing from the package: {sorted(names)}")
            shipped_modules = [name for name in names if "node_modules" in name]
            if shipped_modules:
                failures.append(f"node_modules in the package: {shipped_modules[:5]}")
            license_text = zipfile.ZipFile(vsix).read("extension/LICENSE.txt") if "extension/LICENSE.txt" in names else b""
            if license_text != (root / "LICENSE").read_bytes():
                failures.append("the packaged license is not the repository's LICENSE")
        else:
            failures.append("no trevalo.vsix")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
