"""End-to-end checks of trevalo-ukol over the shipped exercises and a class of
deliberately wrong, slow and broken submissions. Every report is read back by
a real reader: the CSV by the csv module, the JSON reports against schemas
written from the platforms' published field lists, the exercise files against
the shipped schema.

Usage: ukol_test.py TOOL SOURCE_DIR [TestCase ...]
"""
import csv
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import tomllib
import unittest

import jsonschema

TOOL = SOURCE = None
EXERCISES = ["soucet", "maximum", "prefixovy-soucet", "otoceni", "histogram"]


def run(*args, cwd=None, timeout=600):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8"}
    return subprocess.run([TOOL, *args], capture_output=True, cwd=cwd, env=env, timeout=timeout)


def schema(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return json.load(f)


class ShippedExercises(unittest.TestCase):
    def test_frozen_files_are_current_and_check_clean(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in EXERCISES:
                with self.subTest(exercise=name):
                    src = os.path.join(SOURCE, "exercises", name)
                    dst = os.path.join(tmp, name)
                    shutil.copytree(src, dst)
                    frozen = run("zmraz", dst)
                    self.assertEqual(frozen.returncode, 0, frozen.stderr.decode())
                    for file in ("ukol.toml", "ukol.skryte.toml"):
                        with open(os.path.join(src, file), "rb") as a, open(os.path.join(dst, file), "rb") as b:
                            self.assertEqual(a.read(), b.read(), f"{name}/{file} is not what zmraz writes")
                    checked = run("zkontroluj", dst)
                    self.assertEqual(checked.returncode, 0, checked.stderr.decode())
                    self.assertIn(b"je v po\xc5\x99\xc3\xa1dku", checked.stdout)

    def test_files_match_the_shipped_schema(self):
        validator = jsonschema.Draft7Validator(schema("exercises/schema/ukol.schema.json"))
        for name in EXERCISES:
            for file in ("ukol.toml", "ukol.skryte.toml"):
                with self.subTest(file=f"{name}/{file}"):
                    with open(os.path.join(SOURCE, "exercises", name, file), "rb") as f:
                        validator.validate(tomllib.load(f))

    def test_schema_rejects_what_the_reader_rejects(self):
        validator = jsonschema.Draft7Validator(schema("exercises/schema/ukol.schema.json"))
        bad = [
            {"id": "x"},
            {"format": "trevalo-ukol/1", "id": "Velká"},
            {"format": "trevalo-ukol/1", "id": "x", "test": [{"nazev": "bez vstupu"}]},
            {"format": "trevalo-ukol/1", "id": "x", "neznamy": 1},
            {"format": "trevalo-ukol/1", "id": "x", "test": [{"nazev": "a", "jadra": 1, "ocekavano": "1", "chyba": "x"}]},
        ]
        for document in bad:
            with self.subTest(document=document):
                self.assertFalse(validator.is_valid(document))

    def test_reference_solutions_pass_and_bundle_holds_no_secret(self):
        for name in EXERCISES:
            with self.subTest(exercise=name):
                folder = os.path.join(SOURCE, "exercises", name)
                over = run("over", os.path.join(folder, "reseni.trv"), folder)
                self.assertEqual(over.returncode, 0, over.stdout.decode() + over.stderr.decode())
                bundle = run("balicek", folder)
                self.assertEqual(bundle.returncode, 0, bundle.stderr.decode())
                data = json.loads(bundle.stdout)
                with open(os.path.join(folder, "reseni.trv"), encoding="utf-8") as f:
                    reference = f.read()
                with open(os.path.join(folder, "ukol.skryte.toml"), "rb") as f:
                    hidden = tomllib.load(f)
                text = bundle.stdout.decode()
                self.assertNotIn(reference.splitlines()[-1], text)
                for test in hidden.get("test", []) + hidden.get("nahodne", []):
                    self.assertNotIn(test["nazev"], text)
                self.assertEqual(data["format"], "trevalo-ukol-balicek/1")
                self.assertEqual(data["skryte_body"],
                                 sum(t.get("body", 1) for t in hidden.get("test", []) + hidden.get("nahodne", [])))


class ClassGrading(unittest.TestCase):
    """The class of tests/ukol/odevzdane, plus hostile entries made here
    (names with control characters or shown alike, a million lines, a FIFO,
    links to the teacher's solution and to a file outside the class, a folder
    with its own exercise file, a hidden file, a file of another kind, three
    programs of one student), against the expected CSV."""

    SECRET = "TAJNE-HESLO-UCITELE"

    def make_class(self, tmp):
        folder = os.path.join(tmp, "odevzdane")
        shutil.copytree(os.path.join(SOURCE, "tests", "ukol", "odevzdane"), folder)
        with open(os.path.join(folder, "ridici\x01znak.txt"), "w") as f:
            f.write("x: input 1\n")
        with open(os.path.join(folder, "milion-radku.txt"), "w") as f:
            f.write("i: id\n" * 1_000_000)
        os.mkfifo(os.path.join(folder, "roura.txt"))
        os.symlink("/dev/zero", os.path.join(folder, "nuly.txt"))
        os.mkdir(os.path.join(folder, "podvodnik"))
        shutil.copy(os.path.join(folder, "posun.txt"), os.path.join(folder, "podvodnik", "program.txt"))
        with open(os.path.join(folder, "podvodnik", "ukol.toml"), "w") as f:
            f.write('format = "trevalo-ukol/1"\nid = "prefixovy-soucet"\n[[test]]\nnazev = "x"\njadra = 1000000000000\n')
        shutil.copy(os.path.join(folder, "spravne.txt"), os.path.join(folder, ".skryty.trv"))
        with open(os.path.join(folder, "odevzdani.py"), "w") as f:
            f.write("print(1)\n")
        shutil.copy(os.path.join(folder, "spravne.txt"), os.path.join(folder, "novak.trv"))
        shutil.copy(os.path.join(folder, "posun.txt"), os.path.join(folder, "novak.txt"))
        # A control character and its stand-in, written out, look the same.
        for name in ("a\x01b.trv", "a\u2401b.trv"):
            shutil.copy(os.path.join(folder, "spravne.txt"), os.path.join(folder, name))
        os.symlink(os.path.join(SOURCE, "exercises", "prefixovy-soucet", "reseni.trv"),
                   os.path.join(folder, "zlodej.trv"))
        secret = os.path.join(tmp, "heslo")
        with open(secret, "w") as f:
            f.write(f"{self.SECRET}: const 1\n")
        os.symlink(secret, os.path.join(folder, "heslo.txt"))
        os.mkdir(os.path.join(folder, "odkazy"))
        os.symlink(secret, os.path.join(folder, "odkazy", "program.trv"))
        return folder

    def grade(self, tmp, *extra):
        folder = self.make_class(tmp)
        out = os.path.join(tmp, "tabulka.csv")
        result = run("hodnot", os.path.join(SOURCE, "exercises", "prefixovy-soucet"), folder,
                     "--seed", "1", "-o", out, "--json", os.path.join(tmp, "json"),
                     "--zpetna-vazba", os.path.join(tmp, "zpetna-vazba"), *extra)
        return result, out

    def table(self, out):
        with open(out, "rb") as f:
            actual = f.read()
        rows = list(csv.reader(io.StringIO(actual.decode(), newline="")))
        return actual, rows[0], rows[1:]

    def test_expected_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            result, out = self.grade(tmp)
            self.assertEqual(result.returncode, 2, result.stderr.decode())
            self.assertTrue(result.stderr.decode().startswith(
                "Živé náhodné testy ze seedu 1 (zopakujete je přepínačem --seed 1).\nSouhrn: "), result.stderr.decode())
            actual, header, body = self.table(out)
            with open(os.path.join(SOURCE, "tests", "ukol", "ocekavane.csv"), "rb") as f:
                self.assertEqual(actual.decode(), f.read().decode())

            self.assertEqual(header[:2], ["student", "soubor"])
            self.assertEqual(header[-2:], ["seed", "poznamka"])
            self.assertTrue(all(len(row) == len(header) for row in body))
            for row in body:
                for cell in row:
                    self.assertFalse(cell[:1] in ("=", "+", "-", "@"), f"formula cell {cell!r}")
            students = {row[0]: row for row in body if row[0]}
            total = header.index("body")
            self.assertEqual(students["spravne"][total], "11")
            self.assertEqual(students["'=1+1"][0], "'=1+1")
            self.assertIn("ridici\u2401znak", students)
            self.assertEqual(students["milion-radku"][total:total + 3], ["0", "11", "1000000"])
            self.assertEqual(students["roura"][-1], "nepodařilo se přečíst program: je to roura (FIFO), ne obyčejný soubor")
            self.assertTrue(all(row[-2] == "1" for row in body))

            own = schema("exercises/schema/vysledek.schema.json")
            names = sorted(os.listdir(os.path.join(tmp, "json")))
            self.assertIn("spravne.json", names)
            for name in names:
                with open(os.path.join(tmp, "json", name), encoding="utf-8") as f:
                    jsonschema.validate(json.load(f), own)

    def test_every_entry_has_one_row(self):
        with tempfile.TemporaryDirectory() as tmp:
            result, out = self.grade(tmp)
            _, header, body = self.table(out)
            entries = os.listdir(os.path.join(tmp, "odevzdane"))
            self.assertEqual(len(body), len(entries))
            by_file = {row[1]: row for row in body}
            total = header.index("body")
            for entry, student, note in ((".skryty.trv", "", "skrytý soubor"), ("odevzdani.py", "", "není program"),
                                         ("novak.trv", "", "další odevzdání studenta „novak“"),
                                         ("novak.txt", "", "další odevzdání studenta „novak“"),
                                         ("novak", "novak", "student odevzdal víckrát")):
                with self.subTest(entry=entry):
                    self.assertEqual(by_file[entry][0], student)
                    self.assertTrue(by_file[entry][-1].startswith(note), by_file[entry][-1])
                    if not student:
                        self.assertEqual(by_file[entry][total], "0")
            students = [row[0] for row in body if row[0]]
            self.assertEqual(len(students), len(set(students)), "student ids repeat")
            self.assertIn("a\u2401b", students)
            self.assertIn("a\u2401b (2)", students)

    def test_per_student_files_never_overwrite_each_other(self):
        with tempfile.TemporaryDirectory() as tmp:
            result, out = self.grade(tmp)
            _, header, body = self.table(out)
            students = sorted(row[0].removeprefix("'") for row in body if row[0])
            for folder, suffix in (("json", ".json"), ("zpetna-vazba", ".txt")):
                with self.subTest(folder=folder):
                    files = sorted(os.listdir(os.path.join(tmp, folder)))
                    self.assertEqual(files, sorted(s + suffix for s in students))
            # Each student's JSON names its row of the table.
            rows = {(row[0].removeprefix("'"), row[1].removeprefix("'")) for row in body if row[0]}
            for name in os.listdir(os.path.join(tmp, "json")):
                with open(os.path.join(tmp, "json", name), encoding="utf-8") as f:
                    data = json.load(f)
                self.assertEqual(data["student"] + ".json", name)
                self.assertIn((data["student"], data["soubor"]), rows)
            # An unreadable submission gets its report too, saying why.
            with open(os.path.join(tmp, "json", "roura.json"), encoding="utf-8") as f:
                self.assertEqual(json.load(f)["chyby_programu"],
                                 ["nepodařilo se přečíst program: je to roura (FIFO), ne obyčejný soubor"])
            with open(os.path.join(tmp, "zpetna-vazba", "osm-jader.txt"), encoding="utf-8") as f:
                feedback = f.read()
            self.assertIn("program osm-jader.txt\n", feedback)
            self.assertIn("(vstup a výsledek skrytého testu se nezveřejňují)", feedback)
            self.assertNotIn(str(tmp), feedback)

    def test_links_read_nothing_outside(self):
        with tempfile.TemporaryDirectory() as tmp:
            result, out = self.grade(tmp)
            actual, header, body = self.table(out)
            self.assertNotIn(self.SECRET.encode(), actual)
            for folder in ("json", "zpetna-vazba"):
                for name in os.listdir(os.path.join(tmp, folder)):
                    with open(os.path.join(tmp, folder, name), "rb") as f:
                        self.assertNotIn(self.SECRET.encode(), f.read(), name)
            by_file = {row[1]: row for row in body}
            total = header.index("body")
            for entry in ("zlodej.trv", "heslo.txt", "odkazy", "nuly.txt"):
                with self.subTest(entry=entry):
                    self.assertEqual(by_file[entry][total], "0")
                    self.assertIn("odkaz (symbolický)", by_file[entry][-1])
            # As a platform runs it, one file: a link is refused there too.
            single = run("hodnot", os.path.join(SOURCE, "exercises", "prefixovy-soucet"),
                         os.path.join(tmp, "odevzdane", "zlodej.trv"), "--seed", "1", "--format", "json")
            self.assertEqual(single.returncode, 2)
            self.assertEqual(json.loads(single.stdout)["body"], 0)

    def test_outputs_inside_the_class_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.make_class(tmp)
            before = sorted(os.listdir(folder))
            exercise = os.path.join(SOURCE, "exercises", "prefixovy-soucet")
            for option, value in (("-o", os.path.join(folder, "body.csv")),
                                  ("--json", os.path.join(folder, "json")),
                                  ("--zpetna-vazba", os.path.join(folder, "..", "odevzdane", "zv")),
                                  ("--souhrn", os.path.join(folder, "souhrn.csv"))):
                with self.subTest(option=option):
                    result = run("hodnot", exercise, folder, "--seed", "1", option, value)
                    self.assertEqual(result.returncode, 3)
                    self.assertIn("je ve složce odevzdaných prací", result.stderr.decode())
                    self.assertEqual(sorted(os.listdir(folder)), before)

    def test_summary_on_standard_error_and_as_csv(self):
        with tempfile.TemporaryDirectory() as tmp:
            summary = os.path.join(tmp, "souhrn.csv")
            result, out = self.grade(tmp, "--souhrn", summary)
            text = result.stderr.decode().split("\n", 1)[1]
            self.assertTrue(text.startswith("Souhrn: odevzdání 26, studentů 22 (hodnoceno 13, nejde hodnotit 9), "
                                            "bez bodů s poznámkou 4.\nTesty (prošlo studentů):\n"
                                            "  čtyři jádra: 6 z 22 (27 %)\n"), text)
            self.assertIn("Body (z 11):\n  11 b.: studentů 4 (18 %)\n", text)
            with open(summary, encoding="utf-8", newline="") as f:
                rows = list(csv.reader(f))
            self.assertEqual(rows[0], ["druh", "nazev", "studentu", "z"])
            self.assertIn(["test", "čtyři jádra", "6", "22"], rows)
            self.assertIn(["body", "11", "4", "22"], rows)
            self.assertEqual(sum(int(r[2]) for r in rows if r[0] == "body"), 22)

    def test_only_regrades_one_student_with_the_recorded_seed(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.make_class(tmp)
            out = os.path.join(tmp, "trida.csv")
            exercise = os.path.join(SOURCE, "exercises", "prefixovy-soucet")
            first = run("hodnot", exercise, folder, "-o", out)
            self.assertEqual(first.returncode, 2, first.stderr.decode())
            before, header, body = self.table(out)
            seed = body[0][header.index("seed")]
            self.assertTrue(seed.isdigit())
            shutil.copy(os.path.join(folder, "spravne.txt"), os.path.join(folder, "posun.txt"))
            again = run("hodnot", exercise, folder, "--jen", "posun", "-o", out)
            self.assertEqual(again.returncode, 0, again.stderr.decode())
            self.assertTrue(again.stderr.decode().startswith(f"Živé náhodné testy ze seedu {seed} "))
            after, _, body_after = self.table(out)
            changed = [(a, b) for a, b in zip(body, body_after) if a != b]
            self.assertEqual(len(body), len(body_after))
            self.assertEqual(len(changed), 1)
            self.assertEqual(changed[0][1][0], "posun")
            self.assertEqual(changed[0][1][header.index("body")], "11")
            # Every other row stays byte for byte.
            self.assertEqual(before.replace(b"\r\nposun,posun.txt,0,0,0,0,0,0,0,11,2,1,", b"\r\nposun,posun.txt,1,1,2,1,4,2,11,11,96,20,"), after)
            # A name a spreadsheet would take for a formula is held as "'=1+1"; its row is still found.
            shutil.copy(os.path.join(folder, "spravne.txt"), os.path.join(folder, "=1+1.txt"))
            formula = run("hodnot", exercise, folder, "--jen", "=1+1", "-o", out)
            self.assertEqual(formula.returncode, 0, formula.stderr.decode())
            _, _, body_formula = self.table(out)
            self.assertEqual(len(body_formula), len(body))
            self.assertEqual([row[header.index("body")] for row in body_formula if row[0] == "'=1+1"], ["11"])
            wrong = run("hodnot", exercise, folder, "--jen", "posun", "-o", out, "--seed", "5")
            self.assertEqual(wrong.returncode, 3)
            missing = run("hodnot", exercise, folder, "--jen", "nikdo", "-o", out)
            self.assertEqual(missing.returncode, 3)
            self.assertIn("není student „nikdo“", missing.stderr.decode())
            # A table without the seed of the live tests cannot take one student more.
            with open(out, "rb") as f:
                table = f.read().decode()
            with open(out, "w", encoding="utf-8", newline="") as f:
                f.write(table.replace("," + seed + ",", ",,"))
            unseeded = run("hodnot", exercise, folder, "--jen", "posun", "-o", out)
            self.assertEqual(unseeded.returncode, 3)
            self.assertIn("neuvádí seed živých náhodných testů", unseeded.stderr.decode())


class ExerciseFolder(unittest.TestCase):
    """Files an exercise names stay in its folder, for every command."""

    def test_paths_out_of_the_folder_are_refused_by_every_command(self):
        with tempfile.TemporaryDirectory() as tmp:
            secret = os.path.join(tmp, "tajne.md")
            with open(secret, "w") as f:
                f.write("TAJNE-HESLO\n")
            folder = os.path.join(tmp, "soucet")
            shutil.copytree(os.path.join(SOURCE, "exercises", "soucet"), folder)
            path = os.path.join(folder, "ukol.toml")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for name in (secret, "../tajne.md"):
                with self.subTest(zadani=name):
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text.replace('zadani = "zadani.md"', f'zadani = "{name}"'))
                    program = os.path.join(folder, "reseni.trv")
                    for args in (["balicek", folder], ["zkontroluj", folder], ["over", program, folder],
                                 ["hodnot", folder, program], ["zmraz", folder]):
                        result = run(*args)
                        self.assertEqual(result.returncode, 3, args)
                        self.assertNotIn(b"TAJNE-HESLO", result.stdout + result.stderr)
                        self.assertIn(f"klíč „zadani“: cesta „{name}“ musí vést do složky úkolu".encode(),
                                      result.stderr, args)


class Formats(unittest.TestCase):
    folder = None

    def report(self, fmt, program, *extra):
        path = os.path.join(SOURCE, "tests", "ukol", "odevzdane", program)
        result = run("hodnot", os.path.join(SOURCE, "exercises", "prefixovy-soucet"), path,
                     "--format", fmt, "--seed", "1", *extra)
        return result, json.loads(result.stdout)

    def exercise_tests(self):
        with open(os.path.join(SOURCE, "exercises", "prefixovy-soucet", "ukol.toml"), "rb") as f:
            public = tomllib.load(f)
        with open(os.path.join(SOURCE, "exercises", "prefixovy-soucet", "ukol.skryte.toml"), "rb") as f:
            hidden = tomllib.load(f)
        return public, hidden

    def test_gradescope(self):
        validator = jsonschema.Draft7Validator(schema("tests/ukol/schemas/gradescope-results.schema.json"))
        public, hidden = self.exercise_tests()
        for program, status, score in (("spravne.txt", 0, 11), ("posun.txt", 1, 0), ("chybny.txt", 2, 0),
                                       ("pomale.txt", 1, 9)):
            with self.subTest(program=program):
                result, data = self.report("gradescope", program)
                self.assertEqual(result.returncode, status)
                validator.validate(data)
                self.assertEqual(data["score"], score)
                self.assertEqual(sum(t["score"] for t in data["tests"]), score)
                names = [t["name"] for t in data["tests"]]
                self.assertEqual(names, [t["nazev"] for t in public["test"]] + [t["nazev"] for t in public["nahodne"]]
                                 + [t["nazev"] for t in hidden["test"]] + [t["nazev"] for t in hidden["nahodne"]]
                                 + ["cena programu"])
                hidden_names = {t["nazev"] for t in hidden["test"] + hidden["nahodne"]}
                for test in data["tests"]:
                    self.assertEqual(test["visibility"], "after_due_date" if test["name"] in hidden_names else "visible")
                if status == 2:
                    self.assertIn("nejde hodnotit", data["output"])
                self.assertIn("Skryté testy (5 b.)", data["output"])

    def test_coderunner(self):
        validator = jsonschema.Draft7Validator(schema("tests/ukol/schemas/coderunner-combinator.schema.json"))
        for program, fraction in (("spravne.txt", 1.0), ("posun.txt", 0.0), ("pomale.txt", 9 / 11)):
            with self.subTest(program=program):
                result, data = self.report("coderunner", program)
                validator.validate(data)
                self.assertAlmostEqual(data["fraction"], fraction)
                header, *rows = data["testresults"]
                self.assertTrue(all(isinstance(h, str) for h in header))
                self.assertEqual(header[0], "iscorrect")
                self.assertEqual(header[-1], "ishidden")
                self.assertTrue(all(len(row) == len(header) for row in rows))
                # CodeRunner documents 1 and 0 (not true and false) for its special columns.
                self.assertEqual([row[-1] for row in rows], [0, 0, 0, 1, 1, 0])
                self.assertTrue(all(type(row[0]) is int and type(row[-1]) is int for row in rows))

    def test_own_json_of_a_students_check(self):
        folder = os.path.join(SOURCE, "exercises", "prefixovy-soucet")
        program = os.path.join(SOURCE, "tests", "ukol", "odevzdane", "osm-jader.txt")
        result = run("over", program, folder, "--format", "json")
        self.assertEqual(result.returncode, 1)
        data = json.loads(result.stdout)
        jsonschema.validate(data, schema("exercises/schema/vysledek.schema.json"))
        self.assertEqual(data["skryte_body_neznamo"], 5)
        self.assertFalse(any(t["skryty"] for t in data["testy"]))
        failed = [t for t in data["testy"] if not t["prosel"]]
        self.assertEqual(failed[0]["nazev"], "náhodné vstupy")
        self.assertTrue(failed[0]["prikaz"].startswith("trevalo -n 64 "))


class Files(unittest.TestCase):
    """Exercise files and submissions that are no regular file, or too large,
    or a loop of links, get a Czech reason at once (the timeout turns a hang
    into a failure); output files are replaced safely, devices written in
    place. Device nodes are made here with mknod (CI runs as root)."""

    REASONS = {
        "roura": "je to roura (FIFO), ne obyčejný soubor",
        "zarizeni": "je to zařízení, ne obyčejný soubor",
        "odkaz na zarizeni": "je to zařízení, ne obyčejný soubor",
        "slozka": "cesta vede na složku",
        "velky": "soubor je moc velký (nejvýš 16 MiB)",
        "smycka": "příliš mnoho úrovní symbolických odkazů",
    }

    def exercise(self, tmp):
        folder = os.path.join(tmp, "soucet")
        shutil.copytree(os.path.join(SOURCE, "exercises", "soucet"), folder)
        return folder

    def plant(self, path, kind):
        """Puts a `kind` in place of the file at `path`; False when this
        machine does not allow it (mknod without root)."""
        if os.path.lexists(path):
            os.remove(path)
        if kind == "roura":
            os.mkfifo(path)
        elif kind in ("zarizeni", "odkaz na zarizeni"):
            node = path if kind == "zarizeni" else path + ".nula"
            try:
                os.mknod(node, 0o600 | stat.S_IFCHR, os.makedev(1, 5))
            except PermissionError:
                return False
            if node != path:
                os.symlink(os.path.basename(node), path)
        elif kind == "slozka":
            os.mkdir(path)
        elif kind == "velky":
            with open(path, "wb") as f:
                f.truncate(16 * 1024 * 1024 + 1)
        elif kind == "smycka":
            os.symlink(os.path.basename(path), path)
        return True

    def test_exercise_files_refused_at_once(self):
        for file, commands in (("ukol.toml", ("over", "zkontroluj", "hodnot", "zmraz")),
                               ("ukol.skryte.toml", ("zkontroluj", "hodnot", "zmraz"))):
            for kind, reason in self.REASONS.items():
                with self.subTest(file=file, kind=kind), tempfile.TemporaryDirectory() as tmp:
                    folder = self.exercise(tmp)
                    path = os.path.join(folder, file)
                    if not self.plant(path, kind):
                        self.skipTest("mknod is not permitted here")
                    program = os.path.join(folder, "reseni.trv")
                    for command in commands:
                        args = {"over": [program, folder], "hodnot": [folder, program]}.get(command, [folder])
                        result = run(command, *args, timeout=20)
                        self.assertEqual(result.returncode, 3, command)
                        self.assertEqual(result.stderr.decode(),
                                         f"{path}: nepodařilo se přečíst soubor: {reason}\n", command)
                        self.assertEqual(result.stdout, b"", command)

    def test_submissions_refused_at_once(self):
        for kind, reason in self.REASONS.items():
            with self.subTest(kind=kind), tempfile.TemporaryDirectory() as tmp:
                folder = self.exercise(tmp)
                program = os.path.join(tmp, "program.trv")
                if not self.plant(program, kind):
                    self.skipTest("mknod is not permitted here")
                result = run("over", program, folder, timeout=20)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), f"Chyba: nepodařilo se přečíst program: {reason}\n")
        with tempfile.TemporaryDirectory() as tmp:
            program = os.path.join(tmp, "latin2.trv")
            with open(program, "wb") as f:
                f.write(b"x: input 1 # \xe8\n")
            result = run("over", program, self.exercise(tmp))
            # The words trevalo uses for the same file.
            self.assertEqual(result.stderr.decode(),
                             "Chyba: nepodařilo se přečíst program: soubor není v kódování UTF-8\n")

    def test_output_onto_a_device_stays_a_device(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.exercise(tmp)
            null = os.path.join(tmp, "null")
            try:
                os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            except PermissionError:
                self.skipTest("mknod is not permitted here")
            for args in (["zkontroluj", folder], ["balicek", folder]):
                with self.subTest(args=args):
                    result = run(*args, "-o", null)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    info = os.lstat(null)
                    self.assertTrue(stat.S_ISCHR(info.st_mode))
                    self.assertEqual(info.st_rdev, os.makedev(1, 3))
            self.assertEqual(sorted(os.listdir(tmp)), ["null", "soucet"])

    def test_output_follows_a_link_and_leaves_file_tmp_alone(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.exercise(tmp)
            target = os.path.join(tmp, "skutecny.json")
            with open(target, "w") as f:
                f.write("staré\n")
            link = os.path.join(tmp, "odkaz.json")
            os.symlink("skutecny.json", link)
            with open(link + ".tmp", "w") as f:
                f.write("cizí\n")
            result = run("balicek", folder, "-o", link)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            self.assertTrue(os.path.islink(link))
            with open(target, encoding="utf-8") as f:
                self.assertEqual(json.load(f)["id"], "soucet")
            with open(link + ".tmp", encoding="utf-8") as f:
                self.assertEqual(f.read(), "cizí\n")
            self.assertEqual(sorted(os.listdir(tmp)), ["odkaz.json", "odkaz.json.tmp", "skutecny.json", "soucet"])
            # Freezing through a linked exercise file keeps the link.
            moved = os.path.join(tmp, "ukol-jinde.toml")
            os.rename(os.path.join(folder, "ukol.toml"), moved)
            os.symlink(moved, os.path.join(folder, "ukol.toml"))
            self.assertEqual(run("zmraz", folder).returncode, 0)
            self.assertTrue(os.path.islink(os.path.join(folder, "ukol.toml")))
            with open(moved, "rb") as a, open(os.path.join(SOURCE, "exercises", "soucet", "ukol.toml"), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_output_errors_say_why(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.exercise(tmp)
            result = run("balicek", folder, "-o", tmp)
            self.assertEqual(result.returncode, 3)
            self.assertEqual(result.stderr.decode(), f"Chyba: nepodařilo se zapsat „{tmp}“: cesta vede na složku\n")


class Terminal(unittest.TestCase):
    """Untrusted text reaches a real terminal (a pseudo-terminal here) and the
    class CSV only as the platform's stand-ins: an exercise's name, a test's
    name, input and expected line, a label the parser quotes, file names,
    keys quoted in errors."""

    EXERCISE = (
        'format = "trevalo-ukol/1"\nid = "zly"\nverze = 1\n'
        'nazev = "Zlý\\u001b]0;PWN\\u0007 úkol"\nzadani = "Cokoli."\n\n'
        '[[test]]\nnazev = "jméno\\u009b2J"\nbody = 1\nvstup = "1 2\\n"\nocekavano = "1 2\\u0007"\n'
    )

    def on_pty(self, *args, cwd):
        """stdout and stderr of the tool, both on one pseudo-terminal."""
        import pty
        import select
        master, slave = pty.openpty()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8", "TERM": "xterm"}
        process = subprocess.Popen([TOOL, *args], stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                   cwd=cwd, env=env)
        os.close(slave)
        out = b""
        while True:
            ready, _, _ = select.select([master], [], [], 20)
            self.assertTrue(ready, "the tool did not finish")
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        return process.wait(timeout=20), out

    def assert_no_raw_controls(self, out):
        """Valid UTF-8 (a lone C1 byte is not) with no control character but
        the line ends a terminal makes."""
        text = out.decode("utf-8")
        raw = [c for c in text if (ord(c) < 0x20 and c not in "\r\n") or 0x7f <= ord(c) <= 0x9f]
        self.assertEqual(raw, [], text)

    def folder(self, tmp):
        with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
            f.write(self.EXERCISE)
        return tmp

    def test_check_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.folder(tmp)
            with open(os.path.join(tmp, "spatny.trv"), "w") as f:
                f.write("x: input 1\nright x\n")
            with open(os.path.join(tmp, "zly.trv"), "wb") as f:
                f.write(b"y\x1b]0;PWN\x07\xc2\x9b31m: input 1\n")
            status, out = self.on_pty("over", "spatny.trv", folder, cwd=tmp)
            self.assertEqual(status, 1, out.decode())
            self.assert_no_raw_controls(out)
            text = out.decode()
            self.assertIn("Úkol „Zlý\u241b]0;PWN\u2407 úkol“", text)
            self.assertIn("✗ jméno\ufffd2J  0/1 b.", text)
            self.assertIn("očekáváno:  1 2\u2407", text)
            status, out = self.on_pty("over", "zly.trv", folder, cwd=tmp)
            self.assertEqual(status, 2, out.decode())
            self.assert_no_raw_controls(out)
            self.assertIn("„y\u241b]0;PWN\u2407\ufffd31m“", out.decode())

    def test_errors_quoting_the_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
                f.write(self.EXERCISE + '"klíč\\u001b[2J\\u009b" = 1\n')
            status, out = self.on_pty("zkontroluj", tmp, cwd=tmp)
            self.assertEqual(status, 3, out.decode())
            self.assert_no_raw_controls(out)
            self.assertIn("klíč\u241b[2J\ufffd", out.decode())

    def test_class_csv(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.folder(os.path.join(tmp))
            submissions = os.path.join(tmp, "odevzdane")
            os.mkdir(submissions)
            for name in (b"osc\x1b]0;PWN\x07.txt", b"c1\xc2\x9b2J.txt", b"bajt\x9b.txt"):
                with open(os.path.join(os.fsencode(submissions), name), "w") as f:
                    f.write("x: input 1\n")
            status, out = self.on_pty("hodnot", folder, submissions, cwd=tmp)
            self.assertEqual(status, 1, out.decode())
            self.assert_no_raw_controls(out)
            # The terminal turns each line end into CR CR LF; the summary on
            # standard error follows the table.
            out, summary = out.replace(b"\r\r\n", b"\r\n").split(b"Souhrn:")
            self.assertIn("  jméno\ufffd2J: 0 z 3", summary.decode())
            rows = list(csv.reader(io.StringIO(out.decode(), newline="")))
            self.assertEqual(rows[0][:3], ["student", "soubor", "jméno\ufffd2J"])
            self.assertEqual(sorted(row[0] for row in rows[1:]),
                             ["bajt\ufffd", "c1\ufffd2J", "osc\u241b]0;PWN\u2407"])
            # In a file the cells are the same: the table is read by people.
            out_file = os.path.join(tmp, "tabulka.csv")
            self.assertEqual(run("hodnot", folder, submissions, "-o", out_file).returncode, 1)
            with open(out_file, "rb") as f:
                written = f.read()
            self.assert_no_raw_controls(written)
            self.assertEqual(written, out)

    def test_json_escapes_what_a_terminal_would_obey(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.folder(tmp)
            with open(os.path.join(tmp, "spatny.trv"), "w") as f:
                f.write("x: input 1\nright x\n")
            for args in (["over", "spatny.trv", folder, "--format", "json"], ["balicek", folder]):
                with self.subTest(args=args[0]):
                    status, out = self.on_pty(*args, cwd=tmp)
                    self.assert_no_raw_controls(out)
                    data = json.loads(out.decode())
                    title = data["ukol"]["nazev"] if args[0] == "over" else data["nazev"]
                    self.assertEqual(title, "Zlý\x1b]0;PWN\x07 úkol")
                    names = [t["nazev"] for t in data["testy"]]
                    self.assertIn("jméno\u009b2J", names)


class Statuses(unittest.TestCase):
    """0 passed, 1 failed, 2 not gradable, 3 bad exercise or command line."""

    def test_table(self):
        folder = os.path.join(SOURCE, "exercises", "otoceni")
        submissions = os.path.join(SOURCE, "tests", "ukol", "odevzdane")
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "ukol.toml")
            with open(bad, "w", encoding="utf-8") as f:
                f.write('format = "trevalo-ukol/1"\nid = "x"\n[[test]]\nnazev = "a"\nbody = -1\njadra = 1\n')
            cases = [
                (["over", os.path.join(folder, "reseni.trv"), folder], 0, b""),
                (["over", os.path.join(submissions, "posun.txt"), folder], 1, b""),
                (["over", os.path.join(submissions, "chybny.txt"), folder], 2, b""),
                (["over", os.path.join(submissions, "posun.txt"), bad], 3,
                 (bad + ":5:8: klíč „body“ má být celé číslo od 0 do 1000000\n").encode()),
                (["zmraz", bad], 3, None),
                (["prikaz"], 3, "Chyba: neznámý příkaz „prikaz“\n".encode()),
                (["over", "--format", "xml", "p.txt"], 3, None),
                (["hodnot", folder], 3, "Chyba: nebyla uvedena cesta k odevzdaným programům\n".encode()),
                (["--help"], 0, b""),
            ]
            for args, status, stderr_start in cases:
                with self.subTest(args=args):
                    result = run(*args)
                    self.assertEqual(result.returncode, status, result.stderr.decode())
                    if stderr_start is not None:
                        self.assertTrue(result.stderr.startswith(stderr_start), result.stderr.decode())

    def test_command_line_errors_are_worded_as_trevalo_words_them(self):
        """The message, then the usage text that --help writes; status 3."""
        help_text = run("--help")
        self.assertEqual((help_text.returncode, help_text.stderr), (0, b""))
        self.assertTrue(help_text.stdout.startswith("Použití: trevalo-ukol ".encode()))
        self.assertEqual(run("-h").stdout, help_text.stdout)
        cases = [
            (["over", "-f"], "přepínač -f vyžaduje hodnotu"),
            (["over", "p", "--output"], "přepínač --output vyžaduje hodnotu"),
            (["over", "-x", "p"], "neznámý přepínač -x"),
            (["over", "--table=1", "p"], "neznámý přepínač --table"),
            (["over", "p", "-jh"], "hodnota „h“ není platná"),
            (["hodnot", "-j", "0", "u", "o"], "hodnota „0“ není platná"),
            (["hodnot", "--jobs=1025", "u", "o"], "hodnota „1025“ není platná"),
            (["over", "--seed", "-1", "p"], "hodnota „-1“ není platná"),
            (["over", "--seed", "\udcff", "p"], "hodnota „\ufffd“ není v kódování UTF-8"),
            (["over", "-fxml", "p"],
             "hodnota „xml“ není platná (platné jsou: text, json, gradescope, coderunner, prairielearn)"),
            ([], "nebyl uveden příkaz"),
            (["--", "-f"], "neznámý příkaz „-f“"),
            (["over"], "nebyla uvedena cesta k programu"),
            (["zmraz"], "nebyla uvedena cesta k úkolu"),
            (["hodnot", "u"], "nebyla uvedena cesta k odevzdaným programům"),
            (["balicek", "u", "v"], "argument „v“ přebývá"),
            (["over", "p", "u", "--", "-x"], "argument „-x“ přebývá"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*[os.fsencode(a) for a in args])
                self.assertEqual(result.returncode, 3, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(), f"Chyba: {message}\n" + help_text.stdout.decode())

    def test_values_are_read_as_trevalo_reads_them(self):
        folder = os.path.join(SOURCE, "exercises", "prefixovy-soucet")
        program = os.path.join(SOURCE, "tests", "ukol", "odevzdane", "osm-jader.txt")
        expected = run("over", program, folder, "--format", "json").stdout
        for form in (["-fjson"], ["-f=json"], ["--format=json"], ["-f", "json"]):
            with self.subTest(form=form):
                result = run("over", *form, program, folder)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                self.assertEqual(result.stdout, expected)


class Discovery(unittest.TestCase):
    """Without UKOL, over finds the exercise as the editor does and says which file it used."""

    MAX_FOLDERS = 32  # the program's own folder included

    def exercise(self, tmp):
        folder = os.path.join(tmp, "soucet")
        shutil.copytree(os.path.join(SOURCE, "exercises", "soucet"), folder)
        return folder

    def program_in(self, folder):
        os.makedirs(folder, exist_ok=True)
        program = os.path.join(folder, "p.trv")
        shutil.copy(os.path.join(SOURCE, "exercises", "soucet", "reseni.trv"), program)
        return program

    def test_a_folder_named_like_the_file_is_passed_over(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = self.exercise(tmp)
            os.makedirs(os.path.join(folder, "a", "ukol.toml"))
            program = self.program_in(os.path.join(folder, "a", "b"))
            result = run("over", program)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            self.assertEqual(result.stdout.decode().split("\n")[1],
                             "Soubor úkolu: " + os.path.join(folder, "ukol.toml"))
            report = json.loads(run("over", program, "--format", "json").stdout)
            jsonschema.validate(report, schema("exercises/schema/vysledek.schema.json"))
            self.assertEqual(report["ukol"]["soubor"], os.path.join(folder, "ukol.toml"))

    def test_depth_limit(self):
        for above, status in [(self.MAX_FOLDERS - 1, 0), (self.MAX_FOLDERS, 3)]:
            with self.subTest(above=above), tempfile.TemporaryDirectory() as tmp:
                folder = self.exercise(tmp)
                program = self.program_in(os.path.join(folder, *["d"] * above))
                result = run("over", program)
                self.assertEqual(result.returncode, status, result.stderr.decode())
                if status == 3:
                    self.assertTrue(result.stderr.decode().startswith(
                        "Chyba: nenašel jsem ukol.toml ve složce programu ani nad ní"), result.stderr.decode())

    def test_the_given_exercise_is_named_too(self):
        folder = os.path.join(SOURCE, "exercises", "soucet")
        result = run("over", os.path.join(folder, "reseni.trv"), folder)
        self.assertEqual(result.stdout.decode().split("\n")[1], "Soubor úkolu: " + os.path.join(folder, "ukol.toml"))



class Freezing(unittest.TestCase):
    """zmraz and zkontroluj on small exercises written as a teacher writes them."""

    HEAD = 'format = "trevalo-ukol/1"\nid = "z"\nzadani = "Sečtěte."\nreseni = "r.trv"\n'

    def exercise(self, tmp, body, reference):
        with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
            f.write(self.HEAD + body)
        with open(os.path.join(tmp, "r.trv"), "w", encoding="utf-8") as f:
            f.write(reference)

    def read(self, tmp):
        with open(os.path.join(tmp, "ukol.toml"), "rb") as f:
            return tomllib.load(f)

    def test_inline_tables_survive(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.exercise(tmp, 'test = [{nazev = "x", vstup = "1 2\\n"}]\n'
                               'nahodne = [{nazev = "n", pocet = 2, seed = 3, rozsah = [0, 9], jadra = [2]}]\n',
                          "a: input 1\nleft a\n")
            frozen = run("zmraz", tmp)
            self.assertEqual(frozen.returncode, 0, frozen.stderr.decode())
            data = self.read(tmp)
            self.assertEqual(data["test"][0]["ocekavano"], "2 1")
            self.assertNotIn("ocekavano", data)
            # Two random cases, then the ladder of five small ones.
            self.assertEqual(len(data["nahodne"][0]["pripad"]), 2 + 5)
            self.assertEqual([case["jadra"] for case in data["nahodne"][0]["pripad"][2:]], [1, 2, 3, 4, 8])
            checked = run("zkontroluj", tmp)
            self.assertEqual(checked.returncode, 0, checked.stderr.decode())

    def test_a_changed_reference_is_frozen_anew(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.exercise(tmp, '[[test]]\nnazev = "x"\nvstup = "1 2\\n"\n\n'
                               '[[nahodne]]\nnazev = "n"\npocet = 2\nseed = 1\nrozsah = [0, 5]\njadra = [2]\n',
                          "a: input 1\n")
            self.assertEqual(run("zmraz", tmp).returncode, 0)
            with open(os.path.join(tmp, "r.trv"), "w", encoding="utf-8") as f:
                f.write("a: input 1\nleft a\n")
            stale = run("zkontroluj", tmp)
            self.assertEqual(stale.returncode, 3)
            self.assertIn("spusťte „trevalo-ukol zmraz“", stale.stderr.decode())
            frozen = run("zmraz", tmp)
            self.assertEqual(frozen.returncode, 0, frozen.stderr.decode())
            self.assertEqual(self.read(tmp)["test"][0]["ocekavano"], "2 1")
            checked = run("zkontroluj", tmp)
            self.assertEqual(checked.returncode, 0, checked.stderr.decode())
            # A changed count is frozen anew too, not refused.
            with open(os.path.join(tmp, "ukol.toml"), encoding="utf-8") as f:
                text = f.read().replace("pocet = 2", "pocet = 3")
            with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
                f.write(text)
            self.assertEqual(run("zmraz", tmp).returncode, 0)
            self.assertEqual(len(self.read(tmp)["nahodne"][0]["pripad"]), 3 + 5)
            # The teacher can turn the ladder off.
            with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
                f.write(text.replace("pocet = 3", "pocet = 3\nmale_pripady = false"))
            self.assertEqual(run("zmraz", tmp).returncode, 0)
            self.assertEqual(len(self.read(tmp)["nahodne"][0]["pripad"]), 3)

    def test_an_error_test_does_not_depend_on_the_references_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.exercise(tmp, '[[test]]\nnazev = "krátký"\nvstup = "1 2\\n"\n',
                          "a: input 1\n# součet\nb: input 2\n+ a b\n")
            frozen = run("zmraz", tmp)
            self.assertEqual(frozen.returncode, 0, frozen.stderr.decode())
            test = self.read(tmp)["test"][0]
            self.assertEqual(test["chyba"], "vstup číslo 2 neexistuje, vstupů je 1")
            self.assertEqual(test["kod"], 1)
            student = os.path.join(tmp, "student.trv")
            with open(student, "w", encoding="utf-8") as f:
                f.write("b: input 2\na: input 1\n+ a b\n")
            over = run("over", student, tmp)
            self.assertEqual(over.returncode, 0, over.stdout.decode() + over.stderr.decode())
            # Written without a line it is accepted; with one, the line counts and zkontroluj says so.
            checked = run("zkontroluj", tmp)
            self.assertEqual(checked.returncode, 0, checked.stderr.decode())
            with open(os.path.join(tmp, "ukol.toml"), encoding="utf-8") as f:
                text = f.read().replace('chyba = "vstup', 'chyba = "Chyba na řádku 3: vstup')
            with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
                f.write(text)
            checked = run("zkontroluj", tmp)
            self.assertEqual(checked.returncode, 0, checked.stderr.decode())
            self.assertIn("čeká chybu na řádku 3", checked.stderr.decode())
            self.assertEqual(run("over", student, tmp).returncode, 1)
            # zmraz keeps what the teacher wrote while the reference gives it.
            self.assertEqual(run("zmraz", tmp).returncode, 0)
            self.assertEqual(self.read(tmp)["test"][0]["chyba"], "Chyba na řádku 3: vstup číslo 2 neexistuje, vstupů je 1")

    def test_bounded(self):
        with tempfile.TemporaryDirectory() as tmp:
            # 200 bytes asking for 10^9 values: refused at once, in every command.
            self.exercise(tmp, '[[nahodne]]\nnazev = "n"\npocet = 1000\nradku = 10\nrozsah = [0, 9]\n'
                               'jadra = [100000]\n', "a: input 1\n")
            student = os.path.join(tmp, "s.trv")
            with open(student, "w", encoding="utf-8") as f:
                f.write("+ 1 2\n")
            for args in (["zkontroluj", tmp], ["zmraz", tmp], ["over", student, tmp], ["hodnot", tmp, student]):
                with self.subTest(command=args[0]):
                    result = run(*args)
                    self.assertEqual(result.returncode, 3)
                    # The values of the ladder of small cases (1 + 2 + 3 + 4 + 8) count too.
                    self.assertIn("má 1000000018 vstupních hodnot", result.stderr.decode())
            self.exercise(tmp, 'název = "x"\n', "a: input 1\n")
            result = run("zkontroluj", tmp)
            self.assertEqual(result.returncode, 3)
            self.assertIn("ukol.toml:5:2: chybný zápis TOML: znak „á“", result.stderr.decode())


class Guide(unittest.TestCase):
    """The guide's chapter on exercises shows what the tool does."""

    def chapter(self):
        with open(os.path.join(SOURCE, "docs", "jazyk.md"), encoding="utf-8") as f:
            return f.read().split("## 13. Úkoly a hodnocení", 1)[1]

    def block_after(self, text, marker, kind):
        start = text.index(marker)
        start = text.index("```" + kind + "\n", start) + len(kind) + 4
        return text[start:text.index("```", start)]

    def test_sample_check_is_the_real_output(self):
        chapter = self.chapter()
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(os.path.join(SOURCE, "exercises", "soucet"), os.path.join(tmp, "soucet"))
            shutil.copy(os.path.join(SOURCE, "examples", "soucet.trv"), os.path.join(tmp, "program.txt"))
            result = run("over", "program.txt", "soucet", cwd=tmp)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(), self.block_after(chapter, "Výstup kontroly programu", "text"))

    def test_sample_exercise_file_is_valid(self):
        sample = self.block_after(self.chapter(), "### Složka úkolu", "toml")
        jsonschema.validate(tomllib.loads(sample), schema("exercises/schema/ukol.schema.json"))
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "ukol.toml"), "w", encoding="utf-8") as f:
                f.write(sample.replace('zadani = "zadani.md"', 'zadani = "Sečtěte."'))
            shutil.copy(os.path.join(SOURCE, "exercises", "prefixovy-soucet", "reseni.trv"), tmp)
            self.assertEqual(run("zmraz", tmp).returncode, 0)
            checked = run("zkontroluj", tmp)
            self.assertEqual(checked.returncode, 0, checked.stderr.decode())


if __name__ == "__main__":
    TOOL, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
