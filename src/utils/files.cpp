#include "utils/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "parallel/parallel_parts.hpp"
#include "utils/staged_file.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace fs = std::filesystem;

std::string os_error_text(const std::error_code& error) {
  return join_text(error.message(), " (os error ", error.value(), ")");
}

bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

namespace {

// Faults in the whole pages of [begin, end) in one call. A fresh buffer's pages are otherwise
// faulted in one at a time inside read(), which costs more than the copy itself; the kernel
// zeroes each page either way. Kernels before 5.14 refuse the call, and read() faults the
// pages in as before. Whether a text block is asked for in huge pages, and why not always, is
// said where the blocks are mapped (parallel/huge_pages.hpp).
void fault_in(char* begin, char* end) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

// Reads the file's bytes [begin, end) into the same range of `data`, stopping early only at
// the end of the file. In fresh memory each piece is faulted in just before pread() fills it,
// so that the zeroed memory is still in the cache when the file's bytes overwrite it. Returns
// the end of what was read.
std::size_t read_range(int file, char* data, bool fresh_memory, std::size_t begin, std::size_t end,
                       std::error_code& error) {
  constexpr std::uintptr_t piece = std::uintptr_t{512} << 10;
  std::size_t filled = begin;
  std::size_t faulted = begin;
  while (filled < end) {
    if (filled == faulted) {
      // Pieces end at multiples of their size in memory, on page boundaries: no page is split
      // between two pieces, and only the buffer's partial first and last pages are left to
      // pread().
      const auto at = reinterpret_cast<std::uintptr_t>(data + filled);
      faulted = std::min(end, filled + static_cast<std::size_t>(piece - at % piece));
      if (fresh_memory) fault_in(data + filled, data + faulted);
    }
    const ssize_t got = ::pread(file, data + filled, faulted - filled, static_cast<off_t>(filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      break;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// Reads the file's first `size` bytes into `data`, stopping early only at its end. A large
// file is read in parts on several threads: faulting in a fresh buffer's pages costs more than
// the copy, and both spread over the CPUs this process may use.
std::size_t read_into(int file, char* data, bool fresh_memory, std::size_t size,
                      std::error_code& error) {
  constexpr std::size_t min_part_bytes = std::size_t{2} << 20;
  constexpr unsigned max_parts = 4;
  const unsigned parts = parallel_part_count(size, min_part_bytes, max_parts);
  struct PartRead {
    std::size_t filled = 0;
    std::error_code error;
  };
  std::vector<PartRead> reads(parts);
  run_in_parallel_parts(parts, [&](unsigned part) {
    const PartRange range = part_range(size, parts, part);
    reads[part].filled =
        read_range(file, data, fresh_memory, range.begin, range.end, reads[part].error);
  });
  // A part that comes up short met the file's end (it shrank after it was opened): the bytes
  // read after that point are not the file's.
  for (unsigned part = 0; part < parts; ++part) {
    const PartRead& read = reads[part];
    if (read.error) {
      error = read.error;
      return read.filled;
    }
    if (read.filled < part_range(size, parts, part).end) return read.filled;
  }
  return size;
}

}  // namespace

std::expected<FileDescriptor, std::error_code> open_for_reading(const fs::path& path) {
  if (holds_nul(path)) return std::unexpected(error_of(std::errc::invalid_argument));
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(last_error());
  return file;
}

std::expected<TextBuffer, std::error_code> read_whole_file(const fs::path& path) {
  const auto file = open_for_reading(path);
  if (!file) return std::unexpected(file.error());
  return read_whole_file(*file);
}

namespace {

// The open file's status when it is a regular file that can be read whole.
std::expected<struct stat, std::error_code> readable_status(const FileDescriptor& file) {
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(last_error());
  if (S_ISDIR(status.st_mode)) return std::unexpected(error_of(std::errc::is_a_directory));
  if (!S_ISREG(status.st_mode)) return std::unexpected(error_of(std::errc::invalid_argument));
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > largest_readable_file) {
    return std::unexpected(error_of(std::errc::file_too_large));
  }
  return status;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every write to the file changes its size or its times: the kernel gives a change after a
// status query a time of its own, finer than its clock's tick where the file system can.
bool unchanged(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && same_time(before.st_mtim, after.st_mtim) &&
         same_time(before.st_ctim, after.st_ctim);
}

// Returns once a write to the file that is under way has ended. A write dates the file when
// it starts, so one that began before the status was read and is still copying its bytes
// would go unseen; seeking data takes the lock that writers hold on the common file systems
// (ext4, XFS, Btrfs, tmpfs). Where it does not, this costs one call and nothing else.
void wait_for_write_under_way(const FileDescriptor& file) {
  (void)::lseek(file.get(), 0, SEEK_DATA);
}

class FileReadCategory final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "file read"; }
  [[nodiscard]] std::string message(int) const override {
    return "the file kept changing while it was read";
  }
};

}  // namespace

std::error_code file_changed_while_read() {
  static const FileReadCategory category;
  return {1, category};
}

std::expected<TextBuffer, std::error_code> read_whole_file(const FileDescriptor& file) {
  // The game rewrites its saves while the program runs: a read during which the file changed
  // may hold parts of two states, so it is read again, once.
  constexpr int most_reads = 2;
  for (int attempt = 0; attempt < most_reads; ++attempt) {
    const auto before = readable_status(file);
    if (!before) return std::unexpected(before.error());
    wait_for_write_under_way(file);
    // Exactly the size the file had when its status was read: a file that grows or shrinks
    // meanwhile shows it in its status afterwards.
    TextBuffer content(static_cast<std::size_t>(before->st_size));
    std::error_code error;
    content.shrink_to(
        read_into(file.get(), content.data(), content.fresh_memory(), content.size(), error));
    if (error) return std::unexpected(error);
    struct stat after {};
    if (::fstat(file.get(), &after) != 0) return std::unexpected(last_error());
    if (unchanged(*before, after)) return content;
  }
  return std::unexpected(file_changed_while_read());
}

std::expected<void, std::error_code> write_whole_file(const fs::path& path,
                                                      std::string_view content) {
  if (holds_nul(path)) return std::unexpected(error_of(std::errc::invalid_argument));
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.valid()) return std::unexpected(last_error());
  if (auto written = write_all(file.get(), content); !written) return written;
  if (::close(file.release()) != 0) return std::unexpected(last_error());
  return {};
}

namespace {

// The file a path names once every symbolic link on its last part is followed; a link to a
// file that does not exist yet gives the path of that file.
std::expected<fs::path, std::error_code> follow_links(fs::path path) {
  constexpr int most_links = 40;  // the system's own limit for a path
  for (int followed = 0; followed < most_links; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    if (error) return std::unexpected(error);
    path = target.is_absolute() ? std::move(target) : path.parent_path() / target;
  }
  return std::unexpected(error_of(std::errc::too_many_symbolic_link_levels));
}

}  // namespace

std::expected<void, std::error_code> write_file_replacing(const fs::path& path,
                                                          std::string_view content) {
  if (holds_nul(path)) return std::unexpected(error_of(std::errc::invalid_argument));
  const auto target = follow_links(path);
  if (!target) return std::unexpected(target.error());
  const fs::path folder_path = target->has_parent_path() ? target->parent_path() : ".";
  const std::string name = target->filename().string();
  FileDescriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(last_error());

  std::optional<mode_t> mode;
  struct stat existing {};
  if (::fstatat(folder.get(), name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
  }
  remove_abandoned_staged_files(folder.get(), name);
  const auto staged = stage_content(folder.get(), name, content, mode);
  if (!staged) return std::unexpected(staged.error());
  // The staged file stays locked until it is renamed, so no other writer removes it.
  if (::renameat(folder.get(), staged->name.c_str(), folder.get(), name.c_str()) != 0) {
    const auto error = last_error();
    ::unlinkat(folder.get(), staged->name.c_str(), 0);
    return std::unexpected(error);
  }
  return {};
}

std::expected<void, std::error_code> ensure_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(error);
  return {};
}

std::expected<void, std::error_code> ensure_folder_unless_present(const fs::path& folder) {
  std::error_code error;
  (void)fs::status(folder, error);
  if (!error) return {};
  return ensure_folder(folder);
}

std::expected<FolderLock, std::error_code> lock_folder(const fs::path& folder,
                                                       std::chrono::milliseconds patience) {
  // A folder another holder has is tried again this often, until the patience runs out.
  constexpr std::chrono::milliseconds poll_interval{20};
  if (holds_nul(folder)) return std::unexpected(error_of(std::errc::invalid_argument));
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid()) return std::unexpected(last_error());
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(handle.get(), LOCK_EX | LOCK_NB) == 0) return FolderLock(std::move(handle));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(last_error());
    if (std::chrono::steady_clock::now() >= give_up) {
      return std::unexpected(error_of(std::errc::resource_unavailable_try_again));
    }
    std::this_thread::sleep_for(poll_interval);
  }
}

}  // namespace qh
