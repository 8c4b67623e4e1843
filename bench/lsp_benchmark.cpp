// The language server per keystroke, through the whole server (JSON in, JSON
// out): diagnostics after a change of a generated 10,000-line program, and
// the live values (inlay hints) of the sorting example on an input of 10^5
// cores. Goals: under 50 ms and under 100 ms.
//
// Then hostile shapes at 1×, 2× and 4× size, with the bytes sent and the
// memory held: many bare numbers and labels naming one long instruction
// (diagnostics, symbols, completion), many range edits in one change, and
// many documents beside one input. Goals at 1 MB of program text: under 1 s,
// and under 10 times the text in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include <nlohmann/json.hpp>

#include "counted_memory.hpp"
#include "server.hpp"
#include "stdio.hpp"
#include "transport.hpp"

namespace {

using nlohmann::json;

// Labels, references by label and by number, comments, every kind of
// instruction, one error in a hundred lines (a surplus operand) and one near
// miss of a label (an undefined label with a suggestion).
std::string generate_program(std::size_t lines) {
  std::mt19937_64 random(11);
  std::string text = "hodnota_0: input 1\nhodnota_1: id\n";
  std::vector<std::string> labels = {"hodnota_0", "hodnota_1"};
  std::size_t instructions = 2;
  const auto label = [&] { return labels[random() % labels.size()]; };
  for (std::size_t line = 2; line < lines; ++line) {
    std::string name = "hodnota_" + std::to_string(line);
    switch (random() % 10) {
      case 0:
        text += "# krok " + std::to_string(line) + "\n";
        continue;
      case 1:
        text += name + ": const " + std::to_string(random() % 1000);
        break;
      case 2:
        text += name + ": left " + label();
        break;
      case 3:
        text += name + ": sort " + label();
        break;
      case 4:
        text += "if " + label() + " " + label() + " " + std::to_string(random() % instructions + 1);
        name.clear();
        break;
      case 5:
        text += "copy " + std::to_string(random() % instructions + 1);
        name.clear();
        break;
      default:
        text += name + ": + " + label() + " " + label();
        break;
    }
    if (random() % 100 == 0) text += " " + label();               // a surplus operand: an error
    if (line == lines / 2) text += "\nhodnota_x: copy hodnta_1";  // a near miss
    text += "   # poznámka\n";
    if (!name.empty()) labels.push_back(std::move(name));
    ++instructions;
  }
  return text;
}

std::string message(const json& value) {
  return value.dump();
}

// Where the messages go: nowhere, but through the server's own writer, so
// that a large answer costs here what it costs trevalo-lsp.
class Discard final : public trevalo::io::Sink {
 public:
  std::expected<void, std::error_code> write_all(std::string_view) override { return {}; }
};

struct Session {
  std::size_t sent_bytes = 0;
  Discard out;
  trevalo::lsp::MessageWriter writer{out};
  trevalo::lsp::Server server;

  explicit Session(std::optional<std::string> input)
      : server(trevalo::lsp::Environment{
            .send =
                [this](std::string_view body) {
                  sent_bytes += body.size();
                  (void)writer.write(body);
                },
            .send_pieces =
                [this](std::size_t length, const trevalo::lsp::BodyPieces& body) {
                  sent_bytes += length;
                  (void)writer.write(length, body);
                },
            .read_file =
                [input](const std::string&) -> std::expected<std::string, std::error_code> {
              if (!input)
                return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
              return *input;
            },
            .log = nullptr,
            .stamp = &trevalo::lsp::stamp_of,
            .create_file = nullptr,
            .guide = {}}) {
    server.receive(message(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}));
  }
};

