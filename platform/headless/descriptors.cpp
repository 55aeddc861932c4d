// SPDX-License-Identifier: MIT
#include "platform/headless/descriptors.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ios>
#include <string>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
// Node's file system on the real descriptors, the path given as its bytes; an error comes back as
// its number negated. A position of null reads and writes where the descriptor stands, which is
// the only way a pipe or a FIFO can be read.
EM_JS(int, nodeOpen, (const char* path, int length), {
  try {
    return fs.openSync(Buffer.from(HEAPU8.subarray(path, path + length)), 'r');
  } catch (e) {
    return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
  }
});
// Node opens /dev/null for reading and writing on each standard descriptor it finds closed, before
// any script runs; a shell opens it for reading or for writing only. Such a descriptor stands for a
// closed one, which is what the native driver finds there.
EM_JS(int, nodeStandsInForClosed, (int fd), {
  try {
    const st = fs.fstatSync(fd);
    if (!st.isCharacterDevice() || st.rdev != 259) return 0;  // 259: device 1, 3
    const info = fs.readFileSync('/proc/self/fdinfo/' + fd, 'latin1');
    const flags = info.slice(info.indexOf('flags:') + 6);
    return (parseInt(flags, 8) & 3) == 2 ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
EM_JS(int, nodeRead, (int fd, char* buffer, int size), {
  try {
    return fs.readSync(fd, HEAPU8, buffer, size, null);
  } catch (e) {
    return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
  }
});
EM_JS(int, nodeWrite, (int fd, const char* data, int size), {
  try {
    return fs.writeSync(fd, HEAPU8, data, size, null);
  } catch (e) {
    return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
  }
});
// clang-format on
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace graviks::headless {
namespace {

#ifdef __EMSCRIPTEN__

bool closedStandardDescriptor(int fd) {
  static const bool closed[] = {nodeStandsInForClosed(0) != 0, nodeStandsInForClosed(1) != 0};
  return fd >= 0 && fd < 2 && closed[fd];
}

long readSome(int fd, char* buffer, std::size_t size) {
  if (closedStandardDescriptor(fd)) return -EBADF;
  return nodeRead(fd, buffer, static_cast<int>(size));
}
long writeSome(int fd, const char* data, std::size_t size) {
  if (closedStandardDescriptor(fd)) return -EBADF;
  return nodeWrite(fd, data, static_cast<int>(size));
}

// The desktop C library's words for the errors a read can give, where the browser build's library
// words them otherwise: both drivers print the same message.
class DesktopWords final : public std::error_category {
 public:
  const char* name() const noexcept override { return "system"; }
  std::string message(int error) const override {
    switch (error) {
      case EIO:
        return "Input/output error";
      case ENOMEM:
        return "Cannot allocate memory";
      case ESPIPE:
        return "Illegal seek";
      case EOVERFLOW:
        return "Value too large for defined data type";
      case ETIMEDOUT:
        return "Connection timed out";
      case ENOTCONN:
        return "Transport endpoint is not connected";
      default:
        return std::strerror(error);
    }
  }
};

const std::error_category& errorWords() {
  static const DesktopWords words;
  return words;
}

#else

// A call interrupted by a signal is made again.
template <typename Call>
long retried(Call call) {
  for (;;) {
    const long n = call();
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

long readSome(int fd, char* buffer, std::size_t size) {
  return retried([&] { return ::read(fd, buffer, size); });
}
long writeSome(int fd, const char* data, std::size_t size) {
  return retried([&] { return ::write(fd, data, size); });
}

const std::error_category& errorWords() {
  return std::generic_category();
}

#endif

}  // namespace

int openForReading(const char* path) {
#ifdef __EMSCRIPTEN__
  return nodeOpen(path, static_cast<int>(std::strlen(path)));
#else
  return static_cast<int>(retried([&] { return ::open(path, O_RDONLY | O_CLOEXEC); }));
#endif
}

DescriptorReader::int_type DescriptorReader::underflow() {
  const long n = readSome(fd_, buffer_.data(), buffer_.size());
  if (n < 0) {
    const auto error = static_cast<int>(-n);
    throw std::ios_base::failure("read", std::error_code(error, errorWords()));
  }
  if (n == 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(buffer_[0]);
}

DescriptorWriter::int_type DescriptorWriter::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorWriter::sync() {
  return drain() ? 0 : -1;
}

bool DescriptorWriter::drain() {
  const char* next = pbase();
  while (!failed_ && next < pptr()) {
    const long n = writeSome(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n <= 0) failed_ = true;
    next += n > 0 ? n : 0;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

}  // namespace graviks::headless
