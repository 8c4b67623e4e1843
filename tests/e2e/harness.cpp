#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// One standard stream of the child: the descriptor it gets, and the one we read.
struct Channel {
  // The parent must close its copy after the fork, or the read end would never see the end of the
  // stream.
  int child_fd = -1;
  int parent_fd = -1;  // -1 when nothing is read back
};

// The caller owns the descriptors returned. All are close-on-exec, so the binary keeps only the
// copies that dup2 makes as 1 and 2, which do not inherit the flag.
Channel open_channel(Stream mode) {
  Channel channel;
  switch (mode) {
    case Stream::Pipe: {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      channel.parent_fd = fds[0];
      channel.child_fd = fds[1];
      break;
    }
    case Stream::Pty: {
      int master = -1;
      int slave = -1;
      if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
      }
      // Raw mode: the bytes arrive exactly as written (no LF to CR LF).
      termios attributes{};
      ::tcgetattr(slave, &attributes);
      ::cfmakeraw(&attributes);
      ::tcsetattr(slave, TCSANOW, &attributes);
      ::fcntl(master, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      channel.parent_fd = master;
      channel.child_fd = slave;
      break;
    }
    case Stream::ClosedPipe: {
      // The read end is closed before the child exists, so its first write already fails.
      // parent_fd stays -1, which keeps the channel out of the poll loop.
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      ::close(fds[0]);
      channel.child_fd = fds[1];
      break;
    }
    case Stream::DevFull: {
      channel.child_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (channel.child_fd < 0) throw std::runtime_error("cannot open /dev/full");
      break;
    }
  }
  return channel;
}

std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/trevalo-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// A failed removal is ignored: it leaves a directory behind but does not fail the test.
void remove_tree(const std::string& dir) {
  const std::string command = "rm -rf '" + dir + "'";
  [[maybe_unused]] const int ignored = std::system(command.c_str());
}

}  // namespace

Result run(const Invocation& invocation) {
  const std::string dir = make_temp_dir();
  for (const auto& [name, content] : invocation.files) {
    std::ofstream file(dir + "/" + name, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  Channel out = open_channel(invocation.out);
  Channel err = open_channel(invocation.err);

  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  // Sanitizer settings of the test run reach the binary under test too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      env_strings.push_back(std::string(name) + "=" + value);
  }
  for (const auto& [key, value] : invocation.env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string binary = TREVALO_BINARY;
  std::string argv0 = invocation.argv0.value_or("trevalo");
  std::vector<std::string> arg_strings = invocation.args;
  std::vector<char*> argv;
  argv.push_back(argv0.data());
  for (auto& arg : arg_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out.child_fd, 1);
    ::dup2(err.child_fd, 2);
    if (invocation.out == Stream::Pty || invocation.err == Stream::Pty) {
      ::setsid();
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out.child_fd);
  ::close(err.child_fd);

  Result result;
  std::string* targets[2] = {&result.out, &result.err};
  int fds[2] = {out.parent_fd, err.parent_fd};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool timed_out = false;
  for (;;) {
    pollfd polls[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) {
        polls[count] = {fds[i], POLLIN, 0};
        which[count++] = i;
      }
    }
    if (count == 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    const int ready = ::poll(polls, static_cast<nfds_t>(count), static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    for (int p = 0; p < count; ++p) {
      if (polls[p].revents == 0) continue;
      char chunk[65536];
      const ssize_t got = ::read(polls[p].fd, chunk, sizeof chunk);
      if (got > 0) {
        targets[which[p]]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file (or EIO on a pseudo-terminal whose child side closed).
        ::close(polls[p].fd);
        fds[which[p]] = -1;
      }
    }
  }
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (const int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  remove_tree(dir);
  if (timed_out) ADD_FAILURE() << "the binary hung and was killed";
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void expect_case(const Case& c) {
  SCOPED_TRACE(c.name);
  const Result result = run(c.invocation);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
}

std::string source_file(const std::string& relative_path) {
  std::ifstream file(std::string(TREVALO_SOURCE_DIR) + "/" + relative_path, std::ios::binary);
  // Throwing keeps a missing file from passing as an empty expected text.
  if (!file) throw std::runtime_error("cannot read " + relative_path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> example_names() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(TREVALO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".trv") names.push_back(entry.path().stem().string());
  }
  // directory_iterator has no specified order, so sorting makes the runs repeatable.
  std::ranges::sort(names);
  return names;
}

bool example_has(const std::string& name, const std::string& extension) {
  return std::filesystem::exists(std::filesystem::path(TREVALO_SOURCE_DIR) / "examples" /
                                 (name + "." + extension));
}

bool running_as_root() {
  return ::geteuid() == 0;
}

}  // namespace e2e
