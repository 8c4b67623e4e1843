#!/usr/bin/env python3
"""The VS Code extension in editors/vscode is whole: its package names the
trevalo language with the repository's TextMate grammar (copied, never
forked: the copy script yields the same bytes), its lock file pins the
language client, and its script parses and behaves with VS Code stood in for
(vscode_extension_test.js, when node is there). Packaging is checked by
vscode_package_test.py."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile


def main():
    root = pathlib.Path(sys.argv[1])
    extension = root / "editors/vscode"
    grammar = root / "editors/textmate/trevalo.tmLanguage.json"
    failures = []
    package = json.loads((extension / "package.json").read_text(encoding="utf-8"))
    contributes = package["contributes"]
    if [lang["id"] for lang in contributes["languages"]] != ["trevalo"]:
        failures.append(f"languages: {contributes['languages']!r}")
    (contributed,) = contributes["grammars"]
    scope = json.loads(grammar.read_text(encoding="utf-8"))["scopeName"]
    if contributed["scopeName"] != scope or contributed["language"] != "trevalo":
        failures.append(f"grammar entry {contributed!r} against scope {scope!r}")
    settings = contributes["configuration"]["properties"]
    if set(settings) != {"trevalo.serverPath", "trevalo.cores", "trevalo.guide", "trevalo.trace.server"}:
        failures.append(f"settings: {sorted(settings)!r}")
    # The language client reads its trace level from "<client id>.trace.server".
    script = (extension / "extension.js").read_text(encoding="utf-8")
    if "new LanguageClient('trevalo'," not in script:
        failures.append("the client's id is not 'trevalo', so trevalo.trace.server does nothing")
    # Every command contributed is registered by the script, and named in Czech in the palette.
    for command in contributes.get("commands", []):
        if f"registerCommand('{command['command']}'" not in script:
            failures.append(f"command {command['command']} is not registered")
    if [(c["category"], c["title"]) for c in contributes.get("commands", [])] != [("trevalo", "Restartovat server")]:
        failures.append(f"commands: {contributes.get('commands')!r}")
    icon = extension / package.get("icon", "")
    if not package.get("icon", "").endswith(".png") or not icon.is_file() \
            or icon.read_bytes()[:8] != b"\x89PNG\r\n\x1a\n":
        failures.append(f"icon: {package.get('icon')!r} is no PNG file")
    readme = extension / "README.md"
    if not readme.is_file() or "trevalo.serverPath" not in readme.read_text(encoding="utf-8"):
        failures.append("README.md missing or without the settings")
    lock = json.loads((extension / "package-lock.json").read_text(encoding="utf-8"))
    client = lock["packages"].get("node_modules/vscode-languageclient")
    if client is None or not client["version"].startswith("9."):
        failures.append(f"package-lock.json pins no vscode-languageclient 9: {client!r}")
    if lock["packages"][""]["devDependencies"] != package["devDependencies"]:
        failures.append("package-lock.json does not match package.json")
    # The client is bundled into package["main"] before packaging: nothing is
    # installed at run time, and the package names where it comes from.
    if package.get("dependencies"):
        failures.append(f"run-time dependencies: {package['dependencies']!r}")
    if package.get("license") != "MIT" or "url" not in package.get("repository", {}):
        failures.append(f"license {package.get('license')!r}, repository {package.get('repository')!r}")
    if not (extension / ".vscodeignore").is_file():
        failures.append("no .vscodeignore")

    node = shutil.which("node")
    if node:
        with tempfile.TemporaryDirectory() as work:
            copy = pathlib.Path(work) / "editors"
            shutil.copytree(root / "editors/textmate", copy / "textmate")
            shutil.copy(root / "LICENSE", pathlib.Path(work) / "LICENSE")
            shutil.copytree(extension, copy / "vscode", ignore=shutil.ignore_patterns("node_modules", "syntaxes", "dist", "LICENSE"))
            subprocess.run([node, "copy-grammar.js"], cwd=copy / "vscode", check=True, timeout=60)
            target = copy / "vscode" / contributed["path"]
            if not target.is_file() or target.read_bytes() != grammar.read_bytes():
                failures.append(f"copy-grammar.js did not yield the grammar at {contributed['path']}")
            checked = subprocess.run([node, "--check", str(extension / "extension.js")],
                                     capture_output=True, text=True, timeout=60)
            if checked.returncode != 0:
                failures.append(f"extension.js: {checked.stderr}")
            behaved = subprocess.run([node, str(root / "tests/tools/vscode_extension_test.js"),
                                      str(extension / "extension.js")],
                                     capture_output=True, text=True, timeout=60)
            if behaved.returncode != 0:
                failures.append(f"extension.js with VS Code stood in for: {behaved.stderr[-2000:]}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
