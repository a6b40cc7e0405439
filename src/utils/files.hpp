#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qh {

// "{the system's message} (os error {code})", the form in which operating-system
// failures reach the page.
[[nodiscard]] std::string os_error_text(const std::error_code& error);

// The error of the last failed system call (errno).
[[nodiscard]] std::error_code last_error();

// True when the path holds a NUL character: the system calls take paths as C strings and
// would use only the part before it.
[[nodiscard]] bool holds_nul(const std::filesystem::path& path);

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

// The largest file that is read whole: the decoding library takes 32-bit lengths.
inline constexpr std::uintmax_t largest_readable_file = 0xFFFF'FFFFu;

// The whole content of a regular file, up to the size it had when it was opened. A path
// holding a NUL character, a folder, a FIFO, a device (also through a link) and a file larger
// than `largest_readable_file` cannot be read: their reads would cut the path, block, never
// end or exhaust memory.
[[nodiscard]] std::expected<std::string, std::error_code> read_whole_file(
    const std::filesystem::path& path);

// Creates the file, or truncates an existing one, and writes the content in place.
[[nodiscard]] std::expected<void, std::error_code> write_whole_file(
    const std::filesystem::path& path, std::string_view content);

// Replaces the file's content atomically: the content goes into an unnamed file in the
// target's folder, which is given a name and renamed over the target, so the target is
// always either its old content or the complete new one. A write killed before its rename
// leaves at most that one name behind, which the next write of the target removes.
// A target that is a symbolic link is written through to the file it names; an existing
// target keeps its permission bits.
[[nodiscard]] std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& path, std::string_view content);

// Creates the folder and its missing parents. Anything but a folder at the path is an error
// (`not_a_directory`), as is a folder that cannot be created.
[[nodiscard]] std::expected<void, std::error_code> ensure_folder(
    const std::filesystem::path& folder);

// `ensure_folder` only when the path's metadata cannot be read: an entry of any kind already
// there is accepted, and whoever uses it next fails on it if it is not a folder.
[[nodiscard]] std::expected<void, std::error_code> ensure_folder_unless_present(
    const std::filesystem::path& folder);

// An exclusive lock on a folder, held until it is destroyed (or the process ends). Every
// process that locks the same folder waits for it.
class FolderLock {
 public:
  explicit FolderLock(FileDescriptor folder) : folder_(std::move(folder)) {}

 private:
  FileDescriptor folder_;
};

// Locks the folder, waiting at most `patience` for another holder to let go; a folder still
// held then gives `std::errc::resource_unavailable_try_again`.
[[nodiscard]] std::expected<FolderLock, std::error_code> lock_folder(
    const std::filesystem::path& folder, std::chrono::milliseconds patience);

}  // namespace qh
