/*
 * Owns a descriptor that is closed on destruction and on move-assignment, turns errno into error
 * codes, and writes a buffer whole.
 */
#include "utils/file_descriptor.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qh {

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code error_of(std::errc error) {
  return {static_cast<int>(error), std::system_category()};
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other's is taken; the self-move check keeps
    // it from closing its own.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

std::expected<void, std::error_code> write_all(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // An interrupted write is retried, and a partial write only advances `written`, so the loop
      // ends once every byte is out.
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace qh
