// SPDX-License-Identifier: MIT
// The desktop's store on real file systems: a read-only one, a full one, documents that are no
// files, several processes at once, and processes killed in the middle of a write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editions/edition.h"
#include "platform/desktop/player_folders.h"
#include "platform/keeper.h"
#include "platform/posix/folder_store.h"
#include "platform/scores.h"
#include "script/saved_game.h"
#include "tests/lib/quiet_host.h"
#include "tests/lib/sanitizers.h"

namespace graviks::platform {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with whatever was mounted on it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "graviks-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    for (const fs::path& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  // A tmpfs of the given options on a new folder inside; false when this process may not mount
  // (only root may).
  bool mountTmpfs(const std::string& name, const std::string& options, unsigned long flags = 0) {
    if (::geteuid() != 0 || !privateMounts()) return false;
    const fs::path where = path_ / name;
    fs::create_directory(where);
    if (::mount("tmpfs", where.c_str(), "tmpfs", flags, options.c_str()) != 0) return false;
    mounts_.push_back(where);
    return true;
  }

 private:
  // The test's mounts go into a mount namespace of its own, so that none outlives the process.
  static bool privateMounts() {
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
  }

  fs::path path_;
  std::vector<fs::path> mounts_;
};

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    found.insert(e.path().filename().string());
  }
  return found;
}

// Lines of the messages that start with the program's name, one line each.
int messageLines(const std::string& messages) {
  int lines = 0;
  std::istringstream in(messages);
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.rfind("Graviks: ", 0), 0u) << line;
    ++lines;
  }
  return lines;
}

class StoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp.path() / "data" / "graviks"; }
  FolderStore store() { return FolderStore(folder().string(), "Graviks", messages); }

  TempFolder temp;
  std::ostringstream messages;
};

TEST_F(StoreTest, ReadsNothingTextOrUnreadable) {
  fs::create_directories(folder());
  ::mkfifo((folder() / "pipe").c_str(), 0600);
  fs::create_directory(folder() / "folder");
  put(folder() / "text", "a\nb\n");
  put(folder() / "empty", "");
  put(folder() / "huge", std::string(kMaxDocumentBytes + 1, 'x'));
  // A game kept at a level of tens of thousands of rock elements.
  const std::string large(std::size_t{3} << 20, 'r');
  put(folder() / "large", large);
  struct Case {
    const char* name;
    Document::Kind kind;
    std::string text;
  } cases[] = {
      {"missing", Document::Kind::kNone, ""},
      {"text", Document::Kind::kText, "a\nb\n"},
      {"empty", Document::Kind::kText, ""},
      {"large", Document::Kind::kText, large},
      // A named pipe must not hang the game waiting for a writer.
      {"pipe", Document::Kind::kUnreadable, "not a regular file"},
      {"folder", Document::Kind::kUnreadable, "not a regular file"},
      {"huge", Document::Kind::kUnreadable, "larger than any the game writes"},
  };
  FolderStore s = store();
  for (const Case& c : cases) {
    const Document d = s.read(c.name);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    EXPECT_EQ(d.text, c.text) << c.name;
  }
  EXPECT_EQ(messages.str(), "");
}

