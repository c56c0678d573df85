#include "runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "scene.h"

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "imggraybin-test.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// Waits for the child to end, signalling it on the way where the options say so; returns its
// wait status, and what it used in `usage`.
int waitfor(pid_t child, const RunOptions& options, rusage& usage) {
  int wstatus = 0;
  bool signalled = false;
  while (true) {
    const bool waiting = options.interrupt && !signalled;
    const pid_t ended = wait4(child, &wstatus, waiting ? WNOHANG : 0, &usage);
    if (ended == child) {
      return wstatus;
    }
    if (ended != 0) {
      throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    if (options.interrupt->ready()) {
      kill(child, options.interrupt->signal);
      signalled = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

// Where the child's standard streams go, and the highest descriptor it may hold.
struct ChildStreams {
  const char* inpath;
  const char* outpath;
  const char* errpath;
  int terminal;  // standard error, where not -1
  int descriptorlimit;
};

// In the forked child: its streams, working folder and limits set, the program started in it.
// Only async-signal-safe calls from here to exec.
[[noreturn]] void becomeprogram(char* const* argv, const std::filesystem::path& workdir,
                                const RunOptions& options, const ChildStreams& streams) {
  const int out = open(streams.outpath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = streams.terminal >= 0 ? streams.terminal
                                        : open(streams.errpath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = open(streams.inpath, O_RDONLY);
  if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
    _exit(127);
  }
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < streams.descriptorlimit; ++fd) {
      close(fd);
    }
  }
  if (chdir(workdir.c_str()) != 0 || (options.removeworkdir && rmdir(workdir.c_str()) != 0)) {
    _exit(127);
  }
  for (const RunOptions::Limit& limit : options.limits) {
    const rlimit both{limit.value, limit.value};
    if (setrlimit(limit.resource, &both) != 0) {
      _exit(127);
    }
  }
  execv(argv[0], argv);
  _exit(127);
}

// Reads a pseudo-terminal while the program runs, so that it never waits for room to write;
// the reads end once the program's end of it is closed.
class TerminalReader {
 public:
  explicit TerminalReader(int terminal)
      : terminal_(terminal), reader_([this] {
          std::array<char, 4096> chunk{};
          for (ssize_t got = 0; (got = read(terminal_, chunk.data(), chunk.size())) > 0;) {
            written_.append(chunk.data(), static_cast<std::size_t>(got));
          }
        }) {}
  ~TerminalReader() {
    if (reader_.joinable()) {
      reader_.join();
    }
    close(terminal_);
  }
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  // What the program wrote there, once it has ended.
  std::string finish() {
    reader_.join();
    return written_;
  }

 private:
  int terminal_;
  std::string written_;
  std::thread reader_;
};

}  // namespace

Outcome runprogram(const std::filesystem::path& program, const std::filesystem::path& workdir,
                   const RunOptions& options) {
  // The captured streams go beside the working folder, not into it.
  ScratchDir capture;
  const auto outpath = capture.path() / "stdout";
  const auto errpath = capture.path() / "stderr";
  const std::filesystem::path inpath = options.input.empty()
                                           ? std::filesystem::path("/dev/null")
                                           : std::filesystem::absolute(options.input);

  std::vector<std::string> words{program.string()};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv(words.size() + 1, nullptr);  // ends with the null exec wants
  std::transform(words.begin(), words.end(), argv.begin(),
                 [](std::string& word) { return word.data(); });

  // The highest descriptor the child can hold, for closing them one by one where the kernel
  // has no close_range (before Linux 5.9).
  rlimit descriptors{};
  if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
    throw std::system_error(errno, std::generic_category(), "getrlimit");
  }
  const int descriptorlimit = descriptors.rlim_cur == RLIM_INFINITY || descriptors.rlim_cur > 65536
                                  ? 65536
                                  : static_cast<int>(descriptors.rlim_cur);

  int terminal = -1;  // the pseudo-terminal's two ends, where standard error is one
  int terminalend = -1;
  if (options.terminal && openpty(&terminal, &terminalend, nullptr, nullptr, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  const pid_t child = fork();
  if (child < 0) {
    throw std::system_error(errno, std::generic_category(), "fork");
  }
  if (child == 0) {
    becomeprogram(argv.data(), workdir, options,
                  {inpath.c_str(), outpath.c_str(), errpath.c_str(), terminalend, descriptorlimit});
  }
  std::optional<TerminalReader> terminalreader;
  if (options.terminal) {
    close(terminalend);
    terminalreader.emplace(terminal);
  }
  rusage usage{};
  const int wstatus = waitfor(child, options, usage);
  Outcome outcome;
  outcome.peakkilobytes = usage.ru_maxrss;
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  outcome.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  const auto out = readbytes(outpath);
  outcome.out.assign(out.begin(), out.end());
  if (terminalreader) {
    outcome.err = terminalreader->finish();
  } else {
    const auto err = readbytes(errpath);
    outcome.err.assign(err.begin(), err.end());
  }
  return outcome;
}

namespace {

// Runs the program with the output folder after its arguments.
Outcome runinto(const std::filesystem::path& program, const std::filesystem::path& workdir,
                const std::vector<std::string>& arguments, const std::filesystem::path& output) {
  RunOptions options;
  options.arguments = arguments;
  options.arguments.push_back(output.string());
  return runprogram(program, workdir, options);
}

// Holds an exclusive lock on a file while it lives: one test process at a time makes a shared
// run, and the others wait for it rather than make it too.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path)
      : descriptor_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (descriptor_ < 0 || flock(descriptor_, LOCK_EX) != 0) {
      throw std::system_error(errno, std::generic_category(), "lock " + path.string());
    }
  }
  ~FileLock() { close(descriptor_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int descriptor_;
};

void writetext(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

Outcome runshared(const std::filesystem::path& program, const std::filesystem::path& workdir,
                  const std::vector<std::string>& arguments, const std::filesystem::path& output) {
  const char* shared = std::getenv("IMGGRAY_TEST_RENDERS");
  if (shared == nullptr || *shared == '\0') {
    return runinto(program, workdir, arguments, output);
  }
  const std::filesystem::path folder(shared);
  std::filesystem::create_directories(folder);
  // The run's name: the program and its arguments, hashed.
  std::string run = program.string();
  for (const std::string& argument : arguments) {
    run += '\0' + argument;
  }
  const std::filesystem::path kept = folder / std::to_string(std::hash<std::string>{}(run));
  const FileLock lock(kept.string() + ".lock");
  if (!std::filesystem::exists(kept)) {
    // Made whole beside the folder, then renamed into place.
    const std::filesystem::path making = kept.string() + ".making";
    std::filesystem::remove_all(making);
    std::filesystem::create_directory(making);
    const Outcome made = runinto(program, workdir, arguments, making / "files");
    if (made.status != 0) {
      std::filesystem::remove_all(making);
      return runinto(program, workdir, arguments, output);
    }
    writetext(making / "stdout", made.out);
    writetext(making / "stderr", made.err);
    std::filesystem::rename(making, kept);
  }
  std::filesystem::copy(kept / "files", workdir / output, std::filesystem::copy_options::recursive);
  Outcome outcome;
  outcome.status = 0;
  outcome.out = readtext(kept / "stdout");
  outcome.err = readtext(kept / "stderr");
  return outcome;
}

WrittenTree::WrittenTree(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments)
    : outcome(runshared(program, dir.path(), arguments, dir.path())) {}