void BM_DiagnosticsAfterChange(benchmark::State& state) {
  trevalo::lsp::keep_freed_memory();  // as trevalo-lsp's main does
  const std::string text = generate_program(static_cast<std::size_t>(state.range(0)));
  Session session("1 2 3 4\n");
  const std::string uri = "file:///bench/program.txt";
  session.server.receive(
      message({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}));
  std::int64_t version = 1;
  for (auto _ : state) {
    const std::string change = message({{"jsonrpc", "2.0"},
                                        {"method", "textDocument/didChange"},
                                        {"params",
                                         {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                          {"contentChanges", {{{"text", text}}}}}}});
    session.server.receive(change);
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.counters["bytes_out_per_change"] =
      static_cast<double>(session.sent_bytes) / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_DiagnosticsAfterChange)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The sorting example of examples/ (odd-even transposition, 61 instructions).
std::string sorting_program() {
  std::string text =
      "x: input 1\ni: id\nnula: const 0\ndva: const 2\npet: const 5\nparita: % i dva\n"
      "sude: = parita nula\nliche: != parita nula\nneprvni: != i nula\nneposledni: != i pet\n"
      "levy_l: & liche neposledni\npravy_l: & sude neprvni\n";
  for (int phase = 0; phase < 6; ++phase) {
    const bool odd = phase % 2 == 1;
    text += "r: right x\nl: left x\nm: < x r\nmn: if m x r\nv: > x l\nmx: if v x l\n";
    text += odd ? "t: if pravy_l mx x\nx: if levy_l mn t\n" : "t: if liche mx x\nx: if sude mn t\n";
  }
  return text + "s: sort x\nleft s\n";
}

void BM_InlayHintsAfterChange(benchmark::State& state) {
  trevalo::lsp::keep_freed_memory();  // as trevalo-lsp's main does
  const auto cores = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 random(5);
  std::string input;
  for (std::size_t core = 0; core < cores; ++core) input += std::to_string(random() % 100000) + " ";
  input += "\n";
  Session session(input);
  const std::string uri = "file:///bench/razeni.txt";
  const std::string text = sorting_program();
  session.server.receive(
      message({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}));
  const std::string hints = message({{"jsonrpc", "2.0"},
                                     {"id", 2},
                                     {"method", "textDocument/inlayHint"},
                                     {"params",
                                      {{"textDocument", {{"uri", uri}}},
                                       {"range",
                                        {{"start", {{"line", 0}, {"character", 0}}},
                                         {"end", {{"line", 1000}, {"character", 0}}}}}}}});
  std::int64_t version = 1;
  for (auto _ : state) {
    // A keystroke: the change (which reads the input beside the program
    // again) and the hints the editor then asks for.
    session.server.receive(message({{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didChange"},
                                    {"params",
                                     {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                      {"contentChanges", {{{"text", text}}}}}}}));
    session.server.receive(hints);
  }
  state.counters["cores"] = static_cast<double>(cores);
}
BENCHMARK(BM_InlayHintsAfterChange)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

json change_of(const std::string& uri, std::int64_t version, json changes) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", uri}, {"version", version}}},
            {"contentChanges", std::move(changes)}}}};
}

json open_of(const std::string& uri, const std::string& text) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}};
}

// Bytes the allocator has handed out and not yet got back.
std::size_t held_bytes() {
  return mallinfo2().uordblks;
}