TEST_F(StoreTest, ReplacesWholeAndMakesTheFolderPrivate) {
  FolderStore s = store();
  // Reading makes no folder: only a write does.
  EXPECT_EQ(s.read("scores-sound").kind, Document::Kind::kNone);
  EXPECT_FALSE(fs::exists(temp.path() / "data"));
  ASSERT_TRUE(s.replace("scores-sound", "first\n"));
  ASSERT_TRUE(s.replace("scores-sound", "second\n"));
  EXPECT_EQ(contents(folder() / "scores-sound"), "second\n");
  // Nothing left beside it but the lock file.
  EXPECT_EQ(names(folder()), (std::set<std::string>{"scores-sound", ".scores-sound.lock"}));
  for (const fs::path& made : {temp.path() / "data", folder()}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  // A folder that exists keeps its permissions.
  fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(s.replace("scores-silent", "x\n"));
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(messages.str(), "");
}

TEST_F(StoreTest, KeepsAsideUnderNamesOfTheirOwn) {
  FolderStore s = store();
  fs::create_directories(folder());
  // Three damaged documents within the same second: none overwrites an earlier one.
  for (const std::string text : {"one", "two", "three"}) {
    put(folder() / "scores-sound", text);
    ASSERT_TRUE(s.setAside("scores-sound", "line 1: not a table"));
  }
  EXPECT_FALSE(fs::exists(folder() / "scores-sound"));
  std::set<std::string> kept;
  for (const std::string& name : names(folder())) {
    if (name.rfind("scores-sound.damaged-", 0) == 0) kept.insert(contents(folder() / name));
  }
  EXPECT_EQ(kept, (std::set<std::string>{"one", "two", "three"}));
  // One line each, naming the file, why and where it went.
  EXPECT_EQ(messageLines(messages.str()), 3);
  EXPECT_NE(messages.str().find((folder() / "scores-sound").string() +
                                " cannot be used (line 1: not a table): kept aside as "
                                "scores-sound.damaged-"),
            std::string::npos)
      << messages.str();
  // Nothing to keep aside is no failure.
  messages.str("");
  EXPECT_TRUE(s.setAside("scores-sound", "gone"));
  EXPECT_EQ(messages.str(), "");
}

TEST_F(StoreTest, UpdateKeepsTheDamagedAsideBeforeWriting) {
  FolderStore s = store();
  fs::create_directories(folder());
  put(folder() / "scores-sound", "damaged");
  std::string seen;
  ASSERT_TRUE(s.update("scores-sound", [&](const Document& d) {
    seen = d.text;
    return Change{"line 1: not a table", "fresh\n"};
  }));
  EXPECT_EQ(seen, "damaged");
  EXPECT_EQ(contents(folder() / "scores-sound"), "fresh\n");
  EXPECT_EQ(messageLines(messages.str()), 1);

  // An unreadable document is kept aside even when the merge does not say so.
  messages.str("");
  fs::remove(folder() / "scores-sound");
  fs::create_directory(folder() / "scores-sound");
  ASSERT_TRUE(s.update("scores-sound", [](const Document& d) {
    EXPECT_EQ(d.kind, Document::Kind::kUnreadable);
    return Change{std::nullopt, "fresh\n"};
  }));
  EXPECT_EQ(contents(folder() / "scores-sound"), "fresh\n");
  EXPECT_EQ(messageLines(messages.str()), 1);
  EXPECT_NE(messages.str().find("(not a regular file)"), std::string::npos) << messages.str();

  // A merge that changes nothing writes nothing.
  messages.str("");
  const auto before = fs::last_write_time(folder() / "scores-sound");
  ASSERT_TRUE(s.update("scores-sound", [](const Document&) { return Change{}; }));
  EXPECT_EQ(fs::last_write_time(folder() / "scores-sound"), before);
  EXPECT_EQ(messages.str(), "");
}

// A folder where nothing can be written: the write fails with one message, the old document
// stays, and the next read still has it.
void expectWriteRefused(FolderStore& s, const fs::path& folder, const std::string& old,
                        const std::ostringstream& messages, const std::string& why) {
  EXPECT_FALSE(s.replace("scores-sound", "new\n"));
  // Tried again (as the kept game is every few seconds) while nothing changed: said once.
  EXPECT_FALSE(s.replace("scores-sound", "newer\n"));
  EXPECT_EQ(messageLines(messages.str()), 1);
  EXPECT_NE(messages.str().find(why), std::string::npos) << messages.str();
  const Document d = s.read("scores-sound");
  if (old.empty()) {
    EXPECT_EQ(d.kind, Document::Kind::kNone);
  } else {
    EXPECT_EQ(d.text, old);
    EXPECT_EQ(contents(folder / "scores-sound"), old);
  }
}

TEST_F(StoreTest, ReadOnlyFolder) {
  if (temp.mountTmpfs("data", "size=64k")) {
    // A read-only file system, as root sees one: a mount, not mere permissions, which root passes.
    fs::create_directories(folder());
    put(folder() / "scores-sound", "old\n");
    ASSERT_EQ(
        ::mount(nullptr, (temp.path() / "data").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
        0);
    FolderStore s = store();
    expectWriteRefused(s, folder(), "old\n", messages, "Read-only file system");
  } else {
    fs::create_directories(folder());
    put(folder() / "scores-sound", "old\n");
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    FolderStore s = store();
    expectWriteRefused(s, folder(), "old\n", messages, "Permission denied");
  }
}

TEST_F(StoreTest, FolderThatCannotBeMade) {
  // The data folder's parent is a file.
  put(temp.path() / "data", "");
  FolderStore s = store();
  expectWriteRefused(s, folder(), "", messages, "cannot make the folder");
}

TEST_F(StoreTest, FullFileSystem) {
  if (!temp.mountTmpfs("data", "size=64k")) {
    GTEST_SKIP() << "mounting a small file system needs root: the full file system is not tried";
  }
  fs::create_directories(folder());
  FolderStore s = store();
  ASSERT_TRUE(s.replace("scores-sound", "old\n"));
  // Fill the file system, then ask for more than any space left.
  {
    std::ofstream filler(temp.path() / "data" / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block;
  }
  EXPECT_FALSE(s.replace("scores-sound", std::string(32768, 'n')));
  EXPECT_FALSE(s.replace("scores-sound", std::string(32768, 'm')));
  EXPECT_EQ(messageLines(messages.str()), 1);
  EXPECT_NE(messages.str().find("No space left on device"), std::string::npos) << messages.str();
  EXPECT_EQ(contents(folder() / "scores-sound"), "old\n");
  // The temporary file went too.
  EXPECT_EQ(names(folder()), (std::set<std::string>{"scores-sound", ".scores-sound.lock"}));
  // Room again: the next write goes through.
  fs::remove(temp.path() / "data" / "filler");
  EXPECT_TRUE(s.replace("scores-sound", "new\n"));
  EXPECT_EQ(contents(folder() / "scores-sound"), "new\n");
  // Full again: news again, after a write that went through.
  {
    std::ofstream filler(temp.path() / "data" / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block;
  }
  EXPECT_FALSE(s.replace("scores-sound", std::string(32768, 'n')));
  EXPECT_EQ(messageLines(messages.str()), 2);
}

// Runs `child` in a new process; its exit status is whether it returned true.
pid_t spawn(const std::function<bool()>& child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child() ? 0 : 1);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(StoreTest, ProcessesUpdatingAtOnceAllKeepTheirChange) {
  constexpr int kProcesses = 6;
  // All start together once the pipe closes; each holds the document a while before writing, so
  // that without the lock they would overwrite one another's lines.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(spawn([&, i] {
      ::close(gate[1]);
      char byte;
      while (::read(gate[0], &byte, 1) > 0) {
      }
      std::ostringstream quiet;
      FolderStore s(folder().string(), "Graviks", quiet);
      return s.update("scores-sound", [i](const Document& d) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Change{std::nullopt, d.text + std::to_string(i) + "\n"};
      });
    }));
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t child : children) EXPECT_EQ(waitFor(child), 0);
  std::set<std::string> lines;
  std::istringstream in(contents(folder() / "scores-sound"));
  for (std::string line; std::getline(in, line);) lines.insert(line);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kProcesses));
}

