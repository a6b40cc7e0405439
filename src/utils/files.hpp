#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "utils/file_descriptor.hpp"
#include "utils/text_buffer.hpp"

namespace qh {

// "{the system's message} (os error {code})", the form in which operating-system
// failures reach the page.
[[nodiscard]] std::string os_error_text(const std::error_code& error);

// True when the path holds a NUL character: the system calls take paths as C strings and
// would use only the part before it.
[[nodiscard]] bool holds_nul(const std::filesystem::path& path);

// The largest file that is read whole: the decoding library takes 32-bit lengths.
inline constexpr std::uintmax_t largest_readable_file = 0xFFFF'FFFFu;

// The whole content of a regular file, as the file held it at one moment: a read during which
// the file changed is read once more, and a second change gives `file_changed_while_read()`.
// A file replaced by a rename meanwhile is not changed: the file opened is read whole. A path
// holding a NUL character, a folder, a FIFO, a device (also through a link) and a file larger
// than `largest_readable_file` cannot be read: their reads would cut the path, block, never
// end or exhaust memory.
[[nodiscard]] std::expected<TextBuffer, std::error_code> read_whole_file(
    const std::filesystem::path& path);

// The file opened for `read_whole_file`, without waiting on a FIFO; a path holding a NUL
// character cannot be opened.
[[nodiscard]] std::expected<FileDescriptor, std::error_code> open_for_reading(
    const std::filesystem::path& path);

// `read_whole_file` of a file already open, read from its start.
[[nodiscard]] std::expected<TextBuffer, std::error_code> read_whole_file(
    const FileDescriptor& file);

// The error of a file that kept changing while it was read.
[[nodiscard]] std::error_code file_changed_while_read();

// Creates the file, or truncates an existing one, and writes the content in place.
[[nodiscard]] std::expected<void, std::error_code> write_whole_file(
    const std::filesystem::path& path, std::string_view content);

// Replaces the file's content atomically: the content goes into an unnamed file in the
// target's folder, which is given a staging name of its own and renamed over the target, so
// the target is always either its old content or the complete new one, and a write that
// reports success has landed whole. Writers of one target at the same time do not disturb
// one another; the last rename wins. A write killed before its rename leaves at most its one
// staged file behind, which the next write of the target removes (utils/staged_file.hpp).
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
