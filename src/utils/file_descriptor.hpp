#pragma once

#include <expected>
#include <string_view>
#include <system_error>

namespace qh {

// The file primitives beneath the file reads and writes (utils/files.hpp) and the staged
// writes (utils/staged_file.hpp): an owned descriptor, the errors of system calls, a whole
// write.

// The error of the last failed system call (errno).
[[nodiscard]] std::error_code last_error();

// The error in the system's category, like those of the calls themselves.
[[nodiscard]] std::error_code error_of(std::errc error);

// Owns one file descriptor and closes it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_;
};

// Writes the whole content to the open file, however many writes that takes.
[[nodiscard]] std::expected<void, std::error_code> write_all(int fd, std::string_view content);

}  // namespace qh
