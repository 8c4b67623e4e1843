// Exercises through the real trevalo-lsp: the code lens and its command, the
// check on saving (and none on a keystroke), each failing public test as a
// diagnostic, hidden tests that never reach the editor, live values from the
// first public test, and the warning for an input that is nowhere.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp_client.hpp"

namespace lsp_test {
namespace {

// The expected output is the sum of the input on each core: 3 + 1 + 4 + 1 = 9 on four cores, and 5
// on a single one. The public tests are worth 1 and 2 points, and skryte_body announces 3 hidden
// points.
const std::string kExercise =
    "format = \"trevalo-ukol/1\"\n"
    "id = \"soucet-ctyr\"\n"
    "verze = 1\n"
    "nazev = \"Součet\"\n"
    "skryte_body = 3\n"
    "\n"
    "[[test]]\n"
    "nazev = \"čtyři jádra\"\n"
    "body = 1\n"
    "vstup = \"3 1 4 1\\n\"\n"
    "ocekavano = \"9 9 9 9\"\n"
    "\n"
    "[[test]]\n"
    "nazev = \"jedno jádro\"\n"
    "body = 2\n"
    "vstup = \"5\\n\"\n"
    "ocekavano = \"5\"\n";

// The id and the 3 points agree with kExercise. The name "tajný test" and the input 77 66 occur
// only here, so finding either in a reply would show that hidden content got out.
const std::string kHidden =
    "format = \"trevalo-ukol/1\"\n"
    "id = \"soucet-ctyr\"\n"
    "[[test]]\n"
    "nazev = \"tajný test\"\n"
    "body = 3\n"
    "vstup = \"77 66\\n\"\n"
    "ocekavano = \"143 143\"\n";

// Gives back its input: right for one core only.
const std::string kEcho = "x: input 1\n";

void open(Client& client, const std::string& uri, const std::string& text) {
  client.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "trevalo"}, {"version", 1}, {"text", text}}}});
}

// A content change without a range replaces the whole document, so `text` is the complete new
// text.
void change(Client& client, const std::string& uri, const std::string& text, int version) {
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                           {"contentChanges", Json::array({{{"text", text}}})}});
}

Json document(const std::string& uri) {
  return Json{{"textDocument", {{"uri", uri}}}};
}

// The diagnostics of the next publishDiagnostics with `code`.
std::vector<Json> with_code(Client& client, const std::string& code) {
  // Takes one publish per call. A test that is interested in a later one has to read or discard
  // those before it, or it would judge an older state.
  const Json published = client.notification("textDocument/publishDiagnostics");
  std::vector<Json> out;
  for (const Json& d : published["params"]["diagnostics"]) {
    // A diagnostic without a code counts as having an empty one.
    if (d.value("code", "") == code) out.push_back(d);
  }
  return out;
}

std::vector<std::string> hints(Client& client, const std::string& uri) {
  Json params = document(uri);
  params["range"] = {{"start", {{"line", 0}, {"character", 0}}},
                     {"end", {{"line", 100}, {"character", 0}}}};
  const Json reply = client.request("textDocument/inlayHint", params);
  std::vector<std::string> out;
  for (const Json& hint : reply["result"]) {
    out.push_back(std::to_string(hint["position"]["line"].get<int>()) + " " +
                  hint["label"].get<std::string>());
  }
  return out;
}

// The teacher's hints one at a time: a code action while some are left, its
// command shows the next one.
TEST(ExerciseProtocol, HintsOneAtATime) {
  TempDir dir;
  std::string exercise = kExercise;
  exercise.insert(exercise.find("[[test]]"),
                  "[[napoveda]]\ntext = \"Sečtěte *všechno*.\"\n\n[[napoveda]]\ntext = \"Použijte "
                  "`left`.\"\n\n");
  dir.write("ukol.toml", exercise);
  const std::string uri = dir.write("reseni.trv", kEcho);
  Client client;
  client.initialize();
  open(client, uri, kEcho);
  const auto actions = [&] {
    Json params = document(uri);
    params["range"] = {{"start", {{"line", 0}, {"character", 0}}},
                       {"end", {{"line", 0}, {"character", 0}}}};
    std::vector<Json> out;
    const Json reply = client.request("textDocument/codeAction", params);
    for (const Json& action : reply["result"]) {
      if (action.contains("command") && action["command"]["command"] == "trevalo.napoveda")
        out.push_back(action);
    }
    return out;
  };
  for (const std::string expected :
       {"Nápověda 1 z 2:\nSečtěte *všechno*.", "Nápověda 2 z 2:\nPoužijte `left`."}) {
    const std::vector<Json> offered = actions();
    ASSERT_EQ(offered.size(), 1U);
    EXPECT_EQ(offered[0]["title"],
              "Ukázat nápovědu k úkolu (" + expected.substr(0, expected.find(':')) + ")");
    EXPECT_FALSE(offered[0].contains("diagnostics"));
    const Json reply = client.request("workspace/executeCommand", offered[0]["command"]);
    EXPECT_EQ(reply["result"], expected);
    EXPECT_EQ(client.notification("window/showMessage")["params"]["message"], expected);
  }
  EXPECT_TRUE(actions().empty());
}

