#include "trevalo/platform/output_file.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace trevalo::io {
namespace {

// A fresh folder, removed with what it holds at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "trevalo_out_XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string at(const std::string& name) const { return path_ + "/" + name; }
  std::string file(const std::string& name, const std::string& content) const {
    std::ofstream(at(name), std::ios::binary) << content;
    return at(name);
  }
  // The names in the folder, so a leftover temporary file shows.
  [[nodiscard]] std::set<std::string> names() const {
    std::set<std::string> out;
    DIR* dir = ::opendir(path_.c_str());
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") out.insert(name);
    }
    ::closedir(dir);
    return out;
  }

 private:
  std::string path_;
};

std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct stat lstat_of(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(WriteOutputFile, NewAndReplacedRegularFiles) {
  const TempDir dir;
  const std::string fresh = dir.at("new.csv");
  ASSERT_TRUE(write_output_file(fresh, "a,b\r\n"));
  EXPECT_EQ(content(fresh), "a,b\r\n");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(lstat_of(fresh).st_mode & 07777, 0666 & ~mask);

  const std::string old = dir.file("old.txt", "a much longer old content\n");
  ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
  const ino_t before = lstat_of(old).st_ino;
  ASSERT_TRUE(write_output_file(old, "new\n"));
  EXPECT_EQ(content(old), "new\n");
  EXPECT_EQ(lstat_of(old).st_mode & 07777, 0640);
  // Replaced by a rename, not rewritten in place.
  EXPECT_NE(lstat_of(old).st_ino, before);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"new.csv", "old.txt"}));
}

// The temporary file has a name of its own: a file the old scheme would
// have used (FILE.tmp) stays as it was.
TEST(WriteOutputFile, LeavesFileTmpAlone) {
  const TempDir dir;
  const std::string tmp = dir.file("out.csv.tmp", "someone else's\n");
  ASSERT_TRUE(write_output_file(dir.at("out.csv"), "mine\n"));
  EXPECT_EQ(content(dir.at("out.csv")), "mine\n");
  EXPECT_EQ(content(tmp), "someone else's\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"out.csv", "out.csv.tmp"}));
}

// A link stays a link; what it finally leads to gets the bytes, also through
// a chain of links and a relative target, and a link that leads nowhere yet
// creates its target.
TEST(WriteOutputFile, FollowsSymbolicLinks) {
  const TempDir dir;
  ASSERT_EQ(::mkdir(dir.at("sub").c_str(), 0700), 0);
  const std::string target = dir.file("sub/real.txt", "old\n");
  ASSERT_EQ(::symlink("sub/real.txt", dir.at("first").c_str()), 0);
  ASSERT_EQ(::symlink("first", dir.at("second").c_str()), 0);
  ASSERT_TRUE(write_output_file(dir.at("second"), "through two links\n"));
  EXPECT_TRUE(S_ISLNK(lstat_of(dir.at("first")).st_mode));
  EXPECT_TRUE(S_ISLNK(lstat_of(dir.at("second")).st_mode));
  EXPECT_EQ(content(target), "through two links\n");

  ASSERT_EQ(::symlink("sub/later.txt", dir.at("dangling").c_str()), 0);
  ASSERT_TRUE(write_output_file(dir.at("dangling"), "created\n"));
  EXPECT_TRUE(S_ISLNK(lstat_of(dir.at("dangling")).st_mode));
  EXPECT_EQ(content(dir.at("sub/later.txt")), "created\n");
}

// A device is written where it is and stays a device. The node is made here
// with mknod (as root, which CI is), never the system's own.
TEST(WriteOutputFile, DeviceStaysADevice) {
  const TempDir dir;
  const std::string null = dir.at("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod is not permitted here";
  }
  ASSERT_TRUE(write_output_file(null, "gone\n"));
  const struct stat after = lstat_of(null);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, ::makedev(1, 3));
  // Through a link as well.
  ASSERT_EQ(::symlink("null", dir.at("link").c_str()), 0);
  ASSERT_TRUE(write_output_file(dir.at("link"), "gone\n"));
  EXPECT_TRUE(S_ISCHR(lstat_of(null).st_mode));
  EXPECT_EQ(dir.names(), (std::set<std::string>{"link", "null"}));
}

TEST(WriteOutputFile, Failures) {
  const TempDir dir;
  ASSERT_EQ(::symlink("loop", dir.at("loop").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.at("folder").c_str(), 0700), 0);
  const struct {
    std::string path;
    std::errc error;
  } cases[] = {
      {dir.at("folder"), std::errc::is_a_directory},
      {dir.at("loop"), std::errc::too_many_symbolic_link_levels},
      {dir.at("missing/out.txt"), std::errc::no_such_file_or_directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto written = write_output_file(c.path, "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.error);
  }
  EXPECT_EQ(dir.names(), (std::set<std::string>{"folder", "loop"}));
}

}  // namespace
}  // namespace trevalo::io
