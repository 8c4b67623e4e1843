// trevalo-lsp: the language server, speaking the protocol on standard input
// and output until the client says "exit" or closes the pipe.
#include <unistd.h>

#include <csignal>
#include <string>

#include "server.hpp"
#include "stdio.hpp"
#include "transport.hpp"
#include "trevalo/platform/io.hpp"
#include "trevalo/platform/untrusted_text.hpp"

int main() {
  using namespace trevalo::lsp;
  // A client that has gone must end the server through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  keep_freed_memory();
  bool connected = true;
  trevalo::io::FdSink out(STDOUT_FILENO);
  trevalo::io::FdSink log(STDERR_FILENO);
  MessageWriter writer(out);
  Server server(Environment{
      .send = [&](std::string_view body) { connected = connected && writer.write(body); },
      .send_pieces =
          [&](std::size_t length, const BodyPieces& body) {
            connected = connected && writer.write(length, body);
          },
      .read_file = [](const std::string& path) { return read_input_file(path, kMaxBody); },
      // The log is often a terminal: what it quotes from a message or a file
      // shows its control characters as stand-ins, on one line.
      .log =
          [&](std::string_view line) {
            (void)log.write_all("trevalo-lsp: " + trevalo::untrusted::shown_line(line) + "\n");
          },
      .stamp = &stamp_of,
      .create_file = &create_new_file,
      .guide = installed_guide(),
  });
  FdSource input(STDIN_FILENO, [&] { server.idle(); });
  MessageReader reader(input);
  while (connected && !server.done()) {
    auto message = reader.next();
    if (message) {
      server.receive(*message, reader.buffered() || input.ready());
    } else if (message.error().is_end()) {
      break;
    } else {
      server.receive_error(message.error());
    }
  }
  // Without "exit" the client vanished: status 1, as for "exit" before "shutdown".
  return server.done() ? server.exit_status() : 1;
}
