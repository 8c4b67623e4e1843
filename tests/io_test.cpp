#include "trevalo/platform/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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
      {"long, a character across the first 64 KiB", std::string(65535, 'a') + "č" + long_text, true},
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
  EXPECT_EQ(from_fifo.error(), make_error_code(Errc::NotRegularFile));
  EXPECT_EQ(translate_io_error(from_fifo.error()), "není obyčejný soubor");
  const auto folder = read_file(dir.path(), options);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), make_error_code(Errc::NotRegularFile));
  const auto large = read_file(dir.file("large", "123456789"), options);
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(translate_io_error(large.error()), "soubor je moc velký");
  EXPECT_EQ(read_file(dir.file("bytes", "1 \xff 2"), options), "1 \xff 2");
  EXPECT_TRUE(read_file(dir.path() + "/missing", options).error() ==
              std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace trevalo::io