TEST_F(StoreTest, AKilledWriterLeavesTheOldOrTheNewDocumentWhole) {
  // Two texts larger than a write's page, so that a kill can fall inside one.
  const std::string a(100000, 'a'), b(100000, 'b');
  {
    FolderStore s = store();
    ASSERT_TRUE(s.replace("scores-sound", a));
  }
  std::mt19937 random(21);
  for (int round = 0; round < 20; ++round) {
    const pid_t writer = spawn([&]() -> bool {
      std::ostringstream quiet;
      FolderStore s(folder().string(), "Graviks", quiet);
      for (int i = 0;; ++i) s.replace("scores-sound", i % 2 ? a : b);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    ::kill(writer, SIGKILL);
    waitFor(writer);
    const std::string found = contents(folder() / "scores-sound");
    ASSERT_TRUE(found == a || found == b) << "round " << round << ": " << found.size() << " bytes";
  }
  // The next write clears what a killed writer left behind.
  FolderStore s = store();
  ASSERT_TRUE(s.replace("scores-sound", "done\n"));
  EXPECT_EQ(names(folder()), (std::set<std::string>{"scores-sound", ".scores-sound.lock"}));
}

// Another process that holds the document's lock and is stopped there: a second copy of the game
// stopped with SIGSTOP in the middle of a write. Killed when it goes.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& lock) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::raise(SIGSTOP);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte;
    held_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  void release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(StoreTest, ALockHeldElsewhereCostsTheWriteOnlyAndIsToldOnce) {
  fs::create_directories(folder());
  FolderStore s = store();
  ASSERT_TRUE(s.replace("scores-sound", "old\n"));
  LockHolder holder(folder() / ".scores-sound.lock");
  ASSERT_TRUE(holder.held());
  // Before, the write waited for the lock for as long as the other process held it: for good.
  EXPECT_FALSE(s.replace("scores-sound", "new\n"));
  EXPECT_FALSE(s.update("scores-sound", [](const Document&) { return Change{"damaged", "x\n"}; }));
  EXPECT_EQ(messageLines(messages.str()), 1);
  EXPECT_NE(messages.str().find("its lock .scores-sound.lock: another program held it"),
            std::string::npos)
      << messages.str();
  EXPECT_EQ(contents(folder() / "scores-sound"), "old\n");
  EXPECT_EQ(s.read("scores-sound").text, "old\n");
  // Another document's lock is free.
  EXPECT_TRUE(s.replace("game-sound", "game\n"));
  holder.release();
  EXPECT_TRUE(s.replace("scores-sound", "new\n"));
  EXPECT_EQ(contents(folder() / "scores-sound"), "new\n");
  EXPECT_EQ(messageLines(messages.str()), 1);
}

TEST_F(StoreTest, ALockFileThatIsNoPlainFileIsRefused) {
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  put(outside / "file", "someone else's\n");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;
  } cases[] = {
      {"a link to a file that does not exist",
       [&](const fs::path& lock) { fs::create_symlink(outside / "made-by-the-game", lock); },
       "it is a link"},
      {"a link to a file elsewhere",
       [&](const fs::path& lock) { fs::create_symlink(outside / "file", lock); }, "it is a link"},
      {"a dangling link inside the folder",
       [&](const fs::path& lock) { fs::create_symlink("nowhere", lock); }, "it is a link"},
      {"a named pipe", [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0600); },
       "it is not a plain file"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder());
    fs::create_directories(folder());
    put(folder() / "scores-sound", "old\n");
    c.make(folder() / ".scores-sound.lock");
    messages.str("");
    FolderStore s = store();
    EXPECT_FALSE(s.replace("scores-sound", "new\n")) << c.what;
    EXPECT_NE(messages.str().find(c.why), std::string::npos) << c.what << ": " << messages.str();
    EXPECT_EQ(contents(folder() / "scores-sound"), "old\n") << c.what;
  }
  // A link in the temporary file's place is not followed either: the write goes through.
  fs::remove_all(folder());
  fs::create_directories(folder());
  fs::create_symlink(outside / "made-by-the-game", folder() / ".scores-sound.new");
  {
    FolderStore s = store();
    EXPECT_TRUE(s.replace("scores-sound", "new\n"));
  }
  EXPECT_EQ(contents(folder() / "scores-sound"), "new\n");
  // Nothing was made or changed outside the folder.
  EXPECT_EQ(names(outside), (std::set<std::string>{"file"}));
  EXPECT_EQ(contents(outside / "file"), "someone else's\n");
  EXPECT_FALSE(fs::exists(temp.path() / "data" / "nowhere"));
}