// A cost note or a hint that names a section of the guide links it: as the
// diagnostic's link where the client shows one, else as the address on a
// line of its own.
TEST(ExerciseProtocol, NotesAndHintsLinkTheGuide) {
  TempDir dir;
  std::string exercise = kExercise;
  exercise.insert(exercise.find("[[test]]"),
                  "[[napoveda]]\ntext = \"Pořadí jader mění `sort` (oddíl 5 průvodce).\"\n\n");
  dir.write("ukol.toml", exercise);
  const std::string chain = "x: input 1\na: left x\nb: left a\nc: left b\n+ c x\n";
  const std::string uri = dir.write("posuny.trv", chain);
  const std::string address =
      "https://example.org/trevalo/jazyk.html#5-pořadí-jader-sort-left-right";
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links);
    Client client;
    client.initialize(
        Json{{"guide", "https://example.org/trevalo/jazyk.html"}},
        Json{{"textDocument", {{"publishDiagnostics", {{"codeDescriptionSupport", links}}}}}});
    open(client, uri, chain);
    (void)client.notification("textDocument/publishDiagnostics");
    client.notify("textDocument/didSave", document(uri));
    std::vector<Json> named;
    for (const Json& note : with_code(client, "cost")) {
      if (note["message"].get<std::string>().find("(viz oddíl 5 průvodce: ") != std::string::npos)
        named.push_back(note);
    }
    ASSERT_EQ(named.size(), 1U);
    const std::string message = named[0]["message"];
    if (links) {
      EXPECT_EQ(named[0]["codeDescription"]["href"], address);
      EXPECT_EQ(message.find("example.org"), std::string::npos) << message;
    } else {
      EXPECT_FALSE(named[0].contains("codeDescription"));
      EXPECT_TRUE(message.ends_with(")\nOddíl 5 průvodce: " + address)) << message;
    }
    (void)client.notification("window/showMessage");
    const Json reply =
        client.request("workspace/executeCommand",
                       {{"command", "trevalo.napoveda"}, {"arguments", Json::array({uri})}});
    EXPECT_EQ(reply["result"], "Nápověda 1 z 1:\nPořadí jader mění `sort` (oddíl 5 průvodce).");
    EXPECT_EQ(client.notification("window/showMessage")["params"]["message"],
              "Nápověda 1 z 1:\nPořadí jader mění `sort` (oddíl 5 průvodce).\nOddíl 5 průvodce: " +
                  address);
  }
}

// In an exercise an error asks what a mistyped name was meant as, as the
// exercise's check lists it elsewhere; outside one the quick fixes do.
TEST(ExerciseProtocol, ErrorsAskWhatWasMeant) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir.path() + "/ukol").c_str(), 0700), 0);
  dir.write("ukol/ukol.toml", kExercise);
  const std::string text = "x: inptu 1\n+ x\n";
  for (const std::string name : {"ukol/reseni.trv", "volny.trv"}) {
    SCOPED_TRACE(name);
    const std::string uri = dir.write(name, text);
    Client client;
    client.initialize(Json{{"cores", 2}});
    open(client, uri, text);
    std::vector<std::string> errors;
    const Json published = client.notification("textDocument/publishDiagnostics");
    for (const Json& d : published["params"]["diagnostics"]) {
      if (d["severity"] == 1) errors.push_back(d["message"]);
    }
    const std::string meant = name == "volny.trv" ? "" : " – nemysleli jste input?";
    EXPECT_EQ(errors,
              (std::vector<std::string>{"instrukce s názvem „inptu“ neexistuje" + meant,
                                        "instrukce + potřebuje 2 argumentů, ale dostala 1"}));
  }
}

