#include "trevalo/platform/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace trevalo::io {
namespace {

// A fresh directory, removed with what it holds at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "trevalo_io_XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string file(const std::string& name, const std::string& content) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string fifo(const std::string& name) const {
    const std::string path = path_ + "/" + name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

 private:
  std::string path_;
};

bool is_invalid_utf8(const std::expected<std::string, std::error_code>& read) {
  return !read && read.error() == make_error_code(Errc::InvalidUtf8);
}

TEST(ReadTextFile, RegularFiles) {
  const TempDir dir;
  const std::string long_text(100'000, 'x');
  const struct {
    const char* name;
    std::string content;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"Czech", "čeština\r\n漢字 😀\n", true},
      {"long, a character across the first 64 KiB", std::string(65535, 'a') + "č" + long_text,
       true},
      {"invalid first byte", "\xff" + long_text, false},
      {"invalid last byte", long_text + "\x80", false},
      {"cut off at the end", "a\xc4", false},
      {"cut off four-byte character", "a\xf0\x9f\x98", false},
      {"surrogate", "\xed\xa0\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_text_file(dir.file("f", c.content));
    if (c.valid) {
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(*read, c.content);
    } else {
      EXPECT_TRUE(is_invalid_utf8(read));
    }
  }
}

TEST(ReadTextFile, FifoReadWholeAcrossSplitCharacters) {
  const TempDir dir;
  const std::string path = dir.fifo("fifo");
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // "č" in two writes: the reader may see its first byte alone.
    EXPECT_EQ(::write(fd, "a\xc4", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(fd, "\x8d\n", 2), 2);
    ::close(fd);
  });
  const auto read = read_text_file(path);
  writer.join();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, "a\xc4\x8d\n");
}

// `trevalo /dev/urandom` used to read until memory ran out. A FIFO that begins
// with an invalid byte and then offers far more data than a read takes must
// fail at once: the writer learns that the reader has gone (EPIPE) long
// before it has written everything.
TEST(ReadTextFile, StopsAtTheFirstInvalidByte) {
  std::signal(SIGPIPE, SIG_IGN);
  const TempDir dir;
  const std::string path = dir.fifo("fifo");
  constexpr std::size_t kOffered = std::size_t{1} << 28;
  std::atomic<std::size_t> written = 0;
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string chunk = "\xff" + std::string(65535, 'x');
    while (written < kOffered) {
      const ssize_t got = ::write(fd, chunk.data(), chunk.size());
      if (got < 0) break;
      written += static_cast<std::size_t>(got);
    }
    ::close(fd);
  });
  const auto read = read_text_file(path);
  writer.join();
  EXPECT_TRUE(is_invalid_utf8(read));
  EXPECT_LT(written.load(), kOffered / 16);
}

// The server reads the input beside a program with these options: a FIFO (no
// writer, so a blocking open would wait forever) or a folder is refused at
// once, a file over the limit too, and bytes are handed over unjudged.
TEST(ReadFile, RegularOnlyWithALimit) {
  const TempDir dir;
  const ReadOptions options{.utf8 = false, .regular_only = true, .max_bytes = 8};
  const std::string fifo = dir.fifo("fifo");
  const auto from_fifo = read_file(fifo, options);
  ASSERT_FALSE(from_fifo.has_value());
  EXPECT_EQ(from_fifo.error(), make_error_code(Errc::Fifo));
  EXPECT_TRUE(is_not_regular_file(from_fifo.error()));
  const auto folder = read_file(dir.path(), options);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), std::errc::is_a_directory);
  EXPECT_TRUE(is_not_regular_file(folder.error()));
  const auto large = read_file(dir.file("large", "123456789"), options);
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(translate_io_error(large.error()), "soubor je moc velký");
  EXPECT_FALSE(is_not_regular_file(large.error()));
  EXPECT_EQ(read_file(dir.file("bytes", "1 \xff 2"), options), "1 \xff 2");
  EXPECT_TRUE(read_file(dir.path() + "/missing", options).error() ==
              std::errc::no_such_file_or_directory);
}

