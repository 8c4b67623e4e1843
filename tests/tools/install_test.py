#!/usr/bin/env python3
"""`cmake --install` puts the binary, the language server, the exercise tool and
the public parts of the shipped exercises, their manual pages (compressed, one
for every installed executable), the bash completion, the editor files, the
guide, the examples, the license and the changelog under a fresh prefix, the
installed tool and server run, and the manual page names the files where they
were installed."""
import gzip
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

INSTALLED = [
    "bin/trevalo",
    "bin/trevalo-lsp",
    "share/man/man1/trevalo.1.gz",
    "share/man/man1/trevalo-lsp.1.gz",
    "share/doc/trevalo/copyright",
    "share/doc/trevalo/changelog.gz",
    "share/bash-completion/completions/trevalo",
    "share/vim/vimfiles/syntax/trevalo.vim",
    "share/vim/vimfiles/ftdetect/trevalo.vim",
    "share/trevalo/trevalo.tmLanguage.json",
    "share/trevalo/nvim/lua/trevalo_lsp.lua",
    "share/doc/trevalo/jazyk.md",
    "share/doc/trevalo/examples/soucet.trv",
    "share/doc/trevalo/examples/soucet.in",
    "share/doc/trevalo/examples/soucet.out",
    "bin/trevalo-ukol",
    "share/man/man1/trevalo-ukol.1.gz",
    "share/bash-completion/completions/trevalo-ukol",
    "share/trevalo/ukoly/soucet/ukol.toml",
    "share/trevalo/ukoly/soucet/zadani.md",
    "share/trevalo/ukoly/schema/ukol.schema.json",
]
# Never installed: what only the teacher may see.
NOT_INSTALLED = [
    "share/trevalo/ukoly/soucet/ukol.skryte.toml",
    "share/trevalo/ukoly/soucet/reseni.trv",
]


def frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def main():
    cmake, build_dir = sys.argv[1], sys.argv[2]
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR")}
    failures = []
    with tempfile.TemporaryDirectory() as prefix:
        root = pathlib.Path(prefix)
        install = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                                 capture_output=True, text=True, timeout=120)
        if install.returncode != 0:
            print(install.stdout, install.stderr)
            return 1
        for path in INSTALLED:
            if not (root / path).is_file():
                failures.append(f"missing: {path}")
        for program in sorted((root / "bin").iterdir()):
            if not (root / f"share/man/man1/{program.name}.1.gz").is_file():
                failures.append(f"no manual page for bin/{program.name}")
        for path in NOT_INSTALLED:
            if (root / path).exists():
                failures.append(f"installed, but secret: {path}")
        ukol = root / "bin/trevalo-ukol"
        if ukol.is_file():
            bundle = subprocess.run([ukol, "balicek", root / "share/trevalo/ukoly/soucet"],
                                    capture_output=True, timeout=60, env=env)
            if bundle.returncode != 0 or b'"id": "soucet"' not in bundle.stdout:
                failures.append(f"trevalo-ukol balicek: status {bundle.returncode}, {bundle.stderr[:80]!r}")
        if not os.access(root / "bin/trevalo", os.X_OK):
            failures.append("bin/trevalo is not executable")
        else:
            usage = subprocess.run([root / "bin/trevalo", "-h"], capture_output=True, timeout=60, env=env)
            if usage.returncode != 0 or not usage.stdout.startswith("Použití:".encode()):
                failures.append(f"trevalo -h: status {usage.returncode}, output {usage.stdout[:40]!r}")
            examples = root / "share/doc/trevalo/examples"
            run = subprocess.run([root / "bin/trevalo", examples / "soucet.trv", examples / "soucet.in"],
                                 capture_output=True, timeout=60, env=env)
            if run.stdout != (examples / "soucet.out").read_bytes():
                failures.append(f"installed example: {run.stdout!r} {run.stderr!r}")
        server = root / "bin/trevalo-lsp"
        if server.is_file():
            # The hover of `sort` links the section it names into the installed guide.
            session = b"".join(frame(m.encode()) for m in (
                '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}',
                '{"jsonrpc":"2.0","method":"initialized","params":{}}',
                '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":'
                '{"uri":"file:///nikde/p.trv","languageId":"trevalo","version":1,'
                '"text":"x: input 1\\nsort x\\n"}}}',
                '{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":'
                '{"uri":"file:///nikde/p.trv"},"position":{"line":1,"character":1}}}',
                '{"jsonrpc":"2.0","id":3,"method":"shutdown"}',
                '{"jsonrpc":"2.0","method":"exit"}'))
            answered = subprocess.run([server], input=session, capture_output=True, timeout=60)
            if answered.returncode != 0 or b'"hoverProvider":true' not in answered.stdout:
                failures.append(f"trevalo-lsp: status {answered.returncode}, output {answered.stdout[:80]!r}")
            guide = (f"[oddíl 5](file://{urllib.parse.quote(prefix)}/share/doc/trevalo/jazyk.md"
                     "#5-pořadí-jader-sort-left-right)")
            if guide.encode() not in answered.stdout:
                failures.append(f"trevalo-lsp: the hover of sort does not link {guide}: "
                                f"{answered.stdout[-400:].decode(errors='replace')!r}")
        page = root / "share/man/man1/trevalo.1.gz"
        if page.is_file():
            named = gzip.decompress(page.read_bytes()).decode("utf-8").replace("\\-", "-")
            for path in ("share/doc/trevalo/jazyk.md", "share/doc/trevalo/examples/",
                         "share/vim/vimfiles/syntax/trevalo.vim",
                         "share/trevalo/trevalo.tmLanguage.json"):
                if f"\n.I {prefix}/{path}\n" not in named:
                    failures.append(f"the manual page does not name {prefix}/{path}")
        completion = root / "share/bash-completion/completions/trevalo"
        if shutil.which("bash") and completion.is_file():
            script = (f"source '{completion}'; COMP_WORDS=(trevalo --co); COMP_CWORD=1; "
                      "_trevalo; echo \"${COMPREPLY[*]}\"")
            offered = subprocess.run(["bash", "--norc", "--noprofile", "-c", script],
                                     capture_output=True, text=True, timeout=60)
            if offered.stdout.split() != ["--cores", "--comments"]:
                failures.append(f"completion of --co: {offered.stdout!r} {offered.stderr!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
