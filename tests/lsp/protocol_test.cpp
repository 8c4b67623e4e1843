// The real trevalo-lsp over pipes: the lifecycle, every feature, and bad
// input from the client. Positions in the programs below are chosen so that
// Czech letters and a character outside the BMP stand before the words
// checked, so every range goes through the UTF-16 conversion.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp_client.hpp"
#include "trevalo/analysis.hpp"
#include "trevalo/input.hpp"
#include "trevalo/teaching.hpp"

namespace lsp_test {
namespace {

// Lines and characters count from zero, characters in UTF-16 units, and the end is exclusive:
// range(1, 5, 1, 6) is the one character at column 5 of the second line.
Json range(int line1, int char1, int line2, int char2) {
  return Json{{"start", {{"line", line1}, {"character", char1}}},
              {"end", {{"line", line2}, {"character", char2}}}};
}

Json position(int line, int character) {
  return Json{{"line", line}, {"character", character}};
}

// The parameters shared by requests about a place in a document. Callers add further members to
// the result, such as newName or context.
Json at(const std::string& uri, int line, int character) {
  return Json{{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

// The text travels in the message, so the document need not exist on disk. The server's answer is
// a publishDiagnostics notification, which the caller takes or leaves in the client's queue.
void open(Client& client, const std::string& uri, const std::string& text, int version = 1) {
  client.notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "trevalo"}, {"version", version}, {"text", text}}}});
}

// The errors of a publishDiagnostics notification as "line:from-to message".
std::vector<std::string> errors_of(const Json& published) {
  std::vector<std::string> out;
  for (const Json& d : published["params"]["diagnostics"]) {
    // Severity 1 is an error in the protocol. Warnings (2) and information (3) are dropped, so a
    // test interested in those reads the diagnostics itself.
    if (d["severity"] != 1) continue;
    const Json& r = d["range"];
    // The end line is not printed. An error that spans lines, as in LoneCarriageReturns, shows the
    // start line with the end character of another line, and that test checks the full range
    // separately.
    out.push_back(std::to_string(r["start"]["line"].get<int>()) + ":" +
                  std::to_string(r["start"]["character"].get<int>()) + "-" +
                  std::to_string(r["end"]["character"].get<int>()) + " " +
                  d["message"].get<std::string>());
  }
  return out;
}

// The whole file at `path`.
std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Line 4 has Czech letters before its error word, line 5 a character outside
// the BMP (two UTF-16 units) as an invalid label.
const std::string kFaulty =
    "# 𝄞 noty\n"
    "čísla: input 1\n"
    "dvojnásobek: + čísla čísla\n"
    "žluť: copi dvojnásobek\n"
    "𝄞: + dvojnasobek 1\n";

// Walks through the states of a session in order: before initialize, running, after shutdown, and
// exit. The same hover request is refused with a different code before and after, so the order of
// the calls is what is tested.
TEST(Protocol, Lifecycle) {
  Client client;
  const Json early = client.request("textDocument/hover", at("file:///x.txt", 0, 0));
  // -32002 is the protocol's code for a server that is not initialized yet. The request must be
  // answered rather than dropped, or request() would wait out its deadline.
  EXPECT_EQ(early["error"]["code"], -32002);
  const Json init = client.initialize();
  const Json& capabilities = init["result"]["capabilities"];
  // 1 announces full-document sync. RangeEditsInOneChange still sends edits with ranges and
  // expects them to be applied.
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 1);
  for (const char* provider : {"hoverProvider", "definitionProvider", "referencesProvider",
                               "renameProvider", "documentSymbolProvider", "completionProvider",
                               "inlayHintProvider", "codeActionProvider"}) {
    EXPECT_TRUE(capabilities.contains(provider)) << provider;
  }
  // A second initialize is an invalid request, -32600, the same code that requests get after
  // shutdown.
  EXPECT_EQ(client.request("initialize", Json::object())["error"]["code"], -32600);
  EXPECT_TRUE(client.request("shutdown", nullptr)["result"].is_null());
  EXPECT_EQ(client.request("textDocument/hover", at("file:///x.txt", 0, 0))["error"]["code"],
            -32600);
  client.notify("exit", nullptr);
  // The exit status tells the two endings apart: 0 after a shutdown request, 1 without one, as the
  // next test checks.
  EXPECT_EQ(client.finish(), 0);
}

TEST(Protocol, ExitWithoutShutdownFails) {
  Client client;
  client.initialize();
  client.notify("exit", nullptr);
  EXPECT_EQ(client.finish(), 1);
}

TEST(Protocol, DiagnosticsOnOpenAndChange) {
  TempDir dir;
  dir.write("chyby.in", "1 2 3\n");
  const std::string uri = dir.write("chyby.txt", kFaulty);
  Client client;
  client.initialize();
  open(client, uri, kFaulty, 7);
  const Json published = client.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"]["uri"], uri);
  EXPECT_EQ(published["params"]["version"], 7);
  EXPECT_EQ(errors_of(published), (std::vector<std::string>{
                                      "3:6-10 instrukce s názvem „copi“ neexistuje",
                                      "4:0-2 „𝄞“ není platný název návěšti",
                                      "4:6-17 návěšť „dvojnasobek“ nebyla definována",
                                  }));

  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 8}}},
                 {"contentChanges", Json::array({{{"text", "čísla: input 2\n"}}})}});
  const Json changed = client.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(changed["params"]["version"], 8);
  EXPECT_EQ(errors_of(changed),
            (std::vector<std::string>{
                "0:13-14 vstup číslo 2 neexistuje, vstupů je 1 (čteno ze souboru „" + dir.path() +
                "/chyby.in“)"}));

  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 9}}},
                 {"contentChanges", Json::array({{{"text", "const 1\ncopy 1\n"}}})}});
  const Json fixed = client.notification("textDocument/publishDiagnostics");
  EXPECT_TRUE(errors_of(fixed).empty());
  // What a bare number names, as information.
  ASSERT_EQ(fixed["params"]["diagnostics"].size(), 1U);
  const Json& info = fixed["params"]["diagnostics"][0];
  EXPECT_EQ(info["severity"], 3);
  EXPECT_EQ(info["range"], range(1, 5, 1, 6));
  EXPECT_EQ(info["message"], "odkaz na výsledek instrukce 1 (řádek 1: const 1)");

  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_TRUE(
      client.notification("textDocument/publishDiagnostics")["params"]["diagnostics"].empty());
}

// The same messages as the command line, for every shipped example and a faulty program.
TEST(Protocol, ErrorsAreTheCommandLinesErrors) {
  TempDir dir;
  const std::vector<std::string> names = {"soucet",          "maximum",          "histogram",
                                          "odchylky",        "prefixovy_soucet", "razeni",
                                          "skalarni_soucin", "stabilni_razeni"};
  Client client;
  // One core, as the command line below is given for a program without an
  // input file (without any input the server only warns at "input N").
  client.initialize(Json{{"cores", 1}});
  std::vector<std::pair<std::string, std::string>> programs;
  for (const std::string& name : names) {
    // The program is sent as .txt and its input lies beside it under the same base name with .in,
    // which is how the server finds it.
    programs.emplace_back(name, source_file("examples/" + name + ".trv"));
    dir.write(name + ".in", source_file("examples/" + name + ".in"));
  }
  programs.emplace_back("chyby", kFaulty);
  dir.write("chyby.in", "1 2 3\n");
  // No input file is written for this program, so it takes the other branch below: "-n 1" for the
  // command line, and the server's note about the missing file.
  programs.emplace_back("bez_vstupu", "a: const 1\nb: input 1\n1: copy a\n+ a c\n: id\n");
  for (const auto& [name, text] : programs) {
    SCOPED_TRACE(name);
    const std::string uri = dir.write(name + ".txt", text);
    open(client, uri, text);
    std::vector<std::string> from_server;
    const Json published = client.notification("textDocument/publishDiagnostics");
    // The server also says which input file it looked for.
    const std::string note = " (soubor se vstupem „" + dir.path() + "/" + name + ".in“ neexistuje)";
    for (const Json& d : published["params"]["diagnostics"]) {
      if (d["severity"] == 1) {
        std::string message = d["message"];
        // The command line does not look for a file by itself and so has no such note. It is cut
        // off before the two lists are compared.
        if (message.ends_with(note)) message.resize(message.size() - note.size());
        from_server.push_back("Chyba na řádku " +
                              std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ": " +
                              message);
      }
    }
    const std::string input = dir.path() + "/" + name + ".in";
    // The command changes into the directory first, so the program is named by its bare file name
    // and "errors" lands there. NO_COLOR keeps escape sequences out of the text compared below.
    const std::string command =
        "cd '" + dir.path() + "' && NO_COLOR=1 '" TREVALO_BINARY "' '" + name + ".txt' " +
        (std::ifstream(input) ? "'" + input + "'" : std::string("-n 1")) + " >/dev/null 2>errors";
    // Only -1, a failure to start the shell, stops the test. A nonzero status is normal here,
    // since some of the programs are faulty on purpose.
    ASSERT_NE(std::system(command.c_str()), -1);
    std::ifstream errors(dir.path() + "/errors");
    std::vector<std::string> from_cli;
    for (std::string line; std::getline(errors, line);) from_cli.push_back(line);
    // The vectors compare order as well as text, so the server must report errors in the order of
    // the command line. For a program without errors both must be empty.
    EXPECT_EQ(from_server, from_cli);
  }
}

