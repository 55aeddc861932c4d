// SPDX-License-Identifier: MIT
// graviks-hall: the hall of fame's server, and its administrator's commands.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hall/database.h"
#include "hall/server.h"
#include "hall/service.h"

namespace {

namespace hall = graviks::hall;

constexpr std::string_view kUsage =
    "usage: graviks-hall [--listen ADDRESS:PORT] [--database sqlite:PATH|postgresql://...]\n"
    "                    [--state DIR]\n"
    "                    [--site DIR] [--replayers N] [--queue N] [--per-key N]\n"
    "                    [--per-address N] [--timeout SECONDS] [--replay PROGRAM]\n"
    "                    [--replay-cpu SECONDS]\n"
    "       graviks-hall [--database ...|--state DIR] hide|show game ID|player NAME\n"
    "Serves the hall of fame: games sent as recordings, replayed, and listed by the score the\n"
    "replay reached. The administrator's commands hide a game or a player from the boards, or\n"
    "show them again.\n";

int usageError(std::string_view message) {
  std::cerr << "graviks-hall: " << message << '\n' << kUsage;
  return 2;
}

// Where the hall keeps its database unless told: systemd's state directory, or the user's.
std::filesystem::path defaultState() {
  if (const char* dir = std::getenv("STATE_DIRECTORY"); dir != nullptr && *dir != '\0') return dir;
  if (const char* dir = std::getenv("XDG_STATE_HOME"); dir != nullptr && *dir == '/') {
    return std::filesystem::path(dir) / "graviks-hall";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local/state/graviks-hall";
}

// graviks-hall-replay beside this program, or where the package installs it.
std::string defaultReplay() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto beside = self.parent_path() / "graviks-hall-replay";
  if (!ec && std::filesystem::exists(beside, ec)) return beside;
  return self.parent_path().parent_path() / "libexec/graviks-hall/graviks-hall-replay";
}

std::optional<unsigned long> whole(std::string_view text, unsigned long max) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
    return {};
  const unsigned long n = std::stoul(std::string(text));
  if (n > max) return {};
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  hall::Listen listen;
  hall::Options options;
  std::string database, state;
  std::optional<unsigned long> replayers;
  std::vector<std::string_view> command;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (!arg.starts_with("--")) {
      command.push_back(arg);
      continue;
    }
    if (i + 1 == args.size()) return usageError(std::string(arg) + " needs a value");
    const std::string_view value = args[++i];
    if (arg == "--listen") {
      const std::size_t colon = value.rfind(':');
      const auto port =
          colon == std::string_view::npos ? std::nullopt : whole(value.substr(colon + 1), 65535);
      if (!port) return usageError("--listen takes ADDRESS:PORT");
      std::string_view host = value.substr(0, colon);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
      listen.host = host;
      listen.port = static_cast<unsigned short>(*port);
    } else if (arg == "--database") {
      database = value;
    } else if (arg == "--state") {
      state = value;
    } else if (arg == "--site") {
      options.site = value;
    } else if (arg == "--replay") {
      options.replayProgram = value;
    } else if (arg == "--replayers" || arg == "--queue" || arg == "--per-key" ||
               arg == "--per-address" || arg == "--timeout" || arg == "--replay-cpu") {
      const auto n = whole(value, 1'000'000);
      if (!n) return usageError(std::string(arg) + " takes a whole number");
      if (arg == "--replayers") replayers = n;
      if (arg == "--queue") options.queueLimit = static_cast<std::int64_t>(*n);
      if (arg == "--per-key") options.perKeyHour = static_cast<std::int64_t>(*n);
      if (arg == "--per-address") options.perAddressHour = static_cast<std::int64_t>(*n);
      if (arg == "--timeout") listen.timeout = std::chrono::seconds(std::max(1ul, *n));
      if (arg == "--replay-cpu") options.caps.cpuSeconds = static_cast<int>(std::max(1ul, *n));
    } else {
      return usageError("unknown option " + std::string(arg));
    }
  }
  if (database.empty()) {
    const std::filesystem::path dir = state.empty() ? defaultState() : std::filesystem::path(state);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::cerr << "graviks-hall: cannot make the state folder " << dir << ": " << ec.message()
                << '\n';
      return 1;
    }
    database = "sqlite:" + (dir / "hall.sqlite").string();
  }
  if (!database.starts_with("sqlite:") && !database.starts_with("postgresql://") &&
      !database.starts_with("postgres://")) {
    return usageError("--database takes sqlite:PATH or postgresql://USER:PASSWORD@HOST:PORT/DB");
  }
  std::optional<hall::Database> db;
  try {
    db.emplace(database);
  } catch (const std::exception& e) {
    std::cerr << "graviks-hall: " << e.what() << '\n';
    return 1;
  }

  if (!command.empty()) {
    if (command.size() != 3 || (command[0] != "hide" && command[0] != "show") ||
        (command[1] != "game" && command[1] != "player")) {
      return usageError("the commands are hide|show game ID|player NAME");
    }
    const bool hide = command[0] == "hide";
    const std::string what(command[2]);
    try {
      const bool found =
          command[1] == "game" ? db->hideGame(what, hide) : db->hidePlayer(what, hide);
      if (!found) {
        std::cerr << "graviks-hall: no " << command[1] << ' ' << what << '\n';
        return 1;
      }
    } catch (const std::exception& e) {
      std::cerr << "graviks-hall: " << e.what() << '\n';
      return 1;
    }
    return 0;
  }

  if (options.replayProgram.empty()) options.replayProgram = defaultReplay();
  if (access(options.replayProgram.c_str(), X_OK) != 0) {
    std::cerr << "graviks-hall: cannot run the replay program " << options.replayProgram << '\n';
    return 1;
  }
  try {
    db->startServing();
  } catch (const std::exception& e) {
    std::cerr << "graviks-hall: " << e.what() << '\n';
    return 1;
  }
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  options.claimant = std::string(host) + ':' + std::to_string(getpid());
  // A client that goes away while an answer is written is an error of that write only; so is a
  // replay that ends before it has read its game.
  std::signal(SIGPIPE, SIG_IGN);
  // The ending signals are the server's to handle, on its I/O thread: no other thread takes them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  hall::Service service(*db, options);
  std::vector<std::thread> workers;
  const unsigned long count = replayers.value_or(std::max(1u, std::thread::hardware_concurrency()));
  for (unsigned long i = 0; i < count; ++i) workers.emplace_back([&] { service.replayLoop(); });
  pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  const int status = hall::serve(service, listen);
  service.stop();
  for (auto& w : workers) w.join();
  return status;
}