// Runs `steps` in a child process under a passing failure: every descriptor taken but
// `spareDescriptors` (as under a small `ulimit -n`), or read permission refused (for root too: the
// child becomes nobody). Returns the child's status (0 when `steps` returned true) and what it
// told the player.
std::pair<int, std::string> underFailure(const std::string& failure,
                                         const std::function<bool(std::ostream&)>& steps,
                                         int spareDescriptors = 0) {
  int told[2];
  if (::pipe(told) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(told[0]);
    if (failure == "EMFILE") {
      // The next descriptor is the one too many.
      const int next = ::open("/dev/null", O_RDONLY);
      ::close(next);
      const auto most = static_cast<rlim_t>(next + spareDescriptors);
      const rlimit limit{most, most};
      if (next < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
    } else if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(3);
    }
    std::ostringstream out;
    const bool done = steps(out);
    const std::string text = out.str();
    (void)!::write(told[1], text.data(), text.size());
    ::_exit(done ? 0 : 1);
  }
  ::close(told[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(told[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

// The sanitizers' runtime opens a pipe to look at memory whenever it checks a virtual call: with
// no descriptor to spare it reports an object that is not there. The plain build runs that case.
bool runsUnder(const std::string& failure) {
  return failure != "EMFILE" || !test::kAddressSanitizer;
}

TEST_F(StoreTest, AFailureOfTheMomentIsNoDamage) {
  for (const std::string failure : {"EMFILE", "EACCES"}) {
    if (!runsUnder(failure)) continue;
    fs::remove_all(folder());
    fs::create_directories(folder());
    put(folder() / "scores-sound", "good\n");
    // Refused to anyone but its owner, root included once the child is nobody.
    if (failure == "EACCES") fs::permissions(folder() / "scores-sound", fs::perms::none);
    const auto [status, said] = underFailure(failure, [&](std::ostream& out) {
      FolderStore s(folder().string(), "Graviks", out);
      const Document d = s.read("scores-sound");
      // Read, then tried again: the document stays, and the failure is said once.
      const bool kept =
          d.kind == Document::Kind::kFailed && !s.update("scores-sound", [](const Document&) {
            return Change{std::nullopt, "new\n"};
          });
      s.read("scores-sound");
      return kept;
    });
    EXPECT_EQ(status, 0) << failure;
    fs::permissions(folder() / "scores-sound", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contents(folder() / "scores-sound"), "good\n") << failure;
    for (const std::string& name : names(folder())) {
      EXPECT_EQ(name.find(".damaged-"), std::string::npos) << failure << ": " << name;
    }
    // Each failure told once: the read's, and the write's (at its lock or its folder).
    EXPECT_EQ(messageLines(said), 2) << failure << ": " << said;
    EXPECT_NE(said.find("cannot read"), std::string::npos) << failure << ": " << said;
  }
}

TEST_F(StoreTest, AGoodTableAndAGoodKeptGameSurviveAFailureOfTheMoment) {
  ScoreTable good;
  good.add({500, 2, 12, "2026-12-13T15:07:38Z"});
  test::QuietHost host;
  Game game(kSoundEdition, host);
  Form_Load(game);
  const std::string table = formatScores(good),
                    kept = script::writeSavedGame(game, kDefaultOuterSize, 16);
  // Room for the lock and nothing more; files that only their owner, root, may read in a folder
  // where anyone may write (so that the child, nobody, could move them aside).
  for (const std::string failure : {"EMFILE", "EACCES"}) {
    if (!runsUnder(failure)) continue;
    fs::remove_all(folder());
    fs::create_directories(folder());
    put(folder() / "scores-sound", table);
    put(folder() / "game-sound", kept);
    if (failure == "EACCES") {
      for (const fs::path& f : {temp.path(), temp.path() / "data", folder()}) {
        fs::permissions(f, fs::perms::all);
      }
      fs::permissions(folder() / "scores-sound", fs::perms::none);
      fs::permissions(folder() / "game-sound", fs::perms::none);
    }
    const auto [status, said] = underFailure(
        failure,
        [&](std::ostream& out) {
          FolderStore s(folder().string(), "Graviks-Sound", out);
          // A game continued, or not now; a game's end whose entry cannot be kept: the game
          // still learns where it stands.
          GameKeeper(s, kSoundEdition, GameKeeper::Writes::kAtOnce).kept();
          return takeScore(s, kSoundEdition, {600, 3, 20, "2026-12-14T10:00:00Z"}).place == 0u;
        },
        1);
    EXPECT_EQ(status, 0) << failure << ": " << said;
    // A file moved aside is not there to be made readable: the comparisons below say so.
    std::error_code moved;
    for (const char* name : {"scores-sound", "game-sound"}) {
      fs::permissions(folder() / name, fs::perms::owner_read | fs::perms::owner_write, moved);
    }
    EXPECT_EQ(contents(folder() / "scores-sound"), table) << failure << ": " << said;
    EXPECT_EQ(contents(folder() / "game-sound"), kept) << failure << ": " << said;
    EXPECT_EQ(said.find("cannot be used"), std::string::npos) << failure << ": " << said;
  }
}

TEST(StoreNames, AreTheGamesOwnAndAsideNamesSayWhen) {
  std::ostringstream messages;
  FolderStore s("/nonexistent", "Graviks", messages);
  for (const char* name : {"", "../scores", "scores/x", ".scores", "Scores", "scores sound"}) {
    EXPECT_THROW(s.read(name), std::invalid_argument) << name;
    EXPECT_THROW(s.replace(name, ""), std::invalid_argument) << name;
  }
  using namespace std::chrono;
  const sys_seconds t = sys_days(2026y / December / 3) + 15h + 7min + 8s;
  EXPECT_EQ(asideName("scores-sound", t, 1), "scores-sound.damaged-20261203T150708Z");
  EXPECT_EQ(asideName("scores-sound", t + 999ms, 3), "scores-sound.damaged-20261203T150708Z-3");
}

TEST(PlayerFolders, FollowTheXdgSpecification) {
  struct Case {
    const char* set;  // the variable's value; null: unset
    const char* home;
    const char* data;    // the data folder then
    const char* config;  // the settings' folder then
  } cases[] = {
      {"/x/data", "/home/p", "/x/data/graviks", "/x/data/graviks"},
      {nullptr, "/home/p", "/home/p/.local/share/graviks", "/home/p/.config/graviks"},
      {"", "/home/p", "/home/p/.local/share/graviks", "/home/p/.config/graviks"},
      // A relative path is invalid and ignored.
      {"data", "/home/p", "/home/p/.local/share/graviks", "/home/p/.config/graviks"},
  };
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const std::string saved = std::getenv(variable) ? std::getenv(variable) : "";
    const bool had = std::getenv(variable) != nullptr;
    const bool data = std::string_view(variable) == "XDG_DATA_HOME";
    for (const Case& c : cases) {
      if (c.set) {
        ::setenv(variable, c.set, 1);
      } else {
        ::unsetenv(variable);
      }
      ::setenv("HOME", c.home, 1);
      EXPECT_EQ(data ? playerDataFolder() : playerConfigFolder(), data ? c.data : c.config)
          << variable << "=" << (c.set ? c.set : "(unset)");
    }
    if (had) {
      ::setenv(variable, saved.c_str(), 1);
    } else {
      ::unsetenv(variable);
    }
  }
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace graviks::platform
