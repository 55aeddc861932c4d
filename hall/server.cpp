// SPDX-License-Identifier: MIT
#include "hall/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace graviks::hall {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::uint32_t kMaxHeader = 8192;
// A connection waits this long for its next request.
constexpr std::chrono::seconds kIdle{10};
// The request bodies being received or handled take this much memory at most together (eight at
// the cap), whatever the connections open: each takes the length its header declares, or the cap
// when it comes in chunks, from when its header is read until it is answered.
constexpr std::size_t kBodiesInFlight = std::size_t{64} << 20;

// The memory left to the bodies in flight, shared out as they come.
class Budget {
 public:
  // A share of the budget, given back when it is dropped.
  class Share {
   public:
    Share() = default;
    Share(Budget& budget, std::size_t bytes) : budget_(&budget), bytes_(bytes) {}
    Share(Share&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
    Share& operator=(Share&& other) noexcept {
      giveBack();
      budget_ = std::exchange(other.budget_, nullptr);
      bytes_ = other.bytes_;
      return *this;
    }
    ~Share() { giveBack(); }

   private:
    void giveBack() {
      if (budget_ == nullptr) return;
      std::lock_guard lock(budget_->mutex_);
      budget_->left_ += bytes_;
      budget_ = nullptr;
    }
    Budget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  explicit Budget(std::size_t bytes) : left_(bytes) {}

  // A share of `bytes`, or nothing when the budget does not hold them now.
  std::optional<Share> take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (bytes > left_) return std::nullopt;
    left_ -= bytes;
    return Share(*this, bytes);
  }

 private:
  std::mutex mutex_;
  std::size_t left_;
};

// The target as a log line may show it: printable ASCII, cut short.
std::string loggable(std::string_view target) {
  std::string out;
  for (const char c : target.substr(0, 200)) out += c > ' ' && c < 127 ? c : '?';
  return out;
}

class Session;

struct Shared {
  Shared(Service& s, const Listen& l) : service(s), listen(l) {}
  Service& service;
  const Listen& listen;
  asio::thread_pool pool{2};
  Budget bodies{kBodiesInFlight};
  std::mutex mutex;
  std::set<Session*> sessions;
  bool stopping = false;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) {
    beast::error_code ec;
    address_ = stream_.socket().remote_endpoint(ec).address().to_string();
    std::lock_guard lock(shared_.mutex);
    shared_.sessions.insert(this);
  }
  ~Session() {
    std::lock_guard lock(shared_.mutex);
    shared_.sessions.erase(this);
  }

  void start() { read(shared_.listen.timeout); }

  // Closes a connection that waits for a request; one with a request in flight, in part received
  // or being answered, finishes it.
  void closeIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      const bool reading = self->parser_ && (self->parser_->got_some() || self->buffer_.size() > 0);
      if (!self->busy_ && !reading) {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.close();
      }
    });
  }

 private:
  void read(std::chrono::seconds within) {
    parser_.emplace();
    parser_->body_limit(kMaxBody);
    parser_->header_limit(kMaxHeader);
    // The whole request, header and body, arrives within the deadline or the connection closes.
    stream_.expires_after(within);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec || parser_->is_done()) return onRead(ec);
    // The body's memory is had before it is read (the parser reserves the declared length).
    const std::size_t bytes =
        parser_->content_length() ? static_cast<std::size_t>(*parser_->content_length()) : kMaxBody;
    std::optional<Budget::Share> share = shared_.bodies.take(bytes);
    if (!share) {
      started_ = std::chrono::steady_clock::now();
      method_ = std::string(parser_->get().method_string());
      target_ = loggable(parser_->get().target());
      Response res{http::status::service_unavailable, parser_->get().version()};
      res.set(http::field::retry_after, std::to_string(kRetryAfter));
      return refuse(std::move(res),
                    "the hall is receiving too many games at once; try again later");
    }
    body_ = std::move(*share);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code read, std::size_t) { self->onRead(read); });
  }

  void onRead(beast::error_code ec) {
    started_ = std::chrono::steady_clock::now();
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::bad_descriptor) {
      return close();
    }
    if (ec) {
      const bool tooLarge = ec == http::error::body_limit;
      const bool headerTooLarge = ec == http::error::header_limit;
      method_ = "-";
      target_ = "-";
      return refuse(Response{tooLarge         ? http::status::payload_too_large
                             : headerTooLarge ? http::status::request_header_fields_too_large
                                              : http::status::bad_request,
                             11},
                    tooLarge         ? "the body is larger than 8 MiB"
                    : headerTooLarge ? "the header is larger than 8 KiB"
                                     : "not an HTTP request");
    }
    Request request = parser_->release();
    method_ = std::string(request.method_string());
    target_ = loggable(request.target());
    busy_ = true;
    asio::post(shared_.pool, [self = shared_from_this(), request = std::move(request),
                              body = std::move(body_),
                              work = asio::make_work_guard(stream_.get_executor())]() mutable {
      Response res = self->shared_.service.handle(request, self->address_);
      if (request.method() == http::verb::head) {
        const std::size_t length = res.body().size();
        res.body().clear();
        res.content_length(length);
      }
      bool keep = request.keep_alive();
      {
        std::lock_guard lock(self->shared_.mutex);
        keep = keep && !self->shared_.stopping;
      }
      res.keep_alive(keep);
      // The body's memory is the budget's again once it is answered.
      request = {};
      body = {};
      asio::post(self->stream_.get_executor(),
                 [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
    });
  }

  // Answers before the request is read whole, with an error, and closes the connection after:
  // what is left of the request is not read.
  void refuse(Response res, std::string_view error) {
    body_ = {};
    res.set(http::field::content_type, "application/json");
    res.body() = "{\"error\":\"" + std::string(error) + "\"}\n";
    res.keep_alive(false);
    res.prepare_payload();
    write(std::move(res));
  }

  void write(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    stream_.expires_after(shared_.listen.timeout);
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code ec, std::size_t bytes) {
                        self->onWrite(ec, bytes, *shared);
                      });
  }

  void onWrite(beast::error_code ec, std::size_t bytes, const Response& res) {
    busy_ = false;
    const std::chrono::duration<double, std::milli> ms =
        std::chrono::steady_clock::now() - started_;
    std::clog << method_ << ' ' << target_ << ' ' << res.result_int() << ' ' << bytes << ' '
              << ms.count() << "ms" << (ec ? " (" + ec.message() + ")" : std::string()) << '\n';
    if (ec || !res.keep_alive()) return close();
    read(kIdle < shared_.listen.timeout ? kIdle : shared_.listen.timeout);
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Budget::Share body_;  // the memory of the body being read
  Shared& shared_;
  std::string address_, method_, target_;
  std::chrono::steady_clock::time_point started_;
  bool busy_ = false;
};

