// Whole runs of a program in a child process, for the benchmarks that measure
// the real binary: wall and CPU time, page faults and peak memory as the
// kernel counts them for the child (getrusage through wait4).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace trevalo::bench {

struct Measured {
  double seconds = 0;      // wall clock
  double cpu_seconds = 0;  // user and system time of the child
  double user_seconds = 0;
  double page_faults = 0;  // minor ones: first touches of fresh memory
  double peak_bytes = 0;
  int status = -1;
};

// Runs `binary` with `args`, standard output on /dev/null.
inline Measured run_child(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string name = binary;
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return {.seconds = std::chrono::duration<double>(end - start).count(),
          .cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime),
          .user_seconds = seconds(usage.ru_utime),
          .page_faults = static_cast<double>(usage.ru_minflt),
          .peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0,
          .status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

}  // namespace trevalo::bench
