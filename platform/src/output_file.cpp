#include "trevalo/platform/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "fd_guard.hpp"

namespace trevalo::io {
namespace {

// The kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_errno());
    }
    if (written == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// The process's umask, read without changing it (umask() sets it, which
// would race with other threads creating files).
mode_t process_umask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("Umask:")) {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
      }
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// What `path` finally names: its symbolic links followed one by one (a
// relative target counts from the link's folder), and what is there.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info{};
};

std::expected<Target, std::error_code> final_target(std::string path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    Target target{.path = path};
    if (::lstat(path.c_str(), &target.info) != 0) {
      // Nothing there: a new file (through a link that leads nowhere, the
      // link's target is created, as the shell's ">" would).
      if (errno == ENOENT) return target;
      return std::unexpected(last_errno());
    }
    target.exists = true;
    if (!S_ISLNK(target.info.st_mode)) return target;
    std::string link(static_cast<std::size_t>(target.info.st_size) + 1, '\0');
    for (;;) {
      const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
      if (length < 0) return std::unexpected(last_errno());
      if (static_cast<std::size_t>(length) < link.size()) {
        link.resize(static_cast<std::size_t>(length));
        break;
      }
      // The link changed since lstat: make room and read it again.
      link.resize(link.size() * 2);
    }
    if (!link.starts_with('/')) {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
    }
    path = std::move(link);
  }
  return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// The pattern of the temporary file beside `path`: a hidden name that tells
// what it is for, cut so it stays within the usual 255 bytes of a name.
std::string temporary_pattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 200) name.resize(200);
  return folder + "." + name + ".XXXXXX";
}

// Writes a fresh file beside the target and renames it over the target.
std::expected<void, std::error_code> replace(const Target& target, std::string_view bytes) {
  if (target.exists && ::access(target.path.c_str(), W_OK) != 0)
    return std::unexpected(last_errno());
  std::string temporary = temporary_pattern(target.path);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_errno());
  FdGuard guard(fd);
  const auto fail = [&](std::error_code error) {
    ::unlink(temporary.c_str());
    return std::unexpected(error);
  };
  const mode_t mode = target.exists ? (target.info.st_mode & 07777) : (0666 & ~process_umask());
  if (::fchmod(fd, mode) != 0) return fail(last_errno());
  // Only root may give the file away; anyone else keeps it as created.
  if (target.exists && (target.info.st_uid != ::geteuid() || target.info.st_gid != ::getegid())) {
    (void)::fchown(fd, target.info.st_uid, target.info.st_gid);
  }
  if (auto written = write_all(fd, bytes); !written) return fail(written.error());
  // On disk before it takes the old file's name: a crash leaves one or the other whole.
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(last_errno());
  if (auto closed = guard.close(); !closed) return fail(closed.error());
  if (std::rename(temporary.c_str(), target.path.c_str()) != 0) return fail(last_errno());
  return {};
}

}  // namespace

std::expected<void, std::error_code> write_output_file(const std::string& path,
                                                       std::string_view bytes) {
  auto target = final_target(path);
  if (!target) return std::unexpected(target.error());
  if (!target->exists || S_ISREG(target->info.st_mode)) return replace(*target, bytes);
  if (S_ISDIR(target->info.st_mode)) {
    return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  }
  // A device, a FIFO (waiting for its reader, as the shell's ">" would): written in place.
  int fd = -1;
  do {
    fd = ::open(target->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_errno());
  FdGuard guard(fd);
  struct stat opened{};
  if (::fstat(fd, &opened) != 0) return std::unexpected(last_errno());
  if (S_ISREG(opened.st_mode)) {
    // It became a regular file since lstat: that one is replaced, not overwritten in part.
    if (auto closed = guard.close(); !closed) return std::unexpected(closed.error());
    return replace(Target{.path = target->path, .exists = true, .info = opened}, bytes);
  }
  if (auto written = write_all(fd, bytes); !written) return std::unexpected(written.error());
  return guard.close();
}

}  // namespace trevalo::io
