#include "grade.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace trevalo;
using namespace trevalo::ukol;

// Restores the test process's CPUs however the test ends.
class OneCpu {
 public:
  OneCpu() {
    CPU_ZERO(&saved_);
    ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ok_ = ok_ && ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCpu() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

TEST(Grading, DefaultThreadsFollowTheCpusTheProcessMayUse) {
  const fs::path folder =
      fs::temp_directory_path() / ("trevalo-grade-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::vector<Submission> submissions;
  for (int k = 0; k < 64; ++k) {
    const fs::path path = folder / ("s" + std::to_string(k) + ".trv");
    std::ofstream(path) << "x: input 1\n";
    submissions.push_back({.path = path,
                           .shown = path.filename().string(),
                           .student = path.stem().string(),
                           .program = path,
                           .problem = {},
                           .remark = {}});
  }
  Exercise exercise;
  exercise.tests.push_back(
      ExerciseTest{.name = "t",
                   .points = 1,
                   .hidden = false,
                   .cases = {{{"1 2\n", std::nullopt}, Outcome{Outcome::Kind::Line, "1 2", 0}}},
                   .random = {}});
  std::set<std::thread::id> threads;
  std::mutex lock;
  {
    const OneCpu one;
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(usable_cpus(), 1U);
    const auto rows = grade_class(exercise, submissions, 0, [&](const GradedEntry&) {
      const std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(rows.size(), submissions.size());
    EXPECT_EQ(rows[0].total, 1U);
  }
  fs::remove_all(folder);
  EXPECT_EQ(threads.size(), 1U);
}

TEST(Grading, ReadingRefusesALinkWhenGrading) {
  const fs::path folder =
      fs::temp_directory_path() / ("trevalo-grade-link-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "reseni.trv") << "x: input 1\n";
  fs::create_symlink(folder / "reseni.trv", folder / "odkaz.trv");
  const auto refused = read_submission(folder / "odkaz.trv", Links::Refuse);
  const auto followed = read_submission(folder / "odkaz.trv", Links::Follow);
  fs::remove_all(folder);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "odkaz (symbolický) se nehodnotí; odevzdává se soubor sám, ne odkaz na jiný");
  ASSERT_TRUE(followed.has_value());
  EXPECT_EQ(*followed, "x: input 1\n");
}

}  // namespace
