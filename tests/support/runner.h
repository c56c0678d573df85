// Runs a built program as a user's shell would: in a working folder of the test's choosing, with
// standard input from /dev/null (or a file), its standard output and error captured, no other
// descriptor inherited, and optional resource limits; reports how it ended.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether this build is under AddressSanitizer (GCC and clang say so in their own ways). It
// reserves terabytes of address space and holds freed memory back for a while, so a limit on
// address space, or a program's peak memory, means nothing for the programs it built.
#if defined(__SANITIZE_ADDRESS__)
#define IMGGRAY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGGRAY_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef IMGGRAY_ADDRESS_SANITIZER
inline constexpr bool addresssanitizer = true;
#else
inline constexpr bool addresssanitizer = false;
#endif

struct Outcome {
  int status = -1;  // exit status, or -1 if the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  long peakkilobytes = 0;  // the most memory it held at once (its peak resident set)
};

struct RunOptions {
  std::vector<std::string> arguments;
  // Standard input from this file; from /dev/null where empty.
  std::filesystem::path input;
  // Remove the working folder after entering it and before starting the program: a folder in
  // which nothing can be created, not even by root.
  bool removeworkdir = false;
  // Limits set in the child before it starts the program (soft and hard alike), as `ulimit`
  // would set them.
  struct Limit {
    int resource;  // RLIMIT_*
    rlim_t value;
  };
  std::vector<Limit> limits;
  // Sent to the program once `ready` says so, asked every few milliseconds while it runs.
  struct Interrupt {
    int signal;
    std::function<bool()> ready;
  };
  std::optional<Interrupt> interrupt;
  // Standard error a terminal (a new pseudo-terminal's), as in an interactive shell; what the
  // program writes there is captured as `err`, the terminal's line endings (\r\n) and all.
  bool terminal = false;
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

// Runs `program` with `arguments` followed by `output` (a folder that is empty or not there yet)
// in `workdir`, as runprogram does. Where the test run shares its renders (CTest names a folder
// for them in IMGGRAY_TEST_RENDERS, emptied before the first test), a run that ends with status
// 0 is kept there, and the same program with the same arguments again in any test gets a copy of
// its files and its output: a render's bytes depend on its arguments alone, so one made twice
// proves nothing more. Without the variable, every run is made afresh.
Outcome runshared(const std::filesystem::path& program, const std::filesystem::path& workdir,
                  const std::vector<std::string>& arguments, const std::filesystem::path& output);

// A program's output: run once with the given arguments followed by a fresh scratch folder, which
// it writes into (a copy of the same run's where the test run shares renders, see runshared);
// the folder is removed with the object.
struct WrittenTree {
  WrittenTree(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  ScratchDir dir;
  Outcome outcome;
};
