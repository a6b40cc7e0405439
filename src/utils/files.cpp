#include "utils/files.hpp"

#include "utils/text_join.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::string os_error_text(const std::error_code& error) {
  return join_text(error.message(), " (os error ", error.value(), ")");
}

namespace {

// Saves run to tens of megabytes; first-touch page faults of such a buffer cost more than the
// read itself, so large buffers ask for transparent huge pages.
void prefer_huge_pages(char* data, std::size_t size) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge_page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(last_error());
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(last_error());
  std::string content;
  std::error_code error;
  // One buffer of the file's size, filled in place; a file that grows meanwhile is read on.
  content.resize_and_overwrite(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)),
                               [&](char* data, std::size_t size) {
                                 prefer_huge_pages(data, size);
                                 std::size_t filled = 0;
                                 while (filled < size) {
                                   const ssize_t got =
                                       ::read(file.get(), data + filled, size - filled);
                                   if (got < 0) {
                                     if (errno == EINTR) continue;
                                     error = last_error();
                                     break;
                                   }
                                   if (got == 0) break;
                                   filled += static_cast<std::size_t>(got);
                                 }
                                 return filled;
                               });
  if (error) return std::unexpected(error);
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return content;
}

namespace {

std::expected<void, std::error_code> write_all(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path,
                                                      std::string_view content) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) return std::unexpected(last_error());
  if (auto written = write_all(file.get(), content); !written) return written;
  if (::close(file.release()) != 0) return std::unexpected(last_error());
  return {};
}

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  auto name = join_text(".", target.filename().string(), ".", ::getpid(), "-", counter++, ".tmp");
  return target.parent_path() / name;
}

std::expected<void, std::error_code> write_file_replacing(const std::filesystem::path& path,
                                                          std::string_view content) {
  const auto temporary = temporary_sibling(path);
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) return std::unexpected(last_error());
  auto fail = [&](std::error_code error) -> std::expected<void, std::error_code> {
    ::close(file.release());
    ::unlink(temporary.c_str());
    return std::unexpected(error);
  };
  if (auto written = write_all(file.get(), content); !written) return fail(written.error());
  if (::fsync(file.get()) != 0) return fail(last_error());
  if (::close(file.release()) != 0) {
    const auto error = last_error();
    ::unlink(temporary.c_str());
    return std::unexpected(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const auto error = last_error();
    ::unlink(temporary.c_str());
    return std::unexpected(error);
  }
  return {};
}
