/*
 * Packs a folder tree into a ZIP file through libzip. add_tree walks the folder in pre-order and
 * hands each folder or file to ArchiveWriter, which adds it as a stored entry with one shared DOS
 * time stamp and a Unix mode. The archive is built in an in-memory buffer source and read back out
 * after zip_close. It is then written to its target in one replacing write; an archive with no
 * entries is replaced by a fixed empty end record.
 */
#include "mod_generator/mod_archive.hpp"

#include <zip.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <string_view>
#include <system_error>

#include "utils/c_handle.hpp"
#include "utils/files.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace fs = std::filesystem;

namespace {

// These values go into the high 16 bits of each entry's external attributes, where ZIP keeps the
// Unix mode for ZIP_OPSYS_UNIX.
constexpr std::uint32_t folder_mode = 040755;
constexpr std::uint32_t file_mode = 0100755;

// The end record of a ZIP archive without entries; libzip writes no file for that case.
constexpr std::string_view empty_archive{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};

// An archive not yet closed is discarded; `zip_close` frees it on success.
using ZipArchive = CHandle<zip_t, zip_discard>;
using ZipSource = CHandle<zip_source_t, zip_source_free>;

std::string zip_error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// The bytes that libzip wrote into a buffer source when it closed the archive.
std::expected<std::string, std::string> source_bytes(zip_source_t* source) {
  if (zip_source_open(source) != 0)
    return std::unexpected(zip_error_strerror(zip_source_error(source)));
  std::string bytes;
  // Reads in 64 KiB steps until a read returns 0, which marks the end of the data. A failed read
  // closes the source before its error is returned.
  char chunk[1 << 16];
  for (;;) {
    const zip_int64_t got = zip_source_read(source, chunk, sizeof chunk);
    if (got < 0) {
      std::string text = zip_error_strerror(zip_source_error(source));
      zip_source_close(source);
      return std::unexpected(text);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  zip_source_close(source);
  return bytes;
}

// Entry name: the path relative to the packed folder, "/" between its parts.
std::expected<std::string, std::string> entry_name(const fs::path& folder, const fs::path& path) {
  // lexically_relative works on the path text only and never touches the disk. A path not below
  // the folder gives an empty result or one that starts with "..", and both are refused.
  const fs::path relative = path.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") {
    return std::unexpected("the path " + to_valid_utf8(path.native()) + " is not below " +
                           to_valid_utf8(folder.native()));
  }
  std::string name = to_valid_utf8(relative.generic_string());
  // On POSIX, generic_string leaves a backslash inside a name as it is. The loop turns it into
  // "/", so it becomes a folder separator in the archive: a\b.sii is stored as a/b.sii.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// Adds entries to an open archive and counts those that were fully set up. The count lets
// pack_mod_archive tell an empty archive, which libzip does not write, from a filled one.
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
    const TextBuffer& bytes = contents_.emplace_back(std::move(*content));
    // The last argument 0 tells libzip not to free the bytes, which the deque owns. When
    // zip_file_add fails it does not take over the source, so the source is freed here.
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
  // A deque keeps its existing elements in place when more are appended. The pointers given to
  // zip_source_buffer therefore stay valid until zip_close reads them.
  std::deque<TextBuffer> contents_;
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
    // symlink_status looks at the link itself, so a link, even one to a folder, is not treated as
    // a folder and goes through add_file.
    const auto status = entry.symlink_status(error);
    if (error) return std::unexpected(os_error_text(error));
    auto added = fs::is_directory(status) ? writer.add_folder(std::move(*name))
                                          : writer.add_file(*name, entry.path());
    if (!added) return added;
  }
  // A failed increment can end the loop by leaving the walk at its end, so the error is checked
  // once more here.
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
  // The year is stored as a 7-bit offset from 1980, so only the years 1980 to 2107 fit.
  if (year < 1980 || year > 2107) return earliest;
  // Seconds are stored halved in 5 bits: 13:45:31 gives (13 << 11) | (45 << 5) | 15 = 28079. The
  // date word packs the year offset, the month (1 to 12) and the day in the same way.
  return {.time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) |
                                             (utc.tm_sec / 2)),
          .date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((utc.tm_mon + 1) << 5) |
                                             utc.tm_mday)};
}

std::expected<void, std::string> pack_mod_archive(const fs::path& folder, const fs::path& archive) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const DosDateTime stamp = dos_date_time(now.time_since_epoch().count());

  // The archive is built in memory and then written like any other file that is replaced
  // whole; a mod is a few hundred kilobytes.
  zip_error_t error;
  zip_error_init(&error);
  ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return std::unexpected(zip_error_text(&error));
  // zip_open_from_source takes over this source, and zip_close frees it. The extra reference keeps
  // the source alive for source_bytes, and the ZipSource handle drops that reference when it goes
  // out of scope.
  zip_source_keep(buffer.get());  // still read after zip_close has let go of it
  ZipArchive zip(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!zip) return std::unexpected(zip_error_text(&error));
  zip_error_fini(&error);

  ArchiveWriter writer(zip.get(), stamp);
  if (auto added = add_tree(writer, folder); !added) return added;
  if (zip_close(zip.get()) != 0) return std::unexpected(zip_strerror(zip.get()));
  (void)zip.release();  // zip_close freed it
  // With no entries, zip_close writes nothing into the buffer, so the fixed empty end record is
  // used instead.
  std::string bytes(empty_archive);
  if (writer.entry_count() > 0) {
    auto written = source_bytes(buffer.get());
    if (!written) return std::unexpected(written.error());
    bytes = std::move(*written);
  }
  if (auto replaced = write_file_replacing(archive, bytes); !replaced) {
    return std::unexpected(os_error_text(replaced.error()));
  }
  return {};
}

}  // namespace qh
