"""What a tool's own --help lists: its options and its commands, as the
option table of the tool writes them. The manual page and completion checks
read the lists from here, so an option added to the table and left out of
either fails them."""
import os
import re
import subprocess


def listed(binary):
    """The rows of --help: {"options": [...], "commands": [...], "valued": [...]},
    each option with its short and long form ("-f", "--format"), each command
    by name; "valued" holds the options that take a value."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "NO_COLOR": "1", "LC_ALL": "C.UTF-8"}
    shown = subprocess.run([binary, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if shown.returncode != 0:
        raise RuntimeError(f"{binary} --help: status {shown.returncode}, {shown.stderr}")
    found = {"options": [], "commands": [], "valued": []}
    section = None
    for line in shown.stdout.splitlines():
        if re.fullmatch(r"\S.*:", line):
            section = {"Přepínače:": "options", "Příkazy:": "commands"}.get(line)
            continue
        # A row starts two spaces in; its later lines are indented further.
        if section is None or not re.match(r"  \S|      --", line):
            continue
        entry = line.strip().split("  ")[0]
        if section == "options":
            names = re.findall(r"(?<![\w-])--?[\w-]+", entry.split(" <")[0])
            found["options"] += names
            if " <" in entry:
                found["valued"] += names
        else:
            found["commands"].append(entry.split()[0])
    return found