// What a reader of regular files refuses, and the words the tools beside
// trevalo show for it. A device comes from mknod in the test's own folder
// (as root, which CI is); a link to it is refused as the device itself.
TEST(ReadFile, RefusalsWordedInCzech) {
  const TempDir dir;
  const ReadOptions options{.utf8 = true, .regular_only = true, .max_bytes = 1024};
  const std::string device = dir.path() + "/zero";
  const bool have_device = ::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
  if (have_device) {
    EXPECT_EQ(::symlink(device.c_str(), (dir.path() + "/to-zero").c_str()), 0);
  }
  EXPECT_EQ(::symlink("loop", (dir.path() + "/loop").c_str()), 0);
  const struct {
    std::string path;
    std::string_view text;
  } cases[] = {
      {dir.fifo("fifo"), "je to roura (FIFO), ne obyčejný soubor"},
      {dir.path(), "cesta vede na složku"},
      {dir.file("large", std::string(1025, 'x')), "soubor je moc velký (nejvýš 1 KiB)"},
      {dir.file("latin2", "\xe8"), "soubor není v kódování UTF-8"},
      {dir.path() + "/loop", "příliš mnoho úrovní symbolických odkazů"},
      {dir.file("plain", "x") + "/below", "část cesty není složka"},
      {dir.path() + "/" + std::string(300, 'n'), "jméno souboru je moc dlouhé"},
      {have_device ? device : std::string(), "je to zařízení, ne obyčejný soubor"},
      {have_device ? dir.path() + "/to-zero" : std::string(), "je to zařízení, ne obyčejný soubor"},
  };
  for (const auto& c : cases) {
    if (c.path.empty()) continue;
    SCOPED_TRACE(c.path);
    // A FIFO or a device read as a stream would never end, or not soon.
    const auto read = read_file(c.path, options);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(describe_read_error(read.error(), options), c.text);
  }
  if (!have_device) GTEST_SKIP() << "mknod is not permitted here; the device cases did not run";
}

TEST(DescribeIoError, EveryErrnoInCzech) {
  // trevalo's words stay its own, "neznámá chyba" and the system's text included.
  const std::error_code loop = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(translate_io_error(loop), "neznámá chyba: " + loop.message());
  EXPECT_EQ(describe_io_error(loop), "příliš mnoho úrovní symbolických odkazů");
  for (int value = 1; value < 134; ++value) {
    SCOPED_TRACE(value);
    const std::error_code error(value, std::system_category());
    const std::string text = describe_io_error(error);
    EXPECT_EQ(text.find(error.message()), std::string::npos);
    // Where trevalo has words, they are the same words.
    if (!translate_io_error(error).starts_with("neznámá chyba: ")) {
      EXPECT_EQ(text, translate_io_error(error));
    }
  }
  // The kinds a file operation meets are worded, not numbered.
  for (const int value :
       {EPERM,     ENOENT, EINTR,  EIO,     ENXIO,  EAGAIN,  ENOMEM,       EACCES,    EBUSY,
        EEXIST,    EXDEV,  ENODEV, ENOTDIR, EISDIR, EINVAL,  ENFILE,       EMFILE,    ETXTBSY,
        EFBIG,     ENOSPC, ESPIPE, EROFS,   EMLINK, EPIPE,   ENAMETOOLONG, ENOTEMPTY, ELOOP,
        EOVERFLOW, EDQUOT, ESTALE, ENOTSUP, ENOSYS, EUCLEAN, ENOMEDIUM}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(describe_io_error({value, std::system_category()}).starts_with("chyba systému"));
  }
  EXPECT_EQ(describe_io_error({ECHRNG, std::system_category()}),
            "chyba systému č. " + std::to_string(ECHRNG));
}

}  // namespace
}  // namespace trevalo::io
