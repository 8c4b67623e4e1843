"""The platform packages of trevalo-ukol, run as each platform runs them, in
an emulated layout inside a temporary folder: Gradescope's /autograder and
PrairieLearn's /grade under TREVALO_KOREN, CodeRunner's Jobe working folder
with the question's support files and the rendered template. Every result is
checked against a schema written from the platform's published fields. No
trevalo is on PATH: the package must carry everything it needs.

Usage: platforms_test.py TOOL STATIC_TOOL STATIC_TREVALO SOURCE_DIR [TestCase ...]
"""
import json
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import jsonschema

TOOL = STATIC_TOOL = STATIC_TREVALO = SOURCE = None
EXERCISES = ["soucet", "maximum", "prefixovy-soucet", "otoceni", "histogram"]
ODEVZDANE = "tests/ukol/odevzdane"
PLAIN_PATH = "/usr/bin:/bin"


def source(*parts):
    return os.path.join(SOURCE, *parts)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def validator(name):
    with open(source("tests", "ukol", "schemas", name), encoding="utf-8") as f:
        return jsonschema.Draft7Validator(json.load(f))


def package(tool, platform, exercise, out, *extra):
    result = subprocess.run([tool, "platforma", platform, source("exercises", exercise), "-o", out, *extra],
                            capture_output=True, env={"PATH": PLAIN_PATH, "LC_ALL": "C.UTF-8"}, timeout=300)
    assert result.returncode == 0, result.stderr.decode()
    return result


def program_headers(path):
    """The p_type of every program header of an x86-64 ELF file."""
    data = read(path)
    assert data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1, path
    machine, = struct.unpack_from("<H", data, 18)
    assert machine == 62, path
    phoff, = struct.unpack_from("<Q", data, 32)
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    return [struct.unpack_from("<I", data, phoff + k * phentsize)[0] for k in range(phnum)]


PT_DYNAMIC, PT_INTERP = 2, 3


def is_static(path):
    headers = program_headers(path)
    return PT_INTERP not in headers and PT_DYNAMIC not in headers


class Static(unittest.TestCase):
    def test_static_twins_have_no_interpreter_and_no_dynamic_section(self):
        for path in (STATIC_TOOL, STATIC_TREVALO):
            with self.subTest(binary=os.path.basename(path)):
                self.assertTrue(is_static(path))

    def test_the_check_tells_a_dynamic_binary(self):
        # The ordinary build links dynamically: the check above can fail.
        self.assertFalse(is_static(TOOL))

    def test_static_twins_run_with_an_empty_environment(self):
        with tempfile.TemporaryDirectory() as tmp:
            program = os.path.join(tmp, "p.trv")
            with open(program, "w") as f:
                f.write("a: const 3\nb: + a a\n")
            ran = subprocess.run([STATIC_TREVALO, "-n", "2", program], capture_output=True, env={}, cwd=tmp)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            self.assertEqual(ran.stdout, b"6 6\n")
            ran = subprocess.run([STATIC_TOOL, "--version"], capture_output=True, env={}, cwd=tmp)
            self.assertEqual(ran.returncode, 0)
            self.assertTrue(ran.stdout.startswith(b"trevalo-ukol "))

    def test_a_package_carries_a_static_binary_even_when_made_by_the_dynamic_one(self):
        with tempfile.TemporaryDirectory() as tmp:
            package(TOOL, "coderunner", "soucet", tmp)
            self.assertTrue(is_static(os.path.join(tmp, "trevalo-ukol")))
            self.assertEqual(read(os.path.join(tmp, "trevalo-ukol")), read(STATIC_TOOL))

    def test_without_a_static_binary_the_command_says_what_to_use(self):
        with tempfile.TemporaryDirectory() as tmp:
            lonely = os.path.join(tmp, "bin", "trevalo-ukol")
            os.makedirs(os.path.dirname(lonely))
            shutil.copy(TOOL, lonely)
            result = subprocess.run([lonely, "platforma", "gradescope", source("exercises", "soucet"), "-o",
                                     os.path.join(tmp, "a.zip")], capture_output=True, env={"PATH": PLAIN_PATH})
            self.assertEqual(result.returncode, 3)
            self.assertIn("trevalo-ukol-static", result.stderr.decode())
            self.assertFalse(os.path.exists(os.path.join(tmp, "a.zip")))