TEST(ExerciseProtocol, CodeLensRunsThePublicTests) {
  TempDir dir;
  dir.write("ukol.toml", kExercise);
  dir.write("ukol.skryte.toml", kHidden);
  const std::string uri = dir.write("reseni.trv", kEcho);
  Client client;
  const Json capabilities = client.initialize()["result"]["capabilities"];
  EXPECT_EQ(capabilities["executeCommandProvider"]["commands"],
            Json::array({"trevalo.overitUkol", "trevalo.vytvoritVstup", "trevalo.napoveda"}));
  EXPECT_TRUE(capabilities.contains("codeLensProvider"));
  open(client, uri, kEcho);
  EXPECT_TRUE(with_code(client, "test-failed").empty());  // no check before it is asked for

  const Json lenses = client.request("textDocument/codeLens", document(uri))["result"];
  ASSERT_EQ(lenses.size(), 1U);
  EXPECT_EQ(lenses[0]["range"]["start"]["line"], 0);
  const Json& command = lenses[0]["command"];
  EXPECT_EQ(command["title"], "Ověřit úkol");

  const Json reply =
      client.request("workspace/executeCommand",
                     {{"command", command["command"]}, {"arguments", command["arguments"]}});
  const std::string summary =
      "Úkol „Součet“: Body: 2 z 3 b.; skryté testy: ? z 3 b.; cena: instrukcí: 1, přesunů: 0";
  EXPECT_EQ(reply["result"], summary);
  const std::vector<Json> failed = with_code(client, "test-failed");
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0]["message"],
            "✗ čtyři jádra  0/1 b.\n"
            "vstup: 3 1 4 1\n"
            "očekáváno: 9 9 9 9\n"
            "výsledek: 3 1 4 1\n"
            "rozdíl: jádro 0: očekáváno 9, výsledek 3\n"
            "vznik: hodnota jádra 0 vznikla ze vstupu 1 (jádro 0)");
  EXPECT_EQ(failed[0]["severity"], 1);
  EXPECT_EQ(failed[0]["source"], "úkol soucet-ctyr");
  EXPECT_EQ(failed[0]["range"]["start"]["line"], 0);
  const Json shown = client.notification("window/showMessage");
  EXPECT_EQ(shown["params"]["type"], 2);
  EXPECT_EQ(shown["params"]["message"], summary);
  // Nothing of the hidden file comes out, only its points.
  EXPECT_EQ(reply.dump().find("tajný"), std::string::npos);
  EXPECT_EQ(failed[0].dump().find("77 66"), std::string::npos);

  // The result of the last check stays until the next one, through keystrokes.
  change(client, uri, kEcho + "# poznámka\n", 2);
  EXPECT_EQ(with_code(client, "test-failed").size(), 1U);

  EXPECT_EQ(
      client.request("workspace/executeCommand",
                     {{"command", "jiný"}, {"arguments", Json::array({uri})}})["error"]["code"],
      -32602);
  EXPECT_EQ(client.request("workspace/executeCommand",
                           {{"command", "trevalo.overitUkol"}})["error"]["code"],
            -32602);
}

TEST(ExerciseProtocol, CheckOnSaveNeverOnAKeystroke) {
  TempDir dir;
  dir.write("ukol.toml", kExercise);
  ASSERT_EQ(::mkdir((dir.path() + "/podslozka").c_str(), 0700), 0);
  const std::string right =
      "x: input 1\na: left x\nb: left a\nc: left b\ns: + x a\nt: + s b\n+ t c\n";
  const std::string uri = dir.write("podslozka/program.trv", right);
  Client client;
  client.initialize();
  open(client, uri, right);
  (void)client.notification("textDocument/publishDiagnostics");
  change(client, uri, right + "\n", 2);
  EXPECT_TRUE(with_code(client, "test-failed").empty());

  client.notify("textDocument/didSave", document(uri));
  // Right on four cores, wrong on one: left turns one core's value into itself.
  const std::vector<Json> failed = with_code(client, "test-failed");
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_TRUE(
      failed[0]["message"].get<std::string>().starts_with("✗ jedno jádro  0/2 b.\nvstup: 5\n"))
      << failed[0]["message"];
  EXPECT_EQ(client.notification("window/showMessage")["params"]["type"], 2);

  // Fixed: after saving, no failure is left and the message is information.
  const std::string fixed = "x: input 1\n";
  dir.write("ukol.toml",
            "format = \"trevalo-ukol/1\"\nid = \"jedno\"\n[[test]]\nnazev = \"jedno jádro\"\nvstup "
            "= \"5\\n\"\n"
            "ocekavano = \"5\"\n");
  change(client, uri, fixed, 3);
  (void)client.notification("textDocument/publishDiagnostics");
  client.notify("textDocument/didSave", document(uri));
  EXPECT_TRUE(with_code(client, "test-failed").empty());
  const Json shown = client.notification("window/showMessage");
  EXPECT_EQ(shown["params"]["type"], 3);
  EXPECT_EQ(shown["params"]["message"],
            "Úkol „jedno“: Body: 1 z 1 b.; cena: instrukcí: 1, přesunů: 0");
}

