// Runs a built program as a user would: in a working folder of the test's choosing, with its
// standard output and error captured, and reports how it ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Outcome {
  int status = -1;  // exit status, or -1 if the program did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::string> arguments;
  // Remove the working folder after entering it and before starting the program: a folder in
  // which nothing can be created, not even by root.
  bool removeworkdir = false;
};

Outcome runprogram(const std::filesystem::path& program, const std::filesystem::path& workdir,
                   const RunOptions& options = {});

// A fresh, empty folder under the system's temporary folder, removed again on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
