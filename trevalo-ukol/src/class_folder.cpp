#include "class_folder.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "reports.hpp"
#include "trevalo/platform/io.hpp"

namespace trevalo::ukol {

namespace fs = std::filesystem;

bool is_program_name(const fs::path& name) {
  return name.extension() == ".trv" || name.extension() == ".txt";
}

namespace {

std::string in_quotes(std::string_view shown) {
  return "„" + std::string(shown) + "“";
}

// A student's folder: exactly one program, none of them a link.
void read_student_folder(Submission& submission) {
  std::error_code error;
  fs::directory_iterator inner(submission.path, error);
  if (error) {
    submission.problem = "složku nejde přečíst: " + io::describe_io_error(error);
    return;
  }
  std::vector<fs::path> programs;
  std::vector<std::string> links;
  for (const fs::directory_entry& item : inner) {
    const fs::path name = item.path().filename();
    if (name.string().starts_with(".") || !is_program_name(name)) continue;
    std::error_code ignored;
    if (fs::is_symlink(item.symlink_status(ignored)))
      links.push_back(name.string());
    else
      programs.push_back(item.path());
  }
  if (!links.empty()) {
    std::ranges::sort(links);
    submission.problem =
        "program " + in_quotes(display_path(links.front())) +
        " ve složce je odkaz (symbolický); odkazy se nehodnotí, odevzdává se soubor sám";
    return;
  }
  std::ranges::sort(programs);
  if (programs.size() == 1) {
    submission.program = programs.front();
  } else if (programs.empty()) {
    submission.problem = "ve složce není žádný program (.trv nebo .txt)";
  } else {
    submission.problem =
        "ve složce je víc programů (.trv nebo .txt): " + std::to_string(programs.size());
  }
}

// What one entry is; `key` gets the student's name (raw) when it stands for one.
Submission classify(const fs::directory_entry& entry, std::string& key) {
  const fs::path& path = entry.path();
  const std::string name = path.filename().string();
  Submission submission{.path = path,
                        .shown = display_path(name),
                        .student = {},
                        .program = {},
                        .problem = {},
                        .remark = {}};
  std::error_code ignored;
  const fs::file_status status = entry.symlink_status(ignored);
  const bool program_name = is_program_name(path.filename());
  if (name.starts_with(".")) {
    submission.problem = fs::is_directory(status)
                             ? "skrytá složka (jméno začíná tečkou) se nehodnotí"
                             : "skrytý soubor (jméno začíná tečkou) se nehodnotí";
    return submission;
  }
  if (fs::is_symlink(status)) {
    submission.problem =
        "odkaz (symbolický) se nehodnotí; odevzdává se soubor sám, ne odkaz na jiný";
    // Where it leads is looked at (not read) only to tell a student's folder.
    if (program_name)
      key = path.stem().string();
    else if (fs::is_directory(path, ignored))
      key = name;
    return submission;
  }
  if (fs::is_directory(status)) {
    key = name;
    read_student_folder(submission);
    return submission;
  }
  if (!program_name) {
    submission.problem = "není program: hodnotí se soubory .trv a .txt a složky s jedním z nich";
    return submission;
  }
  key = path.stem().string();
  // Other kinds of file by a program's name (a FIFO, a device) are refused
  // when read, with the reason.
  submission.program = path;
  return submission;
}

}  // namespace

std::expected<std::vector<Submission>, std::string> find_submissions(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected("nepodařilo se otevřít složku " + display_path(folder.string()) + ": " +
                           io::describe_io_error(error));
  }
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  if (error) {
    return std::unexpected("nepodařilo se přečíst složku " + display_path(folder.string()) + ": " +
                           io::describe_io_error(error));
  }
  std::ranges::sort(entries, {}, [](const fs::directory_entry& entry) {
    return entry.path().filename().string();
  });

  std::vector<Submission> submissions;
  submissions.reserve(entries.size());
  std::map<std::string, std::vector<std::size_t>> by_student;
  for (const fs::directory_entry& entry : entries) {
    std::string key;
    submissions.push_back(classify(entry, key));
    if (!key.empty()) by_student[key].push_back(submissions.size() - 1);
  }

  // One entry per student is the student's: the first gradable one, else the
  // first. The others are graded never, and both sides say so.
  std::vector<std::pair<std::size_t, std::string>> owners;  // index, raw name
  for (const auto& [key, indices] : by_student) {
    const auto gradable = std::ranges::find_if(
        indices, [&](std::size_t k) { return submissions[k].problem.empty(); });
    const std::size_t owner = gradable != indices.end() ? *gradable : indices.front();
    Submission& student = submissions[owner];
    student.student = display_path(key);
    owners.emplace_back(owner, key);
    std::string others;
    for (const std::size_t k : indices) {
      if (k == owner) continue;
      Submission& other = submissions[k];
      const std::string own = other.problem;
      other.program.clear();
      other.problem = "další odevzdání studenta " + in_quotes(student.student) +
                      ", nehodnotí se (hodnotí se " + in_quotes(student.shown) + ")";
      if (!own.empty()) other.problem += "; " + own;
      others += (others.empty() ? "" : ", ") + in_quotes(other.shown);
    }
    if (!others.empty()) student.remark = "student odevzdal víckrát, nehodnoceno: " + others;
  }

  // Names that differ only where showing them replaces something (control
  // characters, invalid UTF-8) are different students with ids of their own.
  std::ranges::sort(owners);
  std::map<std::string, std::vector<std::size_t>> by_shown;
  std::set<std::string> taken;
  for (const auto& [index, key] : owners) {
    by_shown[submissions[index].student].push_back(index);
    taken.insert(submissions[index].student);
  }
  for (const auto& [shown, indices] : by_shown) {
    if (indices.size() < 2) continue;
    std::string files;
    for (const std::size_t k : indices)
      files += (files.empty() ? "" : ", ") + in_quotes(submissions[k].shown);
    unsigned number = 1;
    for (std::size_t j = 0; j < indices.size(); ++j) {
      Submission& submission = submissions[indices[j]];
      if (j > 0) {
        std::string id;
        do id = shown + " (" + std::to_string(++number) + ")";
        while (taken.contains(id));
        taken.insert(id);
        submission.student = id;
      }
      if (!submission.remark.empty()) submission.remark += "; ";
      submission.remark += "jména studentů se zobrazují stejně (" + files + "), rozlišeno jako " +
                           in_quotes(submission.student);
    }
  }
  return submissions;
}

bool lies_within(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return false;
  const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) return false;
  if (base.filename().empty()) base = base.parent_path();
  const auto [in_base, in_target] = std::ranges::mismatch(base, target);
  return in_base == base.end();
}

}  // namespace trevalo::ukol
