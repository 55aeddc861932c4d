// SPDX-License-Identifier: MIT
// The hall's HTTP server on Boost.Beast: one I/O thread accepting and serving connections, the
// requests' work on a small pool beside it, every read and write under a deadline.
#pragma once

#include <chrono>
#include <string>

#include "hall/service.h"

namespace graviks::hall {

struct Listen {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  std::chrono::seconds timeout{30};  // to read a request, or write an answer
  std::size_t maxConnections = 512;
};

// Serves until SIGTERM or SIGINT, then finishes the requests in flight and returns 0; or returns 1
// when it cannot listen. Says where it listens on standard error.
int serve(Service& service, const Listen& listen);

}  // namespace graviks::hall
