// SPDX-License-Identifier: MIT
#include "hall/replay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace graviks::hall {
namespace {

constexpr std::size_t kErrorBytes = 4096;

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

struct Run {
  std::string out, err;
  int status = 0;
  bool overflow = false, late = false;
};

// Runs the program with the input on its standard input; no environment, no files, capped.
Run run(const std::string& program, const std::string& edition, const std::string& input,
        const ReplayCaps& caps) {
  Pipe in, out, err;
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--edition"),
                             const_cast<char*>(edition.c_str()), nullptr};
  char* envp[] = {nullptr};
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("cannot start the replay: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec. The thread's blocked ending signals and
    // the hall's ignored SIGPIPE would outlive the exec: the replay gets the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    dup2(in.read, STDIN_FILENO);
    dup2(out.write, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    const auto cpu = static_cast<rlim_t>(caps.cpuSeconds);
    setLimit(RLIMIT_CPU, cpu, cpu + 1);
#ifndef GRAVIKS_HALL_SANITIZED
    // The sanitizers reserve far more address space than they use.
    setLimit(RLIMIT_AS, caps.memoryBytes, caps.memoryBytes);
#endif
    setLimit(RLIMIT_FSIZE, 0, 0);
    setLimit(RLIMIT_CORE, 0, 0);
    if (chdir("/") != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp);
    _exit(127);
  }
  in.closeRead();
  out.closeWrite();
  err.closeWrite();
  fcntl(in.write, F_SETFL, O_NONBLOCK);
  Run result;
  const auto deadline = std::chrono::steady_clock::now() + caps.wallTime;
  std::size_t sent = 0;
  if (input.empty()) in.closeWrite();
  char buffer[65536];
  while (out.read >= 0 || err.read >= 0) {
    pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.late = true;
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(in.write, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN) in.closeWrite();
      if (sent == input.size()) in.closeWrite();
    }
    for (int i : {1, 2}) {
      Pipe& p = i == 1 ? out : err;
      if (p.read < 0 || (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      const ssize_t n = read(p.read, buffer, sizeof buffer);
      if (n <= 0) {
        if (n == 0 || errno != EINTR) p.closeRead();
        continue;
      }
      std::string& to = i == 1 ? result.out : result.err;
      const std::size_t cap = i == 1 ? caps.outputBytes : kErrorBytes;
      to.append(buffer, std::min(static_cast<std::size_t>(n), cap - std::min(cap, to.size())));
      if (i == 1 && to.size() >= cap) result.overflow = true;
    }
    if (result.overflow) break;
  }
  if (result.late || result.overflow) kill(pid, SIGKILL);
  while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

std::int64_t caption(const nlohmann::json& dump, const char* name) {
  const std::string text = dump.at("captions").at(name).get<std::string>();
  return std::stoll(text);
}

}  // namespace

Proven replay(const std::string& program, const Submission& submission, const ReplayCaps& caps) {
  std::string input;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < submission.pieces.size(); ++i) {
    const Piece& piece = submission.pieces[i];
    input += piece.script;
    lines += piece.lines;
    // Where a game was stopped and continued, its state then.
    if (i + 1 < submission.pieces.size()) {
      input += "dump\n";
      ++lines;
    }
  }
  const Run result = run(program, std::string(submission.edition->id), input, caps);
  // Out of wall time with CPU to spare, the host is overloaded: the hall's fault, tried again.
  if (result.late) throw std::runtime_error("the replay ran out of its wall time");
  if (result.overflow) throw Refusal("the replay wrote more than any game does");
  if (WIFSIGNALED(result.status)) {
    const int signal = WTERMSIG(result.status);
    throw Refusal(signal == SIGXCPU || signal == SIGKILL
                      ? "the replay ran out of its time"
                      : std::string("the replay failed: ") + strsignal(signal));
  }
  // The program could not be started (a wrong path, or replaced while the package is upgraded).
  if (WIFEXITED(result.status) &&
      (WEXITSTATUS(result.status) == 126 || WEXITSTATUS(result.status) == 127) &&
      result.err.empty()) {
    throw std::runtime_error("cannot start the replay program " + program);
  }
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
    const std::string_view err = result.err;
    const std::size_t colon = err.find(": ");
    std::string why(colon == std::string_view::npos ? err : err.substr(colon + 2));
    while (!why.empty() && why.back() == '\n') why.pop_back();
    throw Refusal("the replay stopped: " + (why.empty() ? std::string("no reason given") : why));
  }
  std::vector<std::string_view> dumps;
  std::string_view ended;
  std::string_view text = result.out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with("ended ")) {
      ended = line.substr(6);
    } else if (!line.starts_with(R"({"event":)")) {
      dumps.push_back(line);
    }
  }
  if (ended == "0") throw Refusal("the game does not end at its game over");
  if (ended != std::to_string(lines)) throw Refusal("events follow the game's end");
  if (dumps.size() != submission.pieces.size())
    throw Refusal("the replay departs from the recording");
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    if (dumps[i] != submission.pieces[i].final) {
      throw Refusal("edited: the replay ends in another state than recording " +
                    std::to_string(i + 1) + " says");
    }
  }
  const nlohmann::json last = nlohmann::json::parse(dumps.back());
  return {caption(last, "Score"), caption(last, "Level"), caption(last, "Kills")};
}

}  // namespace graviks::hall
