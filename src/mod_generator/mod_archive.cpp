#include "mod_generator/mod_archive.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <string_view>
#include <system_error>

#include "utils/files.hpp"
#include "utils/unicode.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t folder_mode = 040755;
constexpr std::uint32_t file_mode = 0100755;

// The end record of a ZIP archive without entries; libzip writes no file for that case.
constexpr std::string_view empty_archive{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};

std::error_code last_error() { return {errno, std::system_category()}; }

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

// The archive's temporary file, removed again unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const fs::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

std::expected<void, std::string> create_empty_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(os_error_text(last_error()));
  ::close(fd);
  return {};
}

std::expected<void, std::string> sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(last_error()));
  const bool synced = ::fsync(fd) == 0;
  const auto error = last_error();
  ::close(fd);
  if (!synced) return std::unexpected(os_error_text(error));
  return {};
}

// Entry name: the path relative to the packed folder, "/" between its parts.
std::expected<std::string, std::string> entry_name(const fs::path& folder, const fs::path& path) {
  const fs::path relative = path.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") {
    return std::unexpected("the path " + to_valid_utf8(path.native()) + " is not below " +
                           to_valid_utf8(folder.native()));
  }
  std::string name = to_valid_utf8(relative.generic_string());
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

class ArchiveWriter {
 public:
  ArchiveWriter(zip_t* archive, DosDateTime stamp) : archive_(archive), stamp_(stamp) {}

  std::expected<void, std::string> add_folder(std::string name) {
    if (!name.ends_with('/')) name.push_back('/');
    return finish_entry(zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8), folder_mode);
  }

  std::expected<void, std::string> add_file(const std::string& name, const fs::path& path) {
    auto content = read_whole_file(path);
    if (!content) return std::unexpected(os_error_text(content.error()));
    // libzip reads the sources only when the archive is closed: keep the bytes until then.
    const std::string& bytes = contents_.emplace_back(std::move(*content));
    zip_source_t* source = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (source == nullptr) return std::unexpected(zip_strerror(archive_));
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return std::unexpected(zip_strerror(archive_));
    }
    return finish_entry(index, file_mode);
  }

  std::size_t entry_count() const { return entries_; }

 private:
  std::expected<void, std::string> finish_entry(zip_int64_t index, std::uint32_t mode) {
    if (index < 0) return std::unexpected(zip_strerror(archive_));
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, entry, ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_dostime(archive_, entry, stamp_.time, stamp_.date, 0) != 0 ||
        zip_file_set_external_attributes(archive_, entry, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
      return std::unexpected(zip_strerror(archive_));
    }
    ++entries_;
    return {};
  }

  zip_t* archive_;
  DosDateTime stamp_;
  std::deque<std::string> contents_;
  std::size_t entries_ = 0;
};

std::expected<void, std::string> add_tree(ArchiveWriter& writer, const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, error);
  if (error) return std::unexpected(os_error_text(error));
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) return std::unexpected(os_error_text(error));
    const fs::directory_entry& entry = *walk;
    auto name = entry_name(folder, entry.path());
    if (!name) return std::unexpected(name.error());
    const auto status = entry.symlink_status(error);
    if (error) return std::unexpected(os_error_text(error));
    auto added = fs::is_directory(status) ? writer.add_folder(std::move(*name))
                                          : writer.add_file(*name, entry.path());
    if (!added) return added;
  }
  if (error) return std::unexpected(os_error_text(error));
  return {};
}

}  // namespace

DosDateTime dos_date_time(std::int64_t seconds_since_epoch) {
  constexpr DosDateTime earliest{.time = 0, .date = (1 << 5) | 1};
  const auto seconds = static_cast<std::time_t>(seconds_since_epoch);
  std::tm utc{};
  if (::gmtime_r(&seconds, &utc) == nullptr) return earliest;
  const int year = utc.tm_year + 1900;
  if (year < 1980 || year > 2107) return earliest;
  return {.time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) |
                                             (utc.tm_sec / 2)),
          .date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((utc.tm_mon + 1) << 5) |
                                             utc.tm_mday)};
}

std::expected<void, std::string> pack_mod_archive(const fs::path& folder, const fs::path& archive) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const DosDateTime stamp = dos_date_time(now.time_since_epoch().count());

  TemporaryFile temporary(temporary_sibling(archive));
  if (auto created = create_empty_file(temporary.path()); !created) return created;
  int open_error = 0;
  ZipArchive zip(zip_open(temporary.path().c_str(), ZIP_TRUNCATE, &open_error));
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, open_error);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }

  ArchiveWriter writer(zip.get(), stamp);
  if (auto added = add_tree(writer, folder); !added) return added;
  if (zip_close(zip.get()) != 0) return std::unexpected(zip_strerror(zip.get()));
  (void)zip.release();  // zip_close freed it
  if (writer.entry_count() == 0) {
    if (auto written = write_whole_file(temporary.path(), empty_archive); !written) {
      return std::unexpected(os_error_text(written.error()));
    }
  }
  if (auto synced = sync_file(temporary.path()); !synced) return synced;
  if (::rename(temporary.path().c_str(), archive.c_str()) != 0) {
    return std::unexpected(os_error_text(last_error()));
  }
  temporary.keep();
  return {};
}