class Acceptor {
 public:
  Acceptor(asio::io_context& io, tcp::endpoint at, Shared& shared)
      : acceptor_(io, at), pause_(io), shared_(shared) {}

  tcp::endpoint endpoint() const { return acceptor_.local_endpoint(); }

  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        std::size_t open = 0;
        {
          std::lock_guard lock(shared_.mutex);
          open = shared_.sessions.size();
        }
        // Past the cap a connection is closed at once, before it costs anything.
        if (open < shared_.listen.maxConnections) {
          std::make_shared<Session>(std::move(socket), shared_)->start();
        }
        accept();
        return;
      }
      // Out of descriptors (or memory) the connection stays waiting and the next accept would
      // fail at once: a pause, not a spinning core, until sessions end and free some.
      pause_.expires_after(kAcceptPause);
      pause_.async_wait([this](beast::error_code waited) {
        if (waited != asio::error::operation_aborted) accept();
      });
    });
  }

  void close() {
    beast::error_code ec;
    acceptor_.close(ec);
    pause_.cancel();
  }

 private:
  static constexpr std::chrono::milliseconds kAcceptPause{100};
  tcp::acceptor acceptor_;
  asio::steady_timer pause_;
  Shared& shared_;
};

}  // namespace

int serve(Service& service, const Listen& listen) {
  asio::io_context io{1};
  Shared shared(service, listen);
  std::optional<Acceptor> acceptor;
  try {
    acceptor.emplace(io, tcp::endpoint(asio::ip::make_address(listen.host), listen.port), shared);
  } catch (const std::exception& e) {
    std::cerr << "graviks-hall: cannot listen on " << listen.host << ':' << listen.port << ": "
              << e.what() << '\n';
    return 1;
  }
  const tcp::endpoint at = acceptor->endpoint();
  std::cerr << "graviks-hall: listening on "
            << (at.address().is_v6() ? "[" + at.address().to_string() + "]"
                                     : at.address().to_string())
            << ':' << at.port() << std::endl;
  acceptor->accept();
  asio::signal_set signals(io, SIGTERM, SIGINT);
  signals.async_wait([&](beast::error_code, int) {
    acceptor->close();
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard lock(shared.mutex);
      shared.stopping = true;
      for (Session* s : shared.sessions) {
        if (auto p = s->weak_from_this().lock()) open.push_back(std::move(p));
      }
    }
    for (const auto& s : open) s->closeIfIdle();
  });
  io.run();
  shared.pool.join();
  std::cerr << "graviks-hall: stopped" << std::endl;
  return 0;
}

}  // namespace graviks::hall
