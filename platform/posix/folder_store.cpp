// SPDX-License-Identifier: MIT
#include "platform/posix/folder_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/descriptor.h"

namespace graviks::platform {
namespace {

std::string errorText(int error) {
  return std::strerror(error);
}

// The folder and its missing parents, each made 0700 as the XDG base directories ask; an existing
// one is left as it is. 0 or the error.
int makeFolders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (end == std::string::npos) return 0;
  }
}

// Flushes the folder's entries (a rename, a new file) to the disk. 0 or the error.
int syncFolder(const std::string& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  if (::fsync(fd.get()) != 0) return errno;
  return 0;
}

int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Renames `from` to `to` unless `to` exists (EEXIST). 0 or the error.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system that cannot rename so (NFS): a second link never replaces a file either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// The exclusive lock on a document, held while it lives. The lock file stays: removing it would
// let two writers lock two different files. It is opened without following a link and must be a
// plain file: a link in its place must not make the game create a file elsewhere.
class FolderStore::Lock {
 public:
  Lock(const FolderStore& store, std::string_view name)
      : fd_(::open(store.path(lockName(name)).c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)) {
    if (!fd_) {
      why_ = errno == ELOOP ? "it is a link" : errorText(errno);
      return;
    }
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
      why_ = errorText(errno);
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      why_ = "it is not a plain file";
      return;
    }
    // Another program may hold it (a second copy of the game writing, or stopped in a write):
    // waited for a while, never for good.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why_ = errorText(errno);
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        why_ = "another program held it for " + std::to_string(kLockWait.count()) + " ms";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    held_ = true;
  }
  static std::string lockName(std::string_view name) { return "." + std::string(name) + ".lock"; }
  bool held() const { return held_; }
  // Why the lock could not be taken.
  const std::string& why() const { return why_; }

 private:
  Descriptor fd_;
  bool held_ = false;
  std::string why_;
};

FolderStore::FolderStore(std::string folder, std::string_view program, std::ostream& messages)
    : folder_(std::move(folder)), program_(program), messages_(messages) {}

std::string FolderStore::path(std::string_view name) const {
  return folder_ + "/" + std::string(name);
}

Document FolderStore::load(std::string_view name) {
  // Only what is read and found wrong is damage. A failure of the moment (too many open files, a
  // permission refused, a read error) leaves the document where it is, for a later try.
  const auto failed = [&](int error) {
    fail(name, "cannot read " + path(name), errorText(error));
    return Document{Document::Kind::kFailed, errorText(error)};
  };
  // Not blocking: a named pipe in the document's place must not hang the game.
  Descriptor fd(::open(path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    // No document, or not even its folder (a file in a folder's place is found at the write).
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return failed(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(errno);
  if (!S_ISREG(status.st_mode)) return {Document::Kind::kUnreadable, "not a regular file"};
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxDocumentBytes) {
      return {Document::Kind::kUnreadable, "larger than any the game writes"};
    }
  }
  return {Document::Kind::kText, std::move(text)};
}

bool FolderStore::exclusive(std::string_view name, const std::function<bool()>& steps) {
  if (const int error = makeFolders(folder_)) {
    return fail(name, "cannot make the folder " + folder_, errorText(error));
  }
  const Lock lock(*this, name);
  if (!lock.held()) {
    return fail(name, "cannot write " + path(name) + ": its lock " + Lock::lockName(name),
                lock.why());
  }
  return steps();
}

bool FolderStore::save(std::string_view name, std::string_view text) {
  const std::string target = path(name);
  // The lock makes this name the writer's own; a crash's leftover is removed first.
  const std::string temporary = path(std::string(".") + std::string(name) + ".new");
  ::unlink(temporary.c_str());
  const auto failed = [&](int error) {
    ::unlink(temporary.c_str());
    return fail(name, "cannot write " + target, errorText(error));
  };
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return failed(errno);
  if (const int error = writeAll(fd.get(), text)) return failed(error);
  if (::fsync(fd.get()) != 0) return failed(errno);
  if (const int error = fd.close()) return failed(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return failed(errno);
  if (const int error = syncFolder(folder_)) {
    return fail(name, "written, but perhaps not kept after a power loss: " + target,
                errorText(error));
  }
  // Written: the next failure is news again.
  const std::lock_guard lock(toldMutex_);
  told_.erase(std::string(name));
  return true;
}

bool FolderStore::putAside(std::string_view name, std::string_view why) {
  const std::string from = path(name);
  const auto now = std::chrono::system_clock::now();
  for (int attempt = 1;; ++attempt) {
    const std::string aside = asideName(name, now, attempt);
    const int error = renameNoReplace(from, path(aside));
    if (error == 0) {
      // At worst a power loss brings the damaged file back, to be put aside again.
      syncFolder(folder_);
      messages_ << keptAsideMessage(program_, from, why, aside) << '\n' << std::flush;
      return true;
    }
    if (error != EEXIST || attempt == 1000) {
      return fail(name, "cannot put aside " + from + " (" + std::string(why) + ")",
                  errorText(error));
    }
  }
}

bool FolderStore::fail(std::string_view name, std::string_view what, std::string_view why) {
  const std::string line = program_ + ": " + std::string(what) + ": " + std::string(why) + "\n";
  {
    // A folder that stays read-only or full would otherwise say the same every few seconds.
    const std::lock_guard lock(toldMutex_);
    if (!told_[std::string(name)].insert(line).second) return false;
  }
  messages_ << line << std::flush;
  return false;
}

}  // namespace graviks::platform
