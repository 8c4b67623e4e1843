#!/usr/bin/env python3
"""The Debian package that `cpack -G DEB` builds from this build directory
passes lintian with no error and no warning (tags the package overrides, each
with its reason, do not count), and carries the copyright file, the changelog
and a compressed manual page for every executable. Skipped (status 77) when
lintian is not installed (scripts/setup.sh installs it).
Usage: package_test.py CPACK BUILD_DIR"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile


def contents(deb):
    listing = subprocess.run(["dpkg-deb", "--contents", str(deb)], capture_output=True,
                             text=True, check=True, timeout=60).stdout
    return {line.split()[-1].removeprefix(".") for line in listing.splitlines()}


def main():
    if shutil.which("lintian") is None:
        print("lintian is not installed: the package is not checked (scripts/setup.sh installs it)")
        return 77
    cpack, build_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as out:
        built = subprocess.run([cpack, "-G", "DEB", "--config", str(build_dir / "CPackConfig.cmake"),
                                "-B", out], capture_output=True, text=True, timeout=500)
        debs = list(pathlib.Path(out).glob("*.deb"))
        if built.returncode != 0 or len(debs) != 1:
            print(built.stdout, built.stderr)
            return 1
        deb = debs[0]
        files = contents(deb)
        for path in ("/usr/share/doc/trevalo/copyright", "/usr/share/doc/trevalo/changelog.gz"):
            if path not in files:
                failures.append(f"missing: {path}")
        for program in sorted(path for path in files if re.fullmatch(r"/usr/bin/[^/]+", path)):
            page = f"/usr/share/man/man1/{program.removeprefix('/usr/bin/')}.1.gz"
            if page not in files:
                failures.append(f"no manual page for {program}: {page}")

        # Errors and warnings only (info and pedantic tags are not shown);
        # overridden tags are not shown either.
        checked = subprocess.run(["lintian", "--display-level", ">=warning", str(deb)],
                                 capture_output=True, text=True, timeout=500)
        print(f"lintian {deb.name}: status {checked.returncode}")
        print(checked.stdout + checked.stderr)
        tags = [line for line in checked.stdout.splitlines() if re.match(r"[EW]: ", line)]
        failures += [f"lintian: {tag}" for tag in tags]
        if checked.returncode != 0 and not tags:
            failures.append(f"lintian failed with status {checked.returncode}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