class Gradescope(unittest.TestCase):
    """The autograder zip unpacked into /autograder/source, setup.sh run once,
    run_autograder run per submission, as Gradescope does."""

    schema = None

    @classmethod
    def setUpClass(cls):
        cls.schema = validator("gradescope-results.schema.json")

    def install(self, root, exercise="soucet"):
        archive = os.path.join(root, "autograder.zip")
        package(TOOL, "gradescope", exercise, archive)
        source_dir = os.path.join(root, "autograder", "source")
        with zipfile.ZipFile(archive) as z:
            for info in z.infolist():
                z.extract(info, source_dir)
                mode = (info.external_attr >> 16) & 0o777
                if mode:
                    os.chmod(os.path.join(source_dir, info.filename), mode)
        env = {"PATH": PLAIN_PATH, "TREVALO_KOREN": root}
        setup = subprocess.run(["bash", "setup.sh"], cwd=source_dir, capture_output=True, env=env, timeout=300)
        self.assertEqual(setup.returncode, 0, setup.stderr.decode())
        shutil.copy(os.path.join(source_dir, "run_autograder"), os.path.join(root, "autograder", "run_autograder"))
        return source_dir

    def submit(self, root, files):
        submission = os.path.join(root, "autograder", "submission")
        shutil.rmtree(submission, ignore_errors=True)
        os.makedirs(submission)
        for name, content in files.items():
            path = os.path.join(submission, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(content, tuple):
                os.symlink(content[1], path)
            else:
                with open(path, "wb") as f:
                    f.write(content)
        ran = subprocess.run([os.path.join(root, "autograder", "run_autograder")], capture_output=True,
                             env={"PATH": PLAIN_PATH, "TREVALO_KOREN": root}, timeout=300)
        self.assertEqual(ran.returncode, 0, ran.stderr.decode())
        with open(os.path.join(root, "autograder", "results", "results.json"), encoding="utf-8") as f:
            results = json.load(f)
        self.schema.validate(results)
        return results

    def test_the_zip_holds_everything_and_setup_installs_nothing(self):
        with tempfile.TemporaryDirectory() as root:
            source_dir = self.install(root)
            names = sorted(os.listdir(source_dir))
            self.assertEqual(names, ["run_autograder", "setup.sh", "trevalo-ukol", "ukol"])
            self.assertEqual(sorted(os.listdir(os.path.join(source_dir, "ukol"))),
                             ["reseni.trv", "ukol.skryte.toml", "ukol.toml", "zadani.md"])
            self.assertTrue(is_static(os.path.join(source_dir, "trevalo-ukol")))
            setup = read(os.path.join(source_dir, "setup.sh")).decode()
            for word in ("apt", "pip", "curl", "wget"):
                self.assertNotIn(word, setup)

    def test_submissions(self):
        reference = read(source("exercises", "soucet", "reseni.trv"))
        wrong = b"add 0 0\n"
        cases = [
            # name: files, expected score (None: the maximum), words the output holds
            ("the reference as reseni.trv", {"reseni.trv": reference}, None, []),
            ("any name", {"můj program (1).txt": reference}, None, []),
            ("one file of another kind", {"program": reference}, None, []),
            ("in a folder", {"repo/src/reseni.trv": reference, "repo/README.md": b"x"}, None, []),
            ("a wrong program", {"reseni.trv": wrong}, 0, []),
            ("nothing", {}, 0, ["prázdné", "reseni.trv"]),
            ("two programs", {"a.trv": reference, "b.trv": reference}, 0, ["„a.trv“, „b.trv“", "jeden soubor"]),
            ("no program among several", {"a.md": b"x", "b.py": b"y"}, 0, [".trv", "jeden soubor"]),
            ("a link to the teacher's solution", {"reseni.trv": ("link", "../source/ukol/reseni.trv")}, 0,
             ["odkaz"]),
        ]
        with tempfile.TemporaryDirectory() as root:
            self.install(root)
            maximum = None
            for name, files, score, words in cases:
                with self.subTest(case=name):
                    results = self.submit(root, files)
                    if maximum is None:
                        maximum = sum(t["max_score"] for t in results["tests"])
                    self.assertEqual(results["score"], maximum if score is None else score)
                    for word in words:
                        self.assertIn(word, results["output"])

    def test_a_tool_failure_still_writes_results(self):
        with tempfile.TemporaryDirectory() as root:
            source_dir = self.install(root)
            for name, breaking in (("a broken exercise", "ukol/ukol.toml"), ("a missing binary", "trevalo-ukol")):
                with self.subTest(case=name):
                    path = os.path.join(source_dir, breaking)
                    saved = read(path)
                    with open(path, "wb") as f:
                        f.write(b"= nic\n")
                    try:
                        results = self.submit(root, {"reseni.trv": b"add 0 0\n"})
                    finally:
                        with open(path, "wb") as f:
                            f.write(saved)
                    self.assertEqual(results["score"], 0)
                    self.assertIn("dejte vědět vyučujícímu", results["output"])
                    self.assertIn("reseni.trv", results["output"])

    def test_every_shipped_exercise_gives_the_reference_full_marks(self):
        for exercise in EXERCISES:
            with self.subTest(exercise=exercise), tempfile.TemporaryDirectory() as root:
                self.install(root, exercise)
                results = self.submit(root, {"reseni.trv": read(source("exercises", exercise, "reseni.trv"))})
                self.assertTrue(all(t["status"] == "passed" for t in results["tests"]), results)
                self.assertEqual(results["score"], sum(t["max_score"] for t in results["tests"]))


def containerfile(path):
    """FROM, COPY and ENTRYPOINT of a Containerfile; anything else fails."""
    parsed = {"COPY": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            word, rest = line.split(" ", 1)
            if word == "COPY":
                parsed["COPY"].append(rest.split())
            elif word in ("FROM", "ENTRYPOINT"):
                parsed[word] = rest
            else:
                raise AssertionError(f"unexpected instruction {word}")
    return parsed


class PrairieLearn(unittest.TestCase):
    """The course files written by `platforma prairielearn`, and the image's
    entry point run as PrairieLearn runs it: the question's tests in
    /grade/tests, the submission in /grade/student, results.json expected in
    /grade/results."""

    results_schema = info_schema = None

    @classmethod
    def setUpClass(cls):
        cls.results_schema = validator("prairielearn-results.schema.json")
        cls.info_schema = validator("prairielearn-info.schema.json")

    def course(self, tmp, exercise="soucet"):
        out = os.path.join(tmp, "kurz")
        package(TOOL, "prairielearn", exercise, out, "--obraz", "ucitel/trevalo-ukol:1")
        return out

    def image(self, course):
        parsed = containerfile(os.path.join(course, "obraz", "Containerfile"))
        self.assertEqual(parsed["FROM"], "scratch")
        entry = json.loads(parsed["ENTRYPOINT"])
        self.assertEqual(len(entry), 1)
        return parsed, entry[0]

    def grade(self, tmp, course, exercise, files):
        root = os.path.join(tmp, "kontejner")
        shutil.rmtree(root, ignore_errors=True)
        parsed, entry = self.image(course)
        for src, dst in parsed["COPY"]:
            os.makedirs(os.path.dirname(root + dst), exist_ok=True)
            shutil.copy2(os.path.join(course, "obraz", src), root + dst)
        shutil.copytree(os.path.join(course, "questions", exercise, "tests"), os.path.join(root, "grade", "tests"))
        os.makedirs(os.path.join(root, "grade", "data"))
        with open(os.path.join(root, "grade", "data", "data.json"), "w") as f:
            json.dump({"submitted_answers": {}, "params": {}}, f)
        student = os.path.join(root, "grade", "student")
        os.makedirs(student)
        for name, content in files.items():
            with open(os.path.join(student, name), "wb") as f:
                f.write(content)
        # No shell and no PATH in the image: the entry point is run directly.
        ran = subprocess.run([root + entry], capture_output=True, env={"TREVALO_KOREN": root}, timeout=300)
        self.assertEqual(ran.returncode, 0, ran.stderr.decode())
        with open(os.path.join(root, "grade", "results", "results.json"), encoding="utf-8") as f:
            results = json.load(f)
        self.results_schema.validate(results)
        return results, root

    def test_course_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            course = self.course(tmp)
            with open(os.path.join(course, "questions", "soucet", "info.json"), encoding="utf-8") as f:
                info = json.load(f)
            self.info_schema.validate(info)
            options = info["externalGradingOptions"]
            self.assertEqual(options["image"], "ucitel/trevalo-ukol:1")
            parsed, entry = self.image(course)
            self.assertEqual(options["entrypoint"], entry)
            self.assertEqual([dst for _, dst in parsed["COPY"]], [entry])
            self.assertTrue(is_static(os.path.join(course, "obraz", parsed["COPY"][0][0])))
            self.assertEqual(sorted(os.listdir(os.path.join(course, "questions", "soucet", "tests"))),
                             ["reseni.trv", "ukol.skryte.toml", "ukol.toml", "zadani.md"])
            html = read(os.path.join(course, "questions", "soucet", "question.html")).decode()
            self.assertIn("<pl-file-editor", html)
            self.assertIn("<pl-external-grader-results>", html)

    def test_the_image_name_is_asked_for(self):
        with tempfile.TemporaryDirectory() as tmp:
            result = subprocess.run([TOOL, "platforma", "prairielearn", source("exercises", "soucet"), "-o", tmp],
                                    capture_output=True)
            self.assertEqual(result.returncode, 3)
            self.assertIn("uveďte --obraz", result.stderr.decode())
            self.assertEqual(os.listdir(tmp), [])

    def test_the_same_question_each_time(self):
        with tempfile.TemporaryDirectory() as tmp:
            first = read(os.path.join(self.course(tmp), "questions", "soucet", "info.json"))
            second = read(os.path.join(self.course(tmp), "questions", "soucet", "info.json"))
            self.assertEqual(first, second)

    def test_submissions(self):
        reference = read(source("exercises", "prefixovy-soucet", "reseni.trv"))
        cases = [
            # name, files, gradable, score, words of the message
            ("the reference", {"reseni.trv": reference}, True, 1.0, []),
            ("any name", {"program.txt": reference}, True, 1.0, []),
            ("a slow program", {"reseni.trv": read(source(ODEVZDANE, "pomale.txt"))}, True, 9 / 11, []),
            ("a wrong program", {"reseni.trv": read(source(ODEVZDANE, "posun.txt"))}, True, 0.0, []),
            ("a program that does not parse", {"reseni.trv": read(source(ODEVZDANE, "chybny.txt"))}, False, 0,
             ["nejde hodnotit"]),
            ("nothing", {}, False, 0, ["prázdné", "reseni.trv"]),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            course = self.course(tmp, "prefixovy-soucet")
            for name, files, gradable, score, words in cases:
                with self.subTest(case=name):
                    results, _ = self.grade(tmp, course, "prefixovy-soucet", files)
                    self.assertEqual(results.get("gradable", True), gradable)
                    self.assertAlmostEqual(results["score"], score)
                    if gradable:
                        self.assertAlmostEqual(sum(t["points"] for t in results["tests"]) /
                                               sum(t["max_points"] for t in results["tests"]), score)
                    for word in words:
                        self.assertIn(word, results["message"])

    def test_hidden_tests_show_no_input_or_outcome(self):
        with tempfile.TemporaryDirectory() as tmp:
            course = self.course(tmp, "prefixovy-soucet")
            results, _ = self.grade(tmp, course, "prefixovy-soucet", {"reseni.trv": read(source(ODEVZDANE, "posun.txt"))})
            hidden = [t for t in results["tests"] if t["name"].endswith("(skrytý)")]
            self.assertTrue(hidden)
            for test in hidden:
                self.assertNotIn("vstup:", test["output"])
                self.assertNotIn("očekáváno:", test["output"])

    def test_a_broken_grader_is_not_the_students_attempt(self):
        with tempfile.TemporaryDirectory() as tmp:
            course = self.course(tmp)
            with open(os.path.join(course, "questions", "soucet", "tests", "ukol.toml"), "w") as f:
                f.write("= nic\n")
            results, _ = self.grade(tmp, course, "soucet", {"reseni.trv": b"add 0 0\n"})
            self.assertIs(results["gradable"], False)
            self.assertIn("dejte vědět vyučujícímu", results["message"])

    def test_format_of_one_file(self):
        result = subprocess.run([TOOL, "hodnot", source("exercises", "prefixovy-soucet"),
                                 source(ODEVZDANE, "spravne.txt"), "--format", "prairielearn", "--seed", "1"],
                                capture_output=True)
        self.assertEqual(result.returncode, 0)
        results = json.loads(result.stdout)
        self.results_schema.validate(results)
        self.assertEqual(results["score"], 1.0)

    def test_image_builds_without_a_pull(self):
        podman = shutil.which("podman")
        if podman is None:
            self.skipTest("podman is not installed: the image build is left out")
        with tempfile.TemporaryDirectory() as tmp:
            course = self.course(tmp)
            tag = f"localhost/trevalo-ukol-test:{os.getpid()}"
            built = subprocess.run([podman, "build", "--pull=never", "-t", tag, os.path.join(course, "obraz")],
                                   capture_output=True, timeout=300)
            if built.returncode != 0:
                self.skipTest("podman cannot build images here: " + built.stderr.decode()[-300:])
            try:
                inspected = subprocess.run([podman, "image", "inspect", tag], capture_output=True, check=True)
                config = json.loads(inspected.stdout)[0]["Config"]
                self.assertEqual(config["Entrypoint"], [self.image(course)[1]])
            finally:
                subprocess.run([podman, "rmi", "-f", tag], capture_output=True)


def py_escape(text):
    """CodeRunner's e('py') filter: a string fit inside Python quotes."""
    for a, b in (("\\", "\\\\"), ("'", "\\'"), ('"', '\\"'), ("\n", "\\n"), ("\r", "\\r"), ("\t", "\\t")):
        text = text.replace(a, b)
    return text


class CodeRunner(unittest.TestCase):
    """The question's support files copied flat into a Jobe working folder,
    the template rendered with the student's answer and run by python3, the
    tool installed on the server's PATH."""

    schema = None

    @classmethod
    def setUpClass(cls):
        cls.schema = validator("coderunner-combinator.schema.json")

    def question(self, tmp, exercise):
        out = os.path.join(tmp, "otazka")
        package(TOOL, "coderunner", exercise, out)
        return out

    def run_question(self, tmp, question, answer, installed=True):
        work = os.path.join(tmp, "jobe")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        for name in os.listdir(os.path.join(question, "podpurne")):
            shutil.copy(os.path.join(question, "podpurne", name), work)
        server_bin = os.path.join(tmp, "bin")
        if installed and not os.path.exists(server_bin):
            os.makedirs(server_bin)
            shutil.copy2(os.path.join(question, "trevalo-ukol"), server_bin)
        template = read(os.path.join(question, "sablona.py")).decode()
        marker = "{{ STUDENT_ANSWER | e('py') }}"
        self.assertIn(marker, template)
        with open(os.path.join(work, "prog.py"), "w", encoding="utf-8") as f:
            f.write(template.replace(marker, py_escape(answer)))
        path = (server_bin + ":" if installed else "") + PLAIN_PATH
        ran = subprocess.run(["python3", "prog.py"], cwd=work, capture_output=True, env={"PATH": path}, timeout=300)
        self.assertEqual(ran.returncode, 0, ran.stderr.decode())
        results = json.loads(ran.stdout)
        self.schema.validate(results)
        if "testresults" in results:
            header, *rows = results["testresults"]
            for column in ("iscorrect", "ishidden"):
                k = header.index(column)
                for row in rows:
                    # CodeRunner documents 1 and 0 for these columns.
                    self.assertIs(type(row[k]), int)
                    self.assertIn(row[k], (0, 1))
        return results

    def test_every_shipped_exercise_grades_its_reference(self):
        for exercise in EXERCISES:
            with self.subTest(exercise=exercise), tempfile.TemporaryDirectory() as tmp:
                question = self.question(tmp, exercise)
                folder = source("exercises", exercise)
                support = sorted(os.listdir(os.path.join(question, "podpurne")))
                self.assertIn("zadani.md", support)
                self.assertEqual(support, sorted(n for n in os.listdir(folder)))
                results = self.run_question(tmp, question, read(os.path.join(folder, "reseni.trv")).decode())
                self.assertEqual(results["fraction"], 1.0, results.get("prologuehtml"))

    def test_answers(self):
        reference = read(source("exercises", "prefixovy-soucet", "reseni.trv")).decode()
        cases = [
            ("the reference", reference, 1.0),
            ("quotes and backslashes in comments", '# """ \' \\n \\\n' + reference, 1.0),
            ("a slow program", read(source(ODEVZDANE, "pomale.txt")).decode(), 9 / 11),
            ("a wrong program", read(source(ODEVZDANE, "posun.txt")).decode(), 0.0),
            ("a program that does not parse", read(source(ODEVZDANE, "chybny.txt")).decode(), 0.0),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            question = self.question(tmp, "prefixovy-soucet")
            for name, answer, fraction in cases:
                with self.subTest(case=name):
                    results = self.run_question(tmp, question, answer)
                    self.assertAlmostEqual(results["fraction"], fraction)
                    hidden = [row[-1] for row in results["testresults"][1:]]
                    self.assertEqual(hidden, [0, 0, 0, 1, 1, 0])

    def test_a_server_without_the_tool_says_so(self):
        with tempfile.TemporaryDirectory() as tmp:
            question = self.question(tmp, "soucet")
            results = self.run_question(tmp, question, "add 0 0\n", installed=False)
            self.assertEqual(results["fraction"], 0.0)
            self.assertIn("chybí program trevalo-ukol", results["prologuehtml"])


class Guide(unittest.TestCase):
    """Each recipe of the guide, followed word for word: its commands run in a
    folder holding the exercise where the recipe says, with trevalo-ukol on
    PATH, and leave the files the recipe goes on to use."""

    def chapter(self):
        with open(source("docs", "jazyk.md"), encoding="utf-8") as f:
            return f.read().split("## 13. Úkoly a hodnocení", 1)[1]

    def recipe(self, title):
        text = self.chapter().split("### " + title + "\n", 1)[1]
        return text.split("\n### ", 1)[0]

    def commands(self, title):
        blocks = []
        for part in self.recipe(title).split("```sh\n")[1:]:
            blocks += [" ".join(line.split()) for line in part.split("```", 1)[0].splitlines() if line.strip()]
        return blocks

    def follow(self, tmp, title):
        os.makedirs(os.path.join(tmp, "ukoly"))
        shutil.copytree(source("exercises", "prefixovy-soucet"), os.path.join(tmp, "ukoly", "prefixovy-soucet"))
        bin_dir = os.path.join(tmp, "bin")
        os.makedirs(bin_dir)
        os.symlink(TOOL, os.path.join(bin_dir, "trevalo-ukol"))
        ran = []
        for command in self.commands(title):
            if not command.startswith("trevalo-ukol "):
                continue
            result = subprocess.run(command, shell=True, cwd=tmp, capture_output=True,
                                    env={"PATH": bin_dir + ":" + PLAIN_PATH}, timeout=300)
            self.assertEqual(result.returncode, 0, command + ": " + result.stderr.decode())
            ran.append(command)
        self.assertTrue(ran, title)
        return ran

    def test_gradescope(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.follow(tmp, "Recept: Gradescope")
            with zipfile.ZipFile(os.path.join(tmp, "autograder.zip")) as z:
                names = z.namelist()
            for name in ("setup.sh", "run_autograder", "trevalo-ukol", "ukol/ukol.toml"):
                self.assertIn(name, names)
            recipe = self.recipe("Recept: Gradescope")
            self.assertNotIn("program.txt", recipe)
            self.assertIn("jméno je libovolné", recipe)

    def test_prairielearn(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.follow(tmp, "Recept: PrairieLearn")
            with open(os.path.join(tmp, "pl", "questions", "prefixovy-soucet", "info.json"), encoding="utf-8") as f:
                info = json.load(f)
            image = info["externalGradingOptions"]["image"]
            builds = [c for c in self.commands("Recept: PrairieLearn") if c.startswith("podman build")]
            self.assertEqual(len(builds), 1)
            self.assertIn(" -t " + image + " pl/obraz", builds[0])
            self.assertTrue(os.path.exists(os.path.join(tmp, "pl", "obraz", "Containerfile")))

    def test_coderunner(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.follow(tmp, "Recept: CodeRunner (Moodle)")
            recipe = self.recipe("Recept: CodeRunner (Moodle)")
            support = sorted(os.listdir(os.path.join(tmp, "otazka", "podpurne")))
            # The recipe names every support file an exercise of this kind has.
            for name in support:
                self.assertIn("`" + name + "`", recipe)
            self.assertIn("sablona.py", recipe)
            self.assertTrue(os.path.exists(os.path.join(tmp, "otazka", "sablona.py")))

    def test_playground_and_cors(self):
        text = self.recipe("Úkol na hřišti")
        with open(source("web", "static", "index.html"), encoding="utf-8") as f:
            page = f.read()
        for words in ("?ukol=", "#ukol=", "Access-Control-Allow-Origin"):
            self.assertIn(words, text)
        # The buttons the guide names are the page's own.
        self.assertIn("Otevřít úkol…", page)
        self.assertIn("**Otevřít úkol…**", text)
        self.assertIn("'Odkaz na úkol'", read(source("web", "src", "task_panel.js")).decode())
        self.assertIn("**Odkaz na úkol**", text)
        with tempfile.TemporaryDirectory() as tmp:
            self.follow(tmp, "Úkol na hřišti")
            with open(os.path.join(tmp, "prefixovy-soucet.json"), encoding="utf-8") as f:
                self.assertEqual(json.load(f)["format"], "trevalo-ukol-balicek/1")


if __name__ == "__main__":
    TOOL, STATIC_TOOL, STATIC_TREVALO, SOURCE = (os.path.abspath(a) for a in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)
