// SPDX-License-Identifier: MIT
#include "tests/driver/run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Declared here so that posix_spawn can pass the test's own environment on to the driver.
extern char** environ;

namespace graviks::driver_test {
namespace {

// A file in the test's temporary folder, removed when done.
class TempFile {
 public:
  // mkstemp fills in the six X's in place and creates the file. Its descriptor is closed at once,
  // and ofstream reopens the file to write `contents`, so an empty string leaves an empty file
  // that already exists. Failure to create the file throws runtime_error.
  explicit TempFile(const std::string& contents = {}) {
    std::string pattern = tempFolder() + "/graviks-driver-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create a file in " + tempFolder());
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  // Copying is deleted so that no two objects unlink the same path.
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  std::string read() const {
    std::ostringstream s;
    s << std::ifstream(path_, std::ios::binary).rdbuf();
    return s.str();
  }

 private:
  // Uses TMPDIR only when it is set and not empty, and /tmp otherwise.
  static std::string tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
  }
  std::string path_;
};

}  // namespace

// getline splits at '\n' and drops it, and a last line with no newline still counts, so "a\nb" and
// "a\nb\n" both give {"a", "b"}.
std::vector<std::string> Outcome::lines() const {
  std::vector<std::string> result;
  std::istringstream s(out);
  for (std::string line; std::getline(s, line);) result.push_back(line);
  return result;
}

namespace {

// Runs the driver with its three standard streams opened on the files named; a null output path
// means the file `out` is used and read back, an empty path that the stream is closed.
Outcome spawn(const std::vector<std::string>& args, const std::string& inputPath,
              const std::string* outputPath) {
  // Both files are created even when an output path is given; in that case `out` stays unused.
  const TempFile out;
  const TempFile err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // No O_CREAT is passed, so each opened path must already exist; the temporary files exist
  // because TempFile created them.
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  if (inputPath.empty()) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  }
  if (outputPath && outputPath->empty()) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(
        &actions, 1, outputPath ? outputPath->c_str() : out.path().c_str(), O_WRONLY | O_TRUNC, 0);
  }

  // `words` keeps the strings alive while `argv` points into them, and argv[0] is the driver's
  // path. The list ends in nullptr, as exec requires.
  std::vector<std::string> words{GRAVIKS_HEADLESS};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, takes argv[0] as a path and does not search PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + GRAVIKS_HEADLESS);
  int status = 0;
  // Retries only when a signal interrupts the wait; any other error leaves `status` at 0.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Outcome run;
  // A run ended by a signal gets 128 plus the signal number, as shells report it, so SIGKILL (9)
  // gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (outputPath == nullptr) run.out = out.read();
  run.err = err.read();
  return run;
}

}  // namespace

Outcome runDriver(const std::vector<std::string>& args, const std::optional<std::string>& input) {
  // Without `input`, standard input is an empty file that reads end-of-file at once. It is never
  // closed, because a TempFile path is never empty.
  const TempFile in(input.value_or(""));
  return spawn(args, in.path(), nullptr);
}

Outcome runDriverOn(const std::vector<std::string>& args, const std::string& inputPath,
                    const std::string& outputPath) {
  return spawn(args, inputPath, &outputPath);
}

Outcome runScript(const std::string& script, const std::vector<std::string>& options) {
  // The file outlives the run, and its path goes after the options, so the driver gets the options
  // first.
  const TempFile file(script);
  std::vector<std::string> args = options;
  args.push_back(file.path());
  return runDriver(args);
}

}  // namespace graviks::driver_test