TEST(Protocol, HoverDefinitionReferences) {
  TempDir dir;
  dir.write("chyby.in", "1 2 3\n");
  const std::string uri = dir.write("chyby.txt", kFaulty);
  Client client;
  client.initialize();
  open(client, uri, kFaulty);
  client.notification("textDocument/publishDiagnostics");

  // The instruction name "+" on line 3 (after "dvojnásobek: ", 13 units).
  const Json on_name = client.request("textDocument/hover", at(uri, 2, 13))["result"];
  const trevalo::InstructionHelp* help = trevalo::instruction_help("+");
  ASSERT_NE(help, nullptr);
  const std::string text = on_name["contents"]["value"];
  EXPECT_NE(text.find(std::string(help->syntax)), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(help->summary)), std::string::npos) << text;
  EXPECT_EQ(on_name["range"], range(2, 13, 2, 14));

  // The reference "čísla" (units 15 to 20) names line 2.
  const Json on_reference = client.request("textDocument/hover", at(uri, 2, 17))["result"];
  const std::string reference_text = on_reference["contents"]["value"];
  EXPECT_NE(reference_text.find("Výsledek instrukce 1 na řádku 2"), std::string::npos)
      << reference_text;
  EXPECT_NE(reference_text.find("čísla: input 1"), std::string::npos) << reference_text;
  EXPECT_TRUE(client.request("textDocument/hover", at(uri, 0, 3))["result"].is_null());

  const Json definition = client.request("textDocument/definition", at(uri, 2, 20))["result"];
  EXPECT_EQ(definition["uri"], uri);
  EXPECT_EQ(definition["range"], range(1, 0, 1, 5));

  Json params = at(uri, 1, 2);
  params["context"] = {{"includeDeclaration", true}};
  const Json references = client.request("textDocument/references", params)["result"];
  std::vector<Json> ranges;
  for (const Json& location : references) ranges.push_back(location["range"]);
  EXPECT_EQ(ranges,
            (std::vector<Json>{range(1, 0, 1, 5), range(2, 15, 2, 20), range(2, 21, 2, 26)}));

  const Json symbols =
      client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
  std::vector<std::string> names;
  for (const Json& symbol : symbols) names.push_back(symbol["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"čísla", "dvojnásobek", "žluť"}));
  EXPECT_EQ(symbols[2], (Json{{"name", "žluť"},
                              {"detail", "instrukce 3: copi dvojnásobek"},
                              {"kind", 13},
                              {"range", range(3, 0, 3, 22)},
                              {"selectionRange", range(3, 0, 3, 4)}}));
}

// The outline of a program with more labels than it shows ends with an
// entry that says how many are left out.
TEST(Protocol, OutlineOfManyLabels) {
  std::string text;
  for (int i = 0; i < 10'005; ++i) text += "n" + std::to_string(i) + ": const 1\n";
  const std::string uri = "file:///tmp/navesti.txt";
  Client client;
  client.initialize();
  open(client, uri, text);
  const Json symbols =
      client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  ASSERT_EQ(symbols["result"].size(), 10'001U);
  EXPECT_EQ(symbols["result"][9'999]["name"], "n9999");
  EXPECT_EQ(symbols["result"][10'000]["name"], "…");
  EXPECT_EQ(symbols["result"][10'000]["detail"],
            "a dalších 5 návěští (přehled ukazuje prvních 10000)");
}

// The references of a label and of a bare number naming the same result agree.
TEST(Protocol, ReferencesOfALabelIncludeItsNumbers) {
  TempDir dir;
  const std::string text = "x: const 1\n+ x 1\ncopy x\n";
  const std::string uri = dir.write("r.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  for (const auto& [line, character] : {std::pair{0, 0}, std::pair{1, 4}}) {
    Json params = at(uri, line, character);
    params["context"] = {{"includeDeclaration", false}};
    std::set<std::string> ranges;
    const Json reply = client.request("textDocument/references", params);
    for (const Json& location : reply["result"]) ranges.insert(location["range"].dump());
    EXPECT_EQ(ranges, (std::set<std::string>{range(1, 2, 1, 3).dump(), range(1, 4, 1, 5).dump(),
                                             range(2, 5, 2, 6).dump()}))
        << params << reply;
  }
}

// An empty new file is not yet an error; a file with only a comment is.
TEST(Protocol, EmptyNewFile) {
  TempDir dir;
  Client client;
  client.initialize();
  const struct {
    std::string text;
    int severity;
  } cases[] = {{"", 3}, {"\n  \n", 3}, {"# jen komentář\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same URI is opened again with each text, without closing it between. Each open must
    // replace the text before and publish anew. The file itself is never created.
    open(client, dir.uri("prazdny.txt"), c.text);
    const Json published = client.notification("textDocument/publishDiagnostics");
    ASSERT_EQ(published["params"]["diagnostics"].size(), 1U);
    EXPECT_EQ(published["params"]["diagnostics"][0]["message"], "program je prázdný");
    EXPECT_EQ(published["params"]["diagnostics"][0]["severity"], c.severity);
  }
}

// The label "čísla" is defined twice and used after each definition. A rename must treat the name
// as one, because changing only one definition would alter which result the other uses name.
TEST(Protocol, Rename) {
  TempDir dir;
  const std::string text =
      "čísla: const 1\ndvakrát: + čísla čísla\nčísla: copy dvakrát\ncopy čísla\n";
  const std::string uri = dir.write("r.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  // Unit 12 lies inside the first use: "dvakrát: + " is 11 units, so the word is 11-16.
  const Json prepared = client.request("textDocument/prepareRename", at(uri, 1, 12))["result"];
  EXPECT_EQ(prepared["range"], range(1, 11, 1, 16));
  EXPECT_EQ(prepared["placeholder"], "čísla");

  Json params = at(uri, 1, 12);
  params["newName"] = "hodnota";
  const Json edit = client.request("textDocument/rename", params)["result"];
  std::set<std::string> edited;
  for (const Json& change : edit["changes"][uri]) {
    EXPECT_EQ(change["newText"], "hodnota");
    edited.insert(change["range"].dump());
  }
  // Two definitions and three uses. Missing one would leave a use without its definition, or bound
  // to the wrong one.
  EXPECT_EQ(edited, (std::set<std::string>{range(0, 0, 0, 5).dump(), range(1, 11, 1, 16).dump(),
                                           range(1, 17, 1, 22).dump(), range(2, 0, 2, 5).dump(),
                                           range(3, 5, 3, 10).dump()}));

  // Names that would break the program: a number, a name with a space, a label already in use, a
  // name with a colon, and an empty name. Each is refused with -32803, request failed, and no
  // edit.
  for (const char* refused : {"12", "a b", "dvakrát", "x:y", ""}) {
    SCOPED_TRACE(refused);
    params["newName"] = refused;
    EXPECT_EQ(client.request("textDocument/rename", params)["error"]["code"], -32803);
  }
  // Unit 9 is the "+". An instruction name cannot be renamed, so the client is told null.
  EXPECT_TRUE(client.request("textDocument/prepareRename", at(uri, 1, 9))["result"].is_null());
}

// Collects into a set, so order and duplicates are lost. A size compared with a count therefore
// counts distinct labels.
std::set<std::string> labels_of(const Json& items) {
  std::set<std::string> out;
  for (const Json& item : items) out.insert(item["label"]);
  return out;
}

// Walks the cursor through the kinds of place a word can stand: an instruction name, a label
// operand and an input number. The offers come from the instruction table, the labels above the
// line, and the rows of the input file.
TEST(Protocol, Completion) {
  TempDir dir;
  dir.write("c.in", "1 2\n3 4\n");
  const std::string text = "a: const 1\nb: input 1\n+ a \nc: input \nnová: sort b\n";
  const std::string uri = dir.write("c.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);

  const std::set<std::string> names =
      labels_of(client.request("textDocument/completion", at(uri, 2, 0))["result"]);
  // The size and the loop together require exactly the names of the table, none missing and none
  // extra. A new instruction is covered without a change here.
  EXPECT_EQ(names.size(), trevalo::kInstructionSpecs.size());
  for (const auto& spec : trevalo::kInstructionSpecs)
    EXPECT_TRUE(names.contains(std::string(spec.name))) << spec.name;
  EXPECT_EQ(labels_of(client.request("textDocument/completion", at(uri, 2, 4))["result"]),
            (std::set<std::string>{"a", "b"}));
  // "input" takes the number of an input row, and c.in has two rows, so 1 and 2 are offered rather
  // than labels.
  EXPECT_EQ(labels_of(client.request("textDocument/completion", at(uri, 3, 9))["result"]),
            (std::set<std::string>{"1", "2"}));
  // Labels entered after the line, or naming it, are not offered.
  EXPECT_EQ(labels_of(client.request("textDocument/completion", at(uri, 4, 11))["result"]),
            (std::set<std::string>{"a", "b", "c"}));
}

// Completion offers only what fits where the cursor is, and replaces the word typed.
TEST(Protocol, CompletionWhereItFits) {
  TempDir dir;
  const std::string text = "a: const 1\n# a b \n+ a a \ny: <\nid \n+ a a # \n";
  const std::string uri = dir.write("c.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const auto items = [&](int line, int character) {
    return client.request("textDocument/completion", at(uri, line, character))["result"];
  };
  // The pairs to compare are (2, 6) and (2, 5): behind the space after "+ a a" both operands are
  // complete and nothing is offered, while right behind the last "a" that word is still being
  // typed.
  EXPECT_EQ(items(1, 6), Json::array());  // in a comment
  EXPECT_EQ(items(2, 6), Json::array());  // after the last operand
  EXPECT_EQ(items(4, 3), Json::array());  // an instruction without operands
  EXPECT_EQ(items(5, 8), Json::array());  // a comment after an instruction
  EXPECT_EQ(labels_of(items(2, 5)), (std::set<std::string>{"a"}));  // the last operand typed

  const Json operators = items(3, 4);
  bool found = false;
  for (const Json& item : operators) {
    // The cursor stands behind "<", and the edit must cover it. Inserting at the cursor instead
    // would turn "<" and a chosen "<=" into "<<=".
    EXPECT_EQ(item["textEdit"]["range"], range(3, 3, 3, 4)) << item;
    EXPECT_EQ(item["textEdit"]["newText"], item["label"]);
    EXPECT_EQ(item["documentation"]["kind"], "markdown");
    if (item["label"] != "<=") continue;
    found = true;
    EXPECT_NE(item["documentation"]["value"].get<std::string>().find("```trevalo\n<= X Y\n```"),
              std::string::npos)
        << item;
  }
  // The loop checks only what is offered and would pass on an empty list. This makes sure that it
  // saw "<=".
  EXPECT_TRUE(found);
}

// Gives the hints of a document as "line:character label". The range of 1000 lines covers the
// whole of these programs. Being a request, it also reads past notifications, which the client
// keeps for later. A null or empty result gives an empty list.
std::vector<std::string> hints(Client& client, const std::string& uri) {
  const Json reply = client.request("textDocument/inlayHint", {{"textDocument", {{"uri", uri}}},
                                                               {"range", range(0, 0, 1000, 0)}});
  std::vector<std::string> out;
  for (const Json& hint : reply["result"]) {
    out.push_back(std::to_string(hint["position"]["line"].get<int>()) + ":" +
                  std::to_string(hint["position"]["character"].get<int>()) + " " +
                  hint["label"].get<std::string>());
  }
  return out;
}

// Code points of UTF-8 text: UTF-16 units for text inside the BMP.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx, and the other bytes are counted. "čx" is C4 8D 78,
  // so it counts 2. A character outside the BMP would count 1 here but two units in the protocol.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1U : 0U;
  return count;
}

TEST(Protocol, LiveValuesFromTheInputBeside) {
  TempDir dir;
  dir.write("soucet.in", source_file("examples/soucet.in"));
  const std::string text = source_file("examples/soucet.trv");
  const std::string uri = dir.write("soucet.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  // One hint at the end of each instruction line, whatever the comments above.
  const char* values[] = {"3 1 4 1", "1 3 1 4", "4 1 3 1", "1 4 1 3",
                          "4 4 5 5", "8 5 8 6", "9 9 9 9"};
  std::vector<std::string> expected;
  std::istringstream lines(text);
  // Counts every line of the text, comments and blanks included, because hints carry document
  // lines. The index into values moves only with the instruction lines.
  int number = 0;
  for (std::string line; std::getline(lines, line); ++number) {
    if (line.empty() || line.starts_with('#')) continue;
    // Stops before reading past the table if the example gains an instruction.
    ASSERT_LT(expected.size(), std::size(values));
    expected.push_back(std::to_string(number) + ":" + std::to_string(code_points(line)) + " ⇒ " +
                       values[expected.size()]);
  }
  EXPECT_EQ(hints(client, uri), expected);
}

TEST(Protocol, LiveValuesFromTheSettings) {
  TempDir dir;
  // Without an input file, the core count from the settings decides how many values each row has.
  // "sort 4" refers to the fourth instruction, "- k i", whose row is 3 2 1 0.
  const std::string text = "i: id\n+ i i\nk: const 3\n- k i\nsort 4\nleft i\n";
  const std::string uri = dir.write("bez.txt", text);
  Client client;
  client.initialize(Json{{"cores", 4}});
  open(client, uri, text);
  EXPECT_EQ(
      hints(client, uri),
      (std::vector<std::string>{"0:5 ⇒ 0 1 2 3", "1:5 ⇒ 0 2 4 6", "2:10 ⇒ 3 3 3 3", "3:5 ⇒ 3 2 1 0",
                                "4:6 ⇒ 3 2 1 0   pořadí jader: 3 2 1 0", "5:6 ⇒ 1 2 3 0"}));
  // The new setting applies to the open document without a change to its text.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"trevalo", {{"cores", 10}}}}}});
  const std::vector<std::string> ten = hints(client, uri);
  ASSERT_EQ(ten.size(), 6U);
  // Ten cores give ten values, of which the hint shows eight and then an ellipsis.
  EXPECT_EQ(ten[0], "0:5 ⇒ 0 1 2 3 4 5 6 7 …");
}

// The input beside the program is kept between keystrokes only while its
// bytes stay the same: an edit on disk, even one that keeps its size, shows
// at the next change of the program.
TEST(Protocol, LiveValuesFollowTheInputOnDisk) {
  TempDir dir;
  dir.write("zmena.in", "1 2 3\n");
  const std::string text = "x: input 1\n+ x x\n";
  const std::string uri = dir.write("zmena.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  // The notification for the open is taken here, so each call of change() below receives the one
  // that belongs to its own edit.
  client.notification("textDocument/publishDiagnostics");
  const auto change = [&](int version, const std::string& program) {
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", version}}},
                   {"contentChanges", Json::array({{{"text", program}}})}});
    return client.notification("textDocument/publishDiagnostics");
  };
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 1 2 3", "1:5 ⇒ 2 4 6"}));
  // The program changes and the input does not, so the values must stay as they were.
  change(2, text + "\n");
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 1 2 3", "1:5 ⇒ 2 4 6"}));
  dir.write("zmena.in", "4 5 6\n");
  change(3, text);
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 4 5 6", "1:5 ⇒ 8 10 12"}));
  // The byte FF cannot occur in UTF-8. The whole input is refused, the message names the file, and
  // the hints disappear instead of showing the values read before.
  dir.write("zmena.in", "4 \xFF 6\n");
  EXPECT_EQ(change(4, text)["params"]["diagnostics"][0]["message"],
            "soubor se vstupem „" + dir.path() + "/zmena.in“: soubor není v kódování UTF-8");
  EXPECT_TRUE(hints(client, uri).empty());
  // A good file after a bad one must clear both the message and the refusal, so the failure may
  // not be remembered past the next change.
  dir.write("zmena.in", "7 8 9\n");
  EXPECT_TRUE(change(5, text)["params"]["diagnostics"].empty());
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 7 8 9", "1:5 ⇒ 14 16 18"}));
}

// While a line is being typed, the lines above it keep their values, and
// the faulty line says that the values stop there.
TEST(Protocol, LiveValuesAboveTheFirstError) {
  TempDir dir;
  dir.write("rozepsany.in", "1 2 3\n");
  // "z: +" lacks its operands. "copy y" below it is correct, yet it gets no hint, because the
  // values stop at the first faulty line.
  const std::string text = "x: input 1\ny: + x x\nz: +\ncopy y\n";
  const std::string uri = dir.write("rozepsany.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  EXPECT_EQ(hints(client, uri),
            (std::vector<std::string>{"0:10 ⇒ 1 2 3", "1:8 ⇒ 2 4 6",
                                      "2:4 " + trevalo::teaching::values_stop_here()}));
  // An error on the first line leaves no values, only the note.
  const std::string top = "z: +\nx: input 1\n";
  dir.write("nahore.in", "1 2 3\n");
  open(client, dir.write("nahore.txt", top), top);
  EXPECT_EQ(hints(client, dir.uri("nahore.txt")),
            (std::vector<std::string>{"0:4 " + trevalo::teaching::values_stop_here()}));
}

// Hover shows the values that the hints show, for clients that draw no hints.
TEST(Protocol, HoverShowsValues) {
  TempDir dir;
  dir.write("h.in", "3 1 2\n");
  const std::string text = "x: input 1\nsort x\n+  x   2\nfoo\n";
  const std::string uri = dir.write("h.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const auto hover_at = [&](int line, int character) {
    const Json reply = client.request("textDocument/hover", at(uri, line, character))["result"];
    return reply.is_null() ? std::string("null") : reply["contents"]["value"].get<std::string>();
  };
  const std::string first = "⇒ 3 1 2";
  const std::string sorted = "⇒ 3 1 2   pořadí jader: 1 2 0";
  EXPECT_TRUE(hover_at(0, 0).ends_with(first)) << hover_at(0, 0);   // the label
  EXPECT_TRUE(hover_at(1, 6).ends_with(first)) << hover_at(1, 6);   // a reference
  EXPECT_TRUE(hover_at(1, 1).ends_with(sorted)) << hover_at(1, 1);  // the name: help, values
  EXPECT_TRUE(hover_at(2, 7).ends_with(sorted)) << hover_at(2, 7);  // a bare number
  EXPECT_EQ(hover_at(2, 5), "⇒ 6 2 4");                             // elsewhere on the line
  // The faulty line has no values, and says that those below it stop there.
  EXPECT_EQ(hover_at(3, 1), trevalo::teaching::values_stop_here());
}

// Initializes with the client's capabilities.
void initialize_with(Client& client, Json capabilities) {
  client.request(
      "initialize",
      {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", std::move(capabilities)}});
  client.notify("initialized", Json::object());
}

// A client that watches files for the server: it is asked to watch the
// input files, and after it reports a change the diagnostics and hints follow.
TEST(Protocol, InputFileWatchedByTheClient) {
  TempDir dir;
  dir.write("sledovany.in", "1 2 3\n");
  const std::string text = "x: input 1\n+ x x\n";
  const std::string uri = dir.write("sledovany.txt", text);
  Client client;
  initialize_with(client, {{"workspace",
                            {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}},
                             {"inlayHint", {{"refreshSupport", true}}}}}});
  const Json registration = client.notification("client/registerCapability");
  EXPECT_EQ(registration["params"]["registrations"][0]["method"],
            "workspace/didChangeWatchedFiles");
  EXPECT_EQ(
      registration["params"]["registrations"][0]["registerOptions"]["watchers"][0]["globPattern"],
      "**/*.in");
  client.send({{"jsonrpc", "2.0"}, {"id", registration["id"]}, {"result", nullptr}});
  open(client, uri, text);
  client.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 1 2 3", "1:5 ⇒ 2 4 6"}));

  dir.write("sledovany.in", "1 2 3\n4 5\n");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", dir.uri("sledovany.in")}, {"type", 2}}})}});
  const Json published = client.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1U);
  EXPECT_EQ(client.notification("workspace/inlayHint/refresh")["method"],
            "workspace/inlayHint/refresh");
  dir.write("sledovany.in", "7 8 9\n");
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", Json::array({{{"uri", dir.uri("sledovany.in")}, {"type", 2}}})}});
  EXPECT_TRUE(
      client.notification("textDocument/publishDiagnostics")["params"]["diagnostics"].empty());
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 7 8 9", "1:5 ⇒ 14 16 18"}));

  // A new core count redraws the hints too.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"trevalo", {{"cores", 2}}}}}});
  client.notification("workspace/inlayHint/refresh");
}

// Without watching, a changed input is noticed by its stamp while the client
// says nothing: diagnostics and a request to draw the hints again follow.
TEST(Protocol, InputFileNoticedWithoutARequest) {
  TempDir dir;
  const std::string text = "x: input 1\nx: input 2\n";
  const std::string uri = dir.write("tiche.txt", text);
  dir.write("tiche.in", "1 2 3\n");
  Client client;
  initialize_with(client, {{"workspace", {{"inlayHint", {{"refreshSupport", true}}}}}});
  open(client, uri, text);
  ASSERT_EQ(errors_of(client.notification("textDocument/publishDiagnostics")).size(), 1U);
  dir.write("tiche.in", "1 2 3\n4 5 6\n");
  EXPECT_TRUE(errors_of(client.notification("textDocument/publishDiagnostics")).empty());
  client.notification("workspace/inlayHint/refresh");
}

// Without watching, each request notices a changed input by its stamp.
TEST(Protocol, InputFileFollowedByItsStamp) {
  TempDir dir;
  const std::string text = "x: input 1\n+ x x\n";
  const std::string uri = dir.write("bez_sledovani.txt", text);
  Client client;
  initialize_with(client, {{"workspace", {{"inlayHint", {{"refreshSupport", true}}}}}});
  open(client, uri, text);
  ASSERT_EQ(client.notification("textDocument/publishDiagnostics")["params"]["diagnostics"].size(),
            1U);
  EXPECT_TRUE(hints(client, uri).empty());

  dir.write("bez_sledovani.in", "1 2 3\n");
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"0:10 ⇒ 1 2 3", "1:5 ⇒ 2 4 6"}));
  EXPECT_TRUE(
      client.notification("textDocument/publishDiagnostics")["params"]["diagnostics"].empty());
  client.notification("workspace/inlayHint/refresh");
  dir.write("bez_sledovani.in", "10 20 30 40\n");
  EXPECT_EQ(hints(client, uri),
            (std::vector<std::string>{"0:10 ⇒ 10 20 30 40", "1:5 ⇒ 20 40 60 80"}));
  // Unchanged: nothing more is sent.
  client.notification("textDocument/publishDiagnostics");
  client.notification("workspace/inlayHint/refresh");
  hints(client, uri);
  EXPECT_TRUE(client.quiet(std::chrono::milliseconds(200)));
}

// A missing input file is named in the message and offered as a quick fix;
// a faulty one is named, where the program reads the input.
TEST(Protocol, MissingOrFaultyInputFile) {
  TempDir dir;
  const std::string text = "# součet\nx: input 1\ny: input 2\n+ x y\n";
  const std::string uri = dir.write("kopie.txt", text);
  Client client;
  client.initialize(Json{{"cores", 3}});
  open(client, uri, text);
  const std::string missing = " (soubor se vstupem „" + dir.path() + "/kopie.in“ neexistuje)";
  EXPECT_EQ(errors_of(client.notification("textDocument/publishDiagnostics")),
            (std::vector<std::string>{"1:9-10 vstup číslo 1 neexistuje, vstupů je 0" + missing,
                                      "2:9-10 vstup číslo 2 neexistuje, vstupů je 0" + missing}));
  // The fix is offered anywhere on the line of "input N", and the server
  // writes the file itself: rows of zeros, one per core, as many as are read.
  const Json actions = client.request("textDocument/codeAction",
                                      {{"textDocument", {{"uri", uri}}},
                                       {"range", range(2, 0, 2, 0)},
                                       {"context", {{"diagnostics", Json::array()}}}})["result"];
  ASSERT_EQ(actions.size(), 1U) << actions;
  EXPECT_EQ(actions[0]["title"], "Vytvořit soubor se vstupem kopie.in");
  EXPECT_FALSE(actions[0].contains("edit")) << actions[0];
  EXPECT_EQ(actions[0]["command"], (Json{{"title", "Vytvořit soubor se vstupem kopie.in"},
                                         {"command", "trevalo.vytvoritVstup"},
                                         {"arguments", Json::array({uri})}}));
  const Json created = client.request("workspace/executeCommand", actions[0]["command"]);
  EXPECT_FALSE(created.contains("error")) << created;
  EXPECT_EQ(read_text(dir.path() + "/kopie.in"), "0 0 0\n0 0 0\n");
  EXPECT_TRUE(errors_of(client.notification("textDocument/publishDiagnostics")).empty());
  // Run again (a second click, a stale menu), it writes nothing more.
  EXPECT_FALSE(client.request("workspace/executeCommand", actions[0]["command"]).contains("error"));
  EXPECT_EQ(read_text(dir.path() + "/kopie.in"), "0 0 0\n0 0 0\n");

  dir.write("kopie.in", "1 2 3\n4 5\n");
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(errors_of(client.notification("textDocument/publishDiagnostics")),
            (std::vector<std::string>{
                "1:3-10 soubor se vstupem „" + dir.path() + "/kopie.in“: " +
                trevalo::parse_input("1 2 3\n4 5\n", std::nullopt).error().message()}));
  dir.write("kopie.in", "1 2 3\n");
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(
      errors_of(client.notification("textDocument/publishDiagnostics")),
      (std::vector<std::string>{"2:9-10 vstup číslo 2 neexistuje, vstupů je 1 (čteno ze souboru „" +
                                dir.path() + "/kopie.in“)"}));
}

TEST(Protocol, LiveValuesSkipALargeRun) {
  TempDir dir;
  std::string row;
  // 400000 numbers in a single row mean as many cores, so every instruction costs that much work.
  for (int i = 0; i < 400'000; ++i) row += "7 ";
  dir.write("velky.in", row + "\n");
  std::string text = "x: input 1\n";
  for (int i = 0; i < 80; ++i) text += "x: + x x\n";
  const std::string uri = dir.write("velky.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const std::vector<std::string> shown = hints(client, uri);
  // One hint stands for all 81 lines, at the end of the first instruction. The work it names,
  // 32800000, is 82 times the 400000 values of a row, one more than the number of instructions.
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_TRUE(shown[0].starts_with("0:10 hodnoty vynechány: práce 32800000 je nad mez"))
      << shown[0];
}

TEST(Protocol, QuickFixForANearMiss) {
  TempDir dir;
  dir.write("chyby.in", "1 2 3\n");
  const std::string uri = dir.write("chyby.txt", kFaulty);
  Client client;
  client.initialize();
  open(client, uri, kFaulty);
  // The cursor is inside "copi", units 6 to 10, and the edit must replace the whole word, not only
  // the part behind the cursor.
  const Json actions = client.request("textDocument/codeAction",
                                      {{"textDocument", {{"uri", uri}}},
                                       {"range", range(3, 7, 3, 7)},
                                       {"context", {{"diagnostics", Json::array()}}}})["result"];
  ASSERT_EQ(actions.size(), 1U);
  EXPECT_EQ(actions[0]["title"], "Nahradit „copi“ za „copy“");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri],
            Json::array({{{"range", range(3, 6, 3, 10)}, {"newText", "copy"}}}));
  // The selection covers two errors, the invalid label and the unknown reference. Only the
  // reference is close to a name in the program, differing in one accent, so one fix is offered.
  // The selection ends at 17, before the bare number at 18.
  const Json label_fix = client.request("textDocument/codeAction",
                                        {{"textDocument", {{"uri", uri}}},
                                         {"range", range(4, 0, 4, 17)},
                                         {"context", {{"diagnostics", Json::array()}}}})["result"];
  ASSERT_EQ(label_fix.size(), 1U);
  EXPECT_EQ(label_fix[0]["title"], "Nahradit „dvojnasobek“ za „dvojnásobek“");
}

// The list of diagnostics in the context is left empty, so the server must find the fixes from the
// range alone.
Json actions_at(Client& client, const std::string& uri, const Json& where) {
  return client.request("textDocument/codeAction",
                        {{"textDocument", {{"uri", uri}}},
                         {"range", where},
                         {"context", {{"diagnostics", Json::array()}}}})["result"];
}

// A number meant as a value becomes a constant of its own, above the labels
// of its line; the numbers that name the results below it follow the shift.
TEST(Protocol, QuickFixMakesAConstant) {
  TempDir dir;
  // The label "y:" stands on a line of its own and belongs to the "+" below it. The instructions
  // are thus 1 const, 2 "+", 3 copy and 4 "-".
  const std::string text = "x: const 4\ny:\n+ x 5\ncopy 2\n- x -1\n";
  const std::string uri = dir.write("k.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const struct {
    Json where;
    std::string title;
    Json edits;
  } cases[] = {
      {range(2, 4, 2, 5), "Vytvořit konstantu 5",  // names no result
       Json::array({{{"range", range(1, 0, 1, 0)}, {"newText", "k5: const 5\n"}},
                    {{"range", range(2, 4, 2, 5)}, {"newText", "k5"}},
                    {{"range", range(3, 5, 3, 6)}, {"newText", "3"}}})},
      {range(3, 5, 3, 5), "Vytvořit konstantu 2",  // names a result (the "+")
       Json::array({{{"range", range(3, 0, 3, 0)}, {"newText", "k2: const 2\n"}},
                    {{"range", range(3, 5, 3, 6)}, {"newText", "k2"}}})},
      {range(4, 4, 4, 6), "Vytvořit konstantu -1",  // no label either
       Json::array({{{"range", range(4, 0, 4, 0)}, {"newText", "k_minus1: const -1\n"}},
                    {{"range", range(4, 4, 4, 6)}, {"newText", "k_minus1"}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The fixes are only requested, never applied, so all the cases work on the same text.
    const Json actions = actions_at(client, uri, c.where);
    ASSERT_EQ(actions.size(), 1U) << actions;
    EXPECT_EQ(actions[0]["title"], c.title);
    EXPECT_EQ(actions[0]["edit"]["changes"][uri], c.edits);
  }
}

TEST(Protocol, LabelUsedAboveItsDefinition) {
  TempDir dir;
  const std::string text = "const 1\n+ w w\nw: const 2\n";
  const std::string uri = dir.write("w.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  std::vector<std::string> notes;
  const Json published = client.notification("textDocument/publishDiagnostics");
  for (const Json& d : published["params"]["diagnostics"]) {
    if (d["severity"] == 3)
      notes.push_back(d["range"].dump() + " " + d["message"].get<std::string>());
  }
  const std::string note = " návěští „w“ je definováno až na řádku 3";
  EXPECT_EQ(notes, (std::vector<std::string>{range(1, 2, 1, 3).dump() + note}));
}

// Bad input never ends the server: each gets the protocol's answer or is
// ignored, and a request sent afterwards is still answered.
TEST(Protocol, BadInput) {
  Client client;
  client.initialize();
  const auto still_answers = [&](const char* after) {
    SCOPED_TRACE(after);
    // The result of shutdown is null, so the test asks whether the member is present, not what it
    // holds. Since this ends the session's normal work, it can only be the last step.
    EXPECT_TRUE(client.request("shutdown", nullptr).contains("result"));
  };
  // The frame is right, with 9 bytes announced and sent, but the JSON breaks off. No id can be
  // taken from it, so the parse error, -32700, comes with a null id. read() is used because there
  // is no id to wait for.
  client.send_bytes("Content-Length: 9\r\n\r\n{\"id\": 1,");
  const Json malformed = client.read();
  EXPECT_EQ(malformed["error"]["code"], -32700);
  EXPECT_TRUE(malformed["id"].is_null());

  // C3 announces a second byte that 28 cannot be, and FF is never valid. The frame and the JSON
  // around the string are sound, so only the encoding can cause the error.
  const std::string broken_utf8 = "{\"a\": \"\xC3\x28\xFF\"}";
  client.send_bytes("Content-Length: " + std::to_string(broken_utf8.size()) + "\r\n\r\n" +
                    broken_utf8);
  EXPECT_EQ(client.read()["error"]["code"], -32700);

  // A Content-Length too small: the rest of the body is no header, the next message is found.
  client.send_bytes("Content-Length: 5\r\n\r\n{\"jsonrpc\": \"2.0\", \"method\": \"x\"}");
  EXPECT_EQ(client.read()["error"]["code"], -32700);
  // Those leftover bytes have no line end, so this header continues their line. No answer is
  // expected: the next message read must already be the one for the nested arrays.
  client.send_bytes("Content-Length: abc\r\n\r\n");

  // Nesting deep enough to overflow a recursive parser or destructor.
  client.send_bytes("Content-Length: 400000\r\n\r\n" + std::string(200'000, '[') +
                    std::string(200'000, ']'));
  // The brackets are balanced, 200000 of each, so this is an invalid request, -32600, and not a
  // parse error.
  EXPECT_EQ(client.read()["error"]["code"], -32600);

  EXPECT_EQ(client.request("no/such/method", Json::object())["error"]["code"], -32601);
  // A notification has no id and gets no answer, even when its method is unknown. An answer here
  // would be read by the next read() and fail its check.
  client.notify("no/such/notification", Json::object());
  // An id may be a string or a number, not an object. The request can't be answered under such an
  // id, so read() takes whatever comes next.
  client.send(Json{{"jsonrpc", "2.0"}, {"id", Json::object()}, {"method", "textDocument/hover"}});
  EXPECT_EQ(client.read()["error"]["code"], -32600);
  // -32602 stands for invalid parameters, used both for a member of the wrong type and for a
  // document that is not open.
  EXPECT_EQ(client.request("textDocument/hover", {{"textDocument", 5}})["error"]["code"], -32602);
  EXPECT_EQ(client.request("textDocument/hover", at("file:///not/open.txt", 0, 0))["error"]["code"],
            -32602);

  client.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///never/opened.txt"}}}});
  open(client, "file:///tmp/x.txt", "const 1\n");
  client.notification("textDocument/publishDiagnostics");
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///tmp/x.txt"}}}});
  client.notification("textDocument/publishDiagnostics");
  // The first close publishes an empty list, taken above. A second close, like that of a document
  // never opened, must publish nothing, which the silence after it confirms.
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///tmp/x.txt"}}}});
  EXPECT_TRUE(client.quiet(std::chrono::milliseconds(200)));
  EXPECT_EQ(client.request("textDocument/hover", at("file:///tmp/x.txt", 0, 0))["error"]["code"],
            -32602);
  still_answers("after the bad messages");
}

// A FIFO by the name of the input used to block the server in open() for
// good. It is refused at once, with the file named, and the server goes on.
TEST(Protocol, FifoBesideTheProgram) {
  TempDir dir;
  const std::string fifo = dir.path() + "/roura.in";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = "x: input 1\n+ x x\n";
  const std::string uri = dir.write("roura.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const Json published = client.notification("textDocument/publishDiagnostics");
  ASSERT_FALSE(published["params"]["diagnostics"].empty());
  const Json& first = published["params"]["diagnostics"][0];
  EXPECT_EQ(first["message"],
            "nepodařilo se přečíst \"" + fifo + "\": je to roura (FIFO), ne obyčejný soubor");
  EXPECT_EQ(first["source"], "trevalo: " + fifo);
  EXPECT_TRUE(client.request("textDocument/hover", at(uri, 1, 2))["result"].is_object());
  EXPECT_TRUE(client.request("shutdown", nullptr).contains("result"));
}

// A link that leads to itself by the name of the input: the reason is Czech
// too (the system's own words would be English).
TEST(Protocol, LoopedLinkBesideTheProgram) {
  TempDir dir;
  const std::string link = dir.path() + "/smycka.in";
  ASSERT_EQ(::symlink("smycka.in", link.c_str()), 0);
  const std::string text = "x: input 1\n";
  const std::string uri = dir.write("smycka.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const Json published = client.notification("textDocument/publishDiagnostics");
  ASSERT_FALSE(published["params"]["diagnostics"].empty());
  EXPECT_EQ(published["params"]["diagnostics"][0]["message"],
            "nepodařilo se přečíst \"" + link + "\": příliš mnoho úrovní symbolických odkazů");
  EXPECT_TRUE(client.request("shutdown", nullptr).contains("result"));
}

// Each bare number, each label's symbol and each completion of a label used
// to quote the whole instruction it names: one long instruction named many
// times made messages that grow with the square of the document. Quotes are
// cut at 80 characters now.
TEST(Protocol, MessagesStayWithinAMultipleOfTheDocument) {
  const std::string long_instruction = "const" + std::string(20'000, ' ') + "1";
  std::string labels;
  for (int i = 0; i < 500; ++i) labels += "n" + std::to_string(i) + ": ";
  std::string text = labels + long_instruction + "\n";
  for (int i = 0; i < 1'000; ++i) text += "copy 1\n";
  text += "copy ";
  const std::string uri = "file:///tmp/dlouha.txt";
  Client client;
  client.initialize();
  open(client, uri, text);
  const std::size_t limit = 64 * text.size();
  const Json published = client.notification("textDocument/publishDiagnostics");
  EXPECT_LT(published.dump().size(), limit);
  Json hint;
  for (const Json& d : published["params"]["diagnostics"]) {
    if (d["severity"] == 3 && hint.is_null()) hint = d;
  }
  EXPECT_EQ(hint["message"],
            "odkaz na výsledek instrukce 1 (řádek 1: const" + std::string(75, ' ') + "…)");
  const Json symbols =
      client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  EXPECT_LT(symbols.dump().size(), limit);
  EXPECT_EQ(symbols["result"].size(), 500U);
  const Json completion = client.request("textDocument/completion", at(uri, 1001, 5));
  EXPECT_LT(completion.dump().size(), limit);
  EXPECT_EQ(completion["result"].size(), 500U);
}

// One line of invalid labels, each an error: the first 1,000 are sent in
// full, at their columns, and one more counts the rest where the first of
// them is. Czech letters before them make the columns differ from the bytes.
TEST(Protocol, DiagnosticsOfOneDocumentAreCapped) {
  const struct {
    std::size_t labels;
    std::string note;
  } cases[] = {
      {1'000, ""},
      {1'001, "a 1 další chyba (ukazuje se prvních 1000)"},
      {1'003, "a 3 další chyby (ukazuje se prvních 1000)"},
      {1'500, "a 500 dalších chyb (ukazuje se prvních 1000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels);
    std::string text = "čč: ";
    for (std::size_t i = 0; i < c.labels; ++i) text += "1: ";
    text += "id";
    Client client;
    client.initialize();
    open(client, "file:///tmp/navesti.txt", text);
    const Json diagnostics =
        client.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(),
              std::min<std::size_t>(c.labels, 1'000) + (c.note.empty() ? 0 : 1));
    // Label i (0-based) is "1" at byte 6 + 3 i, UTF-16 column 4 + 3 i.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.labels, 1'000); i += 333) {
      EXPECT_EQ(diagnostics[i]["range"]["start"], Json({{"line", 0}, {"character", 4 + 3 * i}}));
      EXPECT_EQ(diagnostics[i]["code"], "invalid-label");
    }
    if (c.note.empty()) continue;
    const Json& last = diagnostics.back();
    EXPECT_EQ(last["message"], c.note);
    EXPECT_EQ(last["severity"], 1);
    EXPECT_EQ(last["range"]["start"], Json({{"line", 0}, {"character", 4 + 3 * 1'000}}));
  }
}

// Several range edits in one change, each on the text the one before left,
// in the order a client with many cursors sends them (last first), then
// first to last, over "\r\n" line ends.
TEST(Protocol, RangeEditsInOneChange) {
  const std::string uri = "file:///tmp/upravy.txt";
  Client client;
  client.initialize(Json{{"cores", 2}});
  open(client, uri, "a: const 1\r\nb: const 2\r\nc: const 3\r\n");
  client.notification("textDocument/publishDiagnostics");
  const auto edit = [](int line1, int char1, int line2, int char2, const std::string& text) {
    return Json{{"range", range(line1, char1, line2, char2)}, {"text", text}};
  };
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 2}}},
                 {"contentChanges", Json::array({edit(2, 9, 2, 10, "30"), edit(1, 9, 1, 10, "20"),
                                                 edit(0, 9, 0, 10, "10")})}});
  client.notification("textDocument/publishDiagnostics");
  client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 3}}},
       {"contentChanges", Json::array({edit(0, 0, 0, 0, "# první\r\n"), edit(2, 10, 2, 11, "5"),
                                       edit(3, 11, 3, 11, "\r\n+ a b")})}});
  client.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(hints(client, uri), (std::vector<std::string>{"1:11 ⇒ 10 10", "2:11 ⇒ 25 25",
                                                          "3:11 ⇒ 30 30", "4:5 ⇒ 35 35"}));
}

// Clients end a line at a lone "\r" too; the parser does not. Positions
// sent and received follow the client's lines.
TEST(Protocol, LoneCarriageReturns) {
  const std::string uri = "file:///tmp/cr.txt";
  Client client;
  client.initialize();
  open(client, uri, "# komentář\rx: const 1\n+ x x\nconst 1\r+ 1 1\n");
  const Json published = client.notification("textDocument/publishDiagnostics");
  EXPECT_EQ(
      errors_of(published),
      (std::vector<std::string>{"2:2-3 návěšť „x“ nebyla definována",
                                "3:0-5 instrukce const potřebuje 1 argumentů, ale dostala 4"}));
  std::vector<Json> ranges;
  for (const Json& d : published["params"]["diagnostics"]) ranges.push_back(d["range"]);
  ASSERT_EQ(ranges.size(), 2U);
  EXPECT_EQ(ranges[1], range(3, 0, 4, 5));  // the whole of "const 1\r+ 1 1"
  const Json hover = client.request("textDocument/hover", at(uri, 3, 2))["result"];
  ASSERT_TRUE(hover.is_object());
  EXPECT_EQ(hover["range"], range(3, 0, 3, 5));
}

TEST(Protocol, HugeDocument) {
  Client client;
  client.initialize();
  // Grows one line at a time until it has just passed 4 << 20, that is 4194304 bytes.
  std::string text;
  while (text.size() <= (std::size_t{4} << 20)) text += "copy 1 # komentář, který zabírá místo\n";
  open(client, "file:///tmp/huge.txt", text);
  const Json published = client.notification("textDocument/publishDiagnostics");
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1U);
  // Severity 2 is a warning. It is the only diagnostic, so the many lines of the program are not
  // reported on one by one.
  EXPECT_EQ(published["params"]["diagnostics"][0]["severity"], 2);
  // The document counts as open, so the hover gets a null result and not the -32602 of an unknown
  // document.
  EXPECT_TRUE(
      client.request("textDocument/hover", at("file:///tmp/huge.txt", 0, 0))["result"].is_null());

  EXPECT_TRUE(client.request("shutdown", nullptr).contains("result"));
}

// A client that lists plain text first (as Emacs does) gets hovers,
// completion help and signatures without Markdown; one that lists Markdown
// first gets Markdown.
TEST(Protocol, PlainTextWhereTheClientPrefersIt) {
  TempDir dir;
  dir.write("p.in", "3 1 2\n");
  const std::string text = "x: input 1\nsort x\nsort \n";
  const std::string uri = dir.write("p.txt", text);
  const Json plain_first = Json::array({"plaintext", "markdown"});
  const Json markdown_first = Json::array({"markdown", "plaintext"});
  for (const Json& formats : {plain_first, markdown_first}) {
    SCOPED_TRACE(formats.dump());
    Client client;
    initialize_with(
        client,
        {{"textDocument",
          {{"hover", {{"contentFormat", formats}}},
           {"completion", {{"completionItem", {{"documentationFormat", formats}}}}},
           {"signatureHelp", {{"signatureInformation", {{"documentationFormat", formats}}}}}}}});
    open(client, uri, text);
    const bool plain = formats == plain_first;
    const Json hover = client.request("textDocument/hover", at(uri, 1, 6))["result"]["contents"];
    EXPECT_EQ(hover["kind"], plain ? "plaintext" : "markdown");
    EXPECT_EQ(hover["value"], plain ? "Výsledek instrukce 1 na řádku 1 (návěští x):\n"
                                      "x: input 1\n\n⇒ 3 1 2"
                                    : "Výsledek instrukce 1 na řádku 1 (návěští `x`):\n"
                                      "```trevalo\nx: input 1\n```\n\n⇒ 3 1 2");
    const Json items = client.request("textDocument/completion", at(uri, 3, 0))["result"];
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0]["documentation"]["kind"], plain ? "plaintext" : "markdown");
    EXPECT_EQ(items[0]["documentation"]["value"].get<std::string>().find('`') == std::string::npos,
              plain)
        << items[0];
    const Json signature = client.request("textDocument/signatureHelp", at(uri, 2, 5))["result"];
    EXPECT_EQ(signature["signatures"][0]["documentation"]["kind"],
              plain ? "plaintext" : "markdown");
  }
}

// "oddíl 5" in a hover or an item's documentation links the guide's section:
// a Markdown link, or the address on a line of its own in plain text; the
// settings say where the guide is, and without one (a build tree has no
// installed guide) the text stays as it was.
TEST(Protocol, SectionsOfTheGuideLinked) {
  TempDir dir;
  const std::string text = "x: input 1\nsort x\nsort \n";
  const std::string uri = dir.write("p.txt", text);
  const std::string help = "kopie `X`; navíc seřadí pořadí jader podle hodnot `X` (viz oddíl 5)";
  const std::string guide = "file:///opt/trevalo%201/share/doc/trevalo/jazyk.md";
  const std::string address = guide + "#5-pořadí-jader-sort-left-right";
  const struct {
    Json options;
    std::string format;
    std::string hover;  // the help's line in the hover
    std::string after;  // what ends the hover
  } cases[] = {
      {{{"guide", guide}},
       "markdown",
       "kopie `X`; navíc seřadí pořadí jader podle hodnot `X` (viz [oddíl 5](" + address + "))",
       "Operandy: odkaz"},
      {{{"guide", guide}},
       "plaintext",
       "kopie X; navíc seřadí pořadí jader podle hodnot X (viz oddíl 5)",
       "Operandy: odkaz\n\nOddíl 5 průvodce: " + address},
      {{{"guide", "https://example.org/a (b)/jazyk.html"}},
       "markdown",
       "kopie `X`; navíc seřadí pořadí jader podle hodnot `X` (viz [oddíl "
       "5](https://example.org/a%20%28b%29/jazyk.html#5-pořadí-jader-sort-left-right))",
       "Operandy: odkaz"},
      {nullptr, "markdown", help, "Operandy: odkaz"},
      {{{"guide", ""}},
       "plaintext",
       "kopie X; navíc seřadí pořadí jader podle hodnot X (viz oddíl 5)",
       "Operandy: odkaz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.dump() + " " + c.format);
    const Json formats = Json::array({c.format});
    Client client;
    client.initialize(
        c.options, {{"textDocument",
                     {{"hover", {{"contentFormat", formats}}},
                      {"completion", {{"completionItem", {{"documentationFormat", formats}}}}}}}});
    open(client, uri, text);
    const std::string hover =
        client.request("textDocument/hover", at(uri, 1, 1))["result"]["contents"]["value"];
    EXPECT_NE(hover.find("\n" + c.hover + "\n"), std::string::npos) << hover;
    EXPECT_TRUE(hover.ends_with(c.after)) << hover;
    const Json completion = client.request("textDocument/completion", at(uri, 2, 5));
    for (const Json& item : completion["result"]) {
      if (item["label"] != "sort") continue;
      EXPECT_NE(item["documentation"]["value"].get<std::string>().find(c.hover), std::string::npos)
          << item;
    }
  }
  // The settings can change where the guide is.
  Client client;
  client.initialize();
  open(client, uri, text);
  client.notify("workspace/didChangeConfiguration",
                {{"settings", {{"trevalo", {{"guide", guide}}}}}});
  EXPECT_NE(client.request("textDocument/hover", at(uri, 1, 1))["result"]["contents"]["value"]
                .get<std::string>()
                .find("[oddíl 5](" + address + ")"),
            std::string::npos);
}

// Signature help names the operand being written at the end of a line.
TEST(Protocol, SignatureHelp) {
  TempDir dir;
  const std::string text =
      "p: const 1\nif \nif p \nif p p \n- p \n- \nid \n# if p\n- p p\n- p p # d\nif p p p\n";
  const std::string uri = dir.write("s.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const auto help = [&](int line, int character) {
    return client.request("textDocument/signatureHelp", at(uri, line, character))["result"];
  };
  struct Case {
    int line, character;
    std::string label;
    int active;
  };
  for (const Case& c :
       {Case{1, 3, "if P X Y", 0}, Case{2, 5, "if P X Y", 1}, Case{3, 7, "if P X Y", 2},
        Case{4, 4, "- X Y", 1}, Case{5, 2, "- X Y", 0}}) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const Json reply = help(c.line, c.character);
    ASSERT_TRUE(reply.is_object()) << reply;
    EXPECT_EQ(reply["signatures"][0]["label"], c.label);
    EXPECT_EQ(reply["activeParameter"], c.active);
    const Json& parameters = reply["signatures"][0]["parameters"];
    const Json label = parameters[static_cast<std::size_t>(c.active)]["label"];
    EXPECT_NE(c.label.find(label.get<std::string>()), std::string::npos);
  }
  EXPECT_EQ(help(1, 0), nullptr);   // the name
  EXPECT_EQ(help(6, 3), nullptr);   // no operands
  EXPECT_EQ(help(7, 5), nullptr);   // a comment
  EXPECT_EQ(help(8, 5), nullptr);   // the last operand written: hover has the values
  EXPECT_EQ(help(9, 5), nullptr);   // a comment after it
  EXPECT_EQ(help(10, 3), nullptr);  // more of the line after the cursor
}

// The uses of a label are highlighted with its definitions; a use on a
// line with an error is renamed too.
TEST(Protocol, HighlightAndRenameEveryUse) {
  TempDir dir;
  const std::string text = "s: const 2\nd: + s s\nx: mocnina s\nd s\n";
  const std::string uri = dir.write("m.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  std::set<std::string> marked;
  const Json highlighted = client.request("textDocument/documentHighlight", at(uri, 1, 5));
  for (const Json& h : highlighted["result"]) {
    marked.insert(h["range"].dump() + " " + h["kind"].dump());
  }
  EXPECT_EQ(marked,
            (std::set<std::string>{range(0, 0, 0, 1).dump() + " 3", range(1, 5, 1, 6).dump() + " 2",
                                   range(1, 7, 1, 8).dump() + " 2"}));
  Json params = at(uri, 0, 0);
  params["newName"] = "strana";
  std::vector<std::string> edited;
  const Json renamed = client.request("textDocument/rename", params);
  for (const Json& change : renamed["result"]["changes"][uri]) {
    edited.push_back(change["range"].dump());
  }
  EXPECT_EQ(edited, (std::vector<std::string>{range(0, 0, 0, 1).dump(), range(1, 5, 1, 6).dump(),
                                              range(1, 7, 1, 8).dump(), range(2, 11, 2, 12).dump(),
                                              range(3, 2, 3, 3).dump()}));
}

// Completion comes in the order that fits: named instructions before
// operators, the nearest label first; every client keeps it (sortText).
TEST(Protocol, CompletionOrder) {
  TempDir dir;
  const std::string text = "a: const 1\nb: const 2\nc: + a b\n\n+ c \n";
  const std::string uri = dir.write("o.txt", text);
  Client client;
  client.initialize();
  open(client, uri, text);
  const auto sorted = [&](int line, int character) {
    std::vector<std::pair<std::string, std::string>> items;
    const Json reply = client.request("textDocument/completion", at(uri, line, character));
    for (const Json& item : reply["result"]) {
      items.emplace_back(item["sortText"], item["label"]);
    }
    std::ranges::sort(items);
    std::vector<std::string> labels;
    for (const auto& [order, label] : items) labels.push_back(label);
    return labels;
  };
  const std::vector<std::string> names = sorted(3, 0);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "const");
  const auto is_operator = [](const std::string& name) {
    return name.front() < 'a' || name.front() > 'z';
  };
  const auto first_operator = std::ranges::find_if(names, is_operator);
  EXPECT_NE(first_operator, names.end());
  EXPECT_TRUE(std::all_of(first_operator, names.end(), is_operator));
  EXPECT_EQ(sorted(4, 4), (std::vector<std::string>{"c", "b", "a"}));
}

// The framed bytes of several messages, for one write: they arrive together.
std::string framed(std::initializer_list<Json> messages) {
  std::string out;
  for (const Json& message : messages) {
    const std::string body = message.dump();
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  return out;
}

// `uri` opened in `client` as one line that defines "a", its diagnostics
// read; the document's parameter.
Json one_line_open(Client& client, const std::string& uri) {
  client.initialize();
  open(client, uri, "a: const 1\n");
  client.notification("textDocument/publishDiagnostics");
  return {{"textDocument", {{"uri", uri}}}};
}

// A request for the outline of `document`.
Json outline_request(int id, const Json& document) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "textDocument/documentSymbol"},
          {"params", document}};
}

// An edit that arrives behind a pending outline outruns it: the outline is
// answered as stale at once, the hover after the edit sees the new text; a
// request cancelled while it waits is answered as cancelled.
TEST(Protocol, AnEditOutrunsAPendingOutline) {
  const std::string uri = "file:///tmp/predbehnuti.txt";
  Client client;
  const Json document = one_line_open(client, uri);
  client.send_bytes(framed({
      outline_request(50, document),
      outline_request(51, document),
      {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 51}}}},
      {{"jsonrpc", "2.0"},
       {"method", "textDocument/didChange"},
       {"params",
        {{"textDocument", {{"uri", uri}, {"version", 2}}},
         {"contentChanges", Json::array({{{"text", "b: const 2\n"}}})}}}},
      outline_request(52, document),
  }));
  EXPECT_EQ(client.response(50)["error"]["code"], -32801);
  EXPECT_EQ(client.response(51)["error"]["code"], -32800);
  const Json fresh = client.response(52);
  ASSERT_EQ(fresh["result"].size(), 1U) << fresh;
  EXPECT_EQ(fresh["result"][0]["name"], "b");
}

// Requests that wait for the messages behind them are still answered when
// "shutdown" and "exit" come in the same read: they came first.
TEST(Protocol, WaitingRequestsAreAnsweredBeforeShutdown) {
  const std::string uri = "file:///tmp/konec.txt";
  Client client;
  const Json document = one_line_open(client, uri);
  client.send_bytes(framed({
      outline_request(60, document),
      {{"jsonrpc", "2.0"},
       {"id", 61},
       {"method", "textDocument/inlayHint"},
       {"params",
        {{"textDocument", {{"uri", uri}}},
         {"range",
          {{"start", {{"line", 0}, {"character", 0}}},
           {"end", {{"line", 1}, {"character", 0}}}}}}}},
      {{"jsonrpc", "2.0"}, {"id", 62}, {"method", "shutdown"}},
      {{"jsonrpc", "2.0"}, {"method", "exit"}},
  }));
  const Json outline = client.response(60);
  ASSERT_EQ(outline["result"].size(), 1U) << outline;
  EXPECT_EQ(outline["result"][0]["name"], "a");
  EXPECT_TRUE(client.response(61)["result"].is_array()) << client.response(61);
  EXPECT_TRUE(client.response(62)["result"].is_null());
  EXPECT_EQ(client.finish(), 0);
}

}  // namespace
}  // namespace lsp_test