// A test whose input has fewer rows than the program reads rejects the
// program: the failure stands on the line that the message names.
TEST(ExerciseProtocol, RejectionOnTheLineItNames) {
  TempDir dir;
  dir.write("ukol.toml", kExercise);
  const std::string text = "x: input 1\n# druhý řádek vstupu\ny: input 2\n+ x y\n";
  const std::string uri = dir.write("dva.trv", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  (void)client.notification("textDocument/publishDiagnostics");
  client.notify("textDocument/didSave", document(uri));
  const std::vector<Json> failed = with_code(client, "test-failed");
  // Both public tests have a single input row, so each of them rejects "input 2".
  ASSERT_EQ(failed.size(), 2U);
  for (const Json& d : failed) {
    EXPECT_EQ(d["range"]["start"]["line"], 2) << d;
    EXPECT_NE(d["message"].get<std::string>().find(
                  "výsledek: Chyba na řádku 3: vstup číslo 2 neexistuje, vstupů je 1"),
              std::string::npos)
        << d;
  }
}

// A wrong result belongs to the line that gives it, the program's last
// instruction; the cost check that fails only because a test did says
// nothing of its own.
TEST(ExerciseProtocol, AWrongResultStandsOnTheLastInstruction) {
  TempDir dir;
  std::string with_limit = kExercise;
  with_limit.insert(with_limit.find("\n[[test]]"), "max_instrukci = 10\n");
  dir.write("ukol.toml", with_limit);
  const std::string text = "# ozvěna\nx: input 1\ny: copy x\n# konec\n";
  const std::string uri = dir.write("ozvena.trv", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  (void)client.notification("textDocument/publishDiagnostics");
  client.notify("textDocument/didSave", document(uri));
  const std::vector<Json> failed = with_code(client, "test-failed");
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_TRUE(failed[0]["message"].get<std::string>().starts_with("✗ čtyři jádra")) << failed[0];
  EXPECT_EQ(failed[0]["range"]["start"]["line"], 2);
}

TEST(ExerciseProtocol, LiveValuesFromTheFirstPublicTest) {
  TempDir dir;
  dir.write("ukol.toml", kExercise);
  const std::string text = "x: input 1\ny: + x x\n";
  const std::string uri = dir.write("dvakrat.trv", text);
  Client client;
  client.initialize(Json{{"cores", 2}});
  open(client, uri, text);
  // The first test has four numbers, and all four appear although the configured core count is 2.
  // The second line doubles them: 3 1 4 1 becomes 6 2 8 2.
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0 ⇒ 3 1 4 1", "1 ⇒ 6 2 8 2"}));
  // An input file beside the program comes first.
  dir.write("dvakrat.in", "10 20\n");
  // The text stays the same; it is sent again as version 2 so that the hints are asked for after a
  // change that follows the new file.
  change(client, uri, text, 2);
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0 ⇒ 10 20", "1 ⇒ 20 40"}));
}

TEST(ExerciseProtocol, InputWithoutAnyInputIsAWarning) {
  TempDir dir;
  const std::string text = "x: input 1\ny: input 2\n+ x y\n";
  const std::string uri = dir.write("bez.trv", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const Json published = client.notification("textDocument/publishDiagnostics");
  std::vector<int> lines;
  for (const Json& d : published["params"]["diagnostics"]) {
    EXPECT_NE(d["severity"], 1) << d;
    if (d.value("code", "") != "no-input") continue;
    EXPECT_EQ(d["severity"], 2);
    EXPECT_NE(d["message"].get<std::string>().find(
                  "vstupní soubor nenalezen: vytvořte vedle programu „bez.in“"),
              std::string::npos)
        << d["message"];
    lines.push_back(d["range"]["start"]["line"]);
  }
  EXPECT_EQ(lines, (std::vector<int>{0, 1}));
  EXPECT_TRUE(client.request("textDocument/codeLens", document(uri))["result"].empty());
  // The quick fix that creates the input file is offered on the warning's
  // line, its label included; run, it writes one core's rows and the
  // warnings go.
  Json params = document(uri);
  params["range"] = {{"start", {{"line", 1}, {"character", 1}}},
                     {"end", {{"line", 1}, {"character", 1}}}};
  params["context"] = {{"diagnostics", Json::array()}};
  const Json actions = client.request("textDocument/codeAction", params)["result"];
  ASSERT_EQ(actions.size(), 1U) << actions;
  EXPECT_EQ(actions[0]["title"], "Vytvořit soubor se vstupem bez.in");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "no-input");
  {
    TempDir other;
    const std::string copy = other.write("bez.trv", text);
    open(client, copy, text);
    client.notification("textDocument/publishDiagnostics");
    client.request("workspace/executeCommand",
                   {{"command", "trevalo.vytvoritVstup"}, {"arguments", Json::array({copy})}});
    const Json after = client.notification("textDocument/publishDiagnostics");
    EXPECT_TRUE(after["params"]["diagnostics"].empty()) << after;
    std::ifstream created(other.path() + "/bez.in");
    std::stringstream rows;
    rows << created.rdbuf();
    EXPECT_EQ(rows.str(), "0\n0\n");
    client.notify("textDocument/didClose", document(copy));
    client.notification("textDocument/publishDiagnostics");
  }

  // With a core count the input is known (no rows): "input 1" is the error
  // the command line gives.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"trevalo", {{"cores", 3}}}}}});
  const Json with_cores = client.notification("textDocument/publishDiagnostics");
  ASSERT_FALSE(with_cores["params"]["diagnostics"].empty());
  EXPECT_EQ(with_cores["params"]["diagnostics"][0]["severity"], 1);
  EXPECT_EQ(with_cores["params"]["diagnostics"][0]["code"], "no-such-input");
}

TEST(ExerciseProtocol, FaultyOrUnusableExerciseFile) {
  TempDir dir;
  dir.write("ukol.toml", "format = \"trevalo-ukol/1\"\nid = \"x\"\n[[test]]\nbody = \"hodně\"\n");
  const std::string uri = dir.write("p.trv", kEcho);
  Client client;
  client.initialize();
  open(client, uri, kEcho);
  const Json published = client.notification("textDocument/publishDiagnostics");
  bool reported = false;
  for (const Json& d : published["params"]["diagnostics"]) {
    const std::string message = d["message"];
    if (!message.starts_with("úkol nejde načíst:")) continue;
    reported = true;
    EXPECT_EQ(d["severity"], 2);
    EXPECT_NE(message.find(dir.path() + "/ukol.toml:4:"), std::string::npos) << message;
  }
  EXPECT_TRUE(reported) << published;
  const Json reply =
      client.request("workspace/executeCommand",
                     {{"command", "trevalo.overitUkol"}, {"arguments", Json::array({uri})}});
  EXPECT_TRUE(reply["result"].get<std::string>().starts_with("úkol nejde načíst: ")) << reply;

  // A FIFO by that name is reported as the exercise that cannot be read (as
  // `trevalo-ukol over` reports it), and never blocks the server.
  TempDir fifo_dir;
  ASSERT_EQ(::mkfifo((fifo_dir.path() + "/ukol.toml").c_str(), 0600), 0);
  const std::string other = fifo_dir.write("q.trv", kEcho);
  open(client, other, kEcho);
  Json fifo = client.notification("textDocument/publishDiagnostics");
  while (fifo["params"]["uri"] != other)
    fifo = client.notification("textDocument/publishDiagnostics");
  bool fifo_reported = false;
  for (const Json& d : fifo["params"]["diagnostics"]) {
    const std::string message = d["message"];
    fifo_reported = fifo_reported ||
                    message.starts_with("úkol nejde načíst:\n" + fifo_dir.path() + "/ukol.toml: ");
  }
  EXPECT_TRUE(fifo_reported) << fifo;
  EXPECT_TRUE(client.request("shutdown", nullptr).contains("result"));
}

}  // namespace
}  // namespace lsp_test