// One instruction of 50,000 characters, named by labels on its line and by
// bare numbers on the lines below, up to `size` bytes.
std::string long_instruction_program(std::size_t size) {
  std::string text;
  for (int i = 0; i < 2'000; ++i) text += "n" + std::to_string(i) + ": ";
  text += "const" + std::string(50'000, ' ') + "1\n";
  while (text.size() < size) text += "copy 1\n";
  return text + "copy ";
}

void BM_LongInstructionNamedOften(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 10;
  const std::string text = long_instruction_program(size);
  Session session(std::nullopt);
  const std::string uri = "file:///bench/dlouha.txt";
  session.server.receive(message(open_of(uri, text)));
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const std::string symbols = message({{"jsonrpc", "2.0"},
                                       {"id", 3},
                                       {"method", "textDocument/documentSymbol"},
                                       {"params", {{"textDocument", {{"uri", uri}}}}}});
  const std::string completion = message(
      {{"jsonrpc", "2.0"},
       {"id", 4},
       {"method", "textDocument/completion"},
       {"params",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", lines}, {"character", 5}}}}}});
  std::int64_t version = 1;
  std::size_t sent = 0;
  for (auto _ : state) {
    session.sent_bytes = 0;
    session.server.receive(message(change_of(uri, ++version, {{{"text", text}}})));
    session.server.receive(symbols);
    session.server.receive(completion);
    sent = session.sent_bytes;
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["sent_per_text_byte"] =
      static_cast<double>(sent) / static_cast<double>(text.size());
}
BENCHMARK(BM_LongInstructionNamedOften)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

// One line of `k` invalid labels ("1: 1: ... id"): every one an error on the
// same line, so each position is a column far into that line. The bytes sent
// should stay bounded however many there are.
void BM_InvalidLabelsOneLine(benchmark::State& state) {
  const auto k = static_cast<std::size_t>(state.range(0));
  std::string text;
  text.reserve(3 * k + 3);
  for (std::size_t i = 0; i < k; ++i) text += "1: ";
  text += "id";
  Session session(std::nullopt);
  const std::string uri = "file:///bench/navesti.txt";
  session.server.receive(message(open_of(uri, "id\n")));
  std::int64_t version = 1;
  std::size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string change = message(change_of(uri, ++version, {{{"text", text}}}));
    session.sent_bytes = 0;
    state.ResumeTiming();
    session.server.receive(change);
    sent = session.sent_bytes;
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["sent_per_text_byte"] =
      static_cast<double>(sent) / static_cast<double>(text.size());
}
BENCHMARK(BM_InvalidLabelsOneLine)
    ->Arg(16'000)
    ->Arg(32'000)
    ->Arg(64'000)
    ->Arg(128'000)
    ->Unit(benchmark::kMillisecond);

// `size` bytes of lines "x: + 1 1", and one change with an edit of every
// tenth line, last line first (as a client with many cursors sends them).
void BM_ManyRangeEdits(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 10;
  std::string text;
  std::size_t lines = 0;
  while (text.size() < size) {
    text += "x: + 1 1\n";
    ++lines;
  }
  json edits = json::array();
  for (std::size_t line = lines; line-- > 0;) {
    if (line % 10 != 0) continue;
    edits.push_back({{"range",
                      {{"start", {{"line", line}, {"character", 5}}},
                       {"end", {{"line", line}, {"character", 6}}}}},
                     {"text", "2"}});
  }
  Session session(std::nullopt);
  const std::string uri = "file:///bench/upravy.txt";
  std::int64_t version = 1;
  for (auto _ : state) {
    state.PauseTiming();
    session.server.receive(message(open_of(uri, text)));
    const std::string change = message(change_of(uri, ++version, edits));
    state.ResumeTiming();
    session.server.receive(change);
  }
  state.counters["edits"] = static_cast<double>(edits.size());
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ManyRangeEdits)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// `size` bytes of "input 1" lines and no input anywhere: every line gets a
// warning, of which the first ones are sent and the rest counted.
void BM_InputLinesWithoutInput(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 10;
  std::string text;
  while (text.size() < size) text += "input 1\n";
  const std::string uri = "file:///bench/bez_vstupu.txt";
  const std::string opened = message(open_of(uri, text));
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Session session(std::nullopt);
    state.ResumeTiming();
    const std::size_t before = trevalo::bench::restart_peak();
    session.server.receive(opened);
    peak = trevalo::bench::peak_bytes() - before;
    state.PauseTiming();
    session.server.receive(message({{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didClose"},
                                    {"params", {{"textDocument", {{"uri", uri}}}}}}));
    state.ResumeTiming();
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["peak_per_text_byte"] =
      static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK(BM_InputLinesWithoutInput)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Documents beside one input of 2 MB: "p.0", "p.1", ... all read "p.in".
void BM_ManyDocumentsBesideOneInput(benchmark::State& state) {
  trevalo::lsp::keep_freed_memory();
  const auto documents = static_cast<std::size_t>(state.range(0));
  std::string input;
  while (input.size() < (std::size_t{2} << 20)) input += "1 2 3 4 5 6 7 8 9 10\n";
  const std::string text = "x: input 1\ny: + x x\n";
  std::size_t held = 0;
  for (auto _ : state) {
    Session session(input);
    const std::size_t before = held_bytes();
    for (std::size_t i = 0; i < documents; ++i) {
      session.server.receive(message(open_of("file:///bench/p." + std::to_string(i), text)));
    }
    held = held_bytes() - before;
  }
  state.counters["documents"] = static_cast<double>(documents);
  state.counters["held_MB"] = static_cast<double>(held) / 1e6;
  state.counters["input_MB"] = static_cast<double>(input.size()) / 1e6;
}
BENCHMARK(BM_ManyDocumentsBesideOneInput)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The memory one large document holds: its text, and (up to 4 MiB, which is
// analysed) its line index and analysis; after opening, and the most after
// the live values of its first lines and its outline. With `runs`, the
// program has no error and an input of 8 cores, so the values are computed.
void BM_DocumentMemory(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 10;
  const bool runs = state.range(1) != 0;
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += "h" + std::to_string(i) + ": " +
            (i == 0 ? (runs ? "input 1" : "+ 1 1") : "+ h" + std::to_string(i - 1) + " 1") + "\n";
  }
  const std::string uri = "file:///bench/velky.txt";
  const json document = {{"uri", uri}};
  const std::string hints = message({{"jsonrpc", "2.0"},
                                     {"id", 2},
                                     {"method", "textDocument/inlayHint"},
                                     {"params",
                                      {{"textDocument", document},
                                       {"range",
                                        {{"start", {{"line", 0}, {"character", 0}}},
                                         {"end", {{"line", 100}, {"character", 0}}}}}}}});
  const std::string symbols = message({{"jsonrpc", "2.0"},
                                       {"id", 3},
                                       {"method", "textDocument/documentSymbol"},
                                       {"params", {{"textDocument", document}}}});
  // As Neovim's module asks: the hints of every line.
  const std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n'));
  const std::string all_hints = message({{"jsonrpc", "2.0"},
                                         {"id", 4},
                                         {"method", "textDocument/inlayHint"},
                                         {"params",
                                          {{"textDocument", document},
                                           {"range",
                                            {{"start", {{"line", 0}, {"character", 0}}},
                                             {"end", {{"line", lines}, {"character", 0}}}}}}}});
  std::size_t held = 0;
  std::size_t most = 0;                // the most held after any of the three
  std::size_t peak = 0;                // the most live at any moment of the three
  std::array<std::size_t, 3> peaks{};  // of each: opening, hints, outline
  std::size_t every_line = 0;          // the peak of the hints of every line
  for (auto _ : state) {
    Session session(runs ? std::optional<std::string>("1 2 3 4 5 6 7 8\n") : std::nullopt);
    const std::string opened = message(open_of(uri, text));
    const std::size_t before = held_bytes();
    const std::size_t live_before = trevalo::bench::restart_peak();
    std::size_t step = 0;
    const auto receive = [&](const std::string& body) {
      trevalo::bench::restart_peak();
      session.server.receive(body);
      peaks[step++] = trevalo::bench::peak_bytes() - live_before;
      most = std::max(most, held_bytes() - before);
    };
    most = 0;
    receive(opened);
    held = held_bytes() - before;
    receive(hints);
    receive(symbols);
    peak = std::ranges::max(peaks);
    trevalo::bench::restart_peak();
    session.server.receive(all_hints);
    every_line = trevalo::bench::peak_bytes() - live_before;
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["held_per_text_byte"] =
      static_cast<double>(held) / static_cast<double>(text.size());
  state.counters["most_per_text_byte"] =
      static_cast<double>(most) / static_cast<double>(text.size());
  state.counters["peak_per_text_byte"] =
      static_cast<double>(peak) / static_cast<double>(text.size());
  const char* const names[] = {"peak_open", "peak_hints", "peak_outline"};
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    state.counters[names[i]] = static_cast<double>(peaks[i]) / static_cast<double>(text.size());
  }
  state.counters["peak_every_line_hints"] =
      static_cast<double>(every_line) / static_cast<double>(text.size());
}
BENCHMARK(BM_DocumentMemory)
    ->ArgsProduct({{1024, 2048, 4096}, {0, 1}})
    ->ArgNames({"kib", "runs"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
