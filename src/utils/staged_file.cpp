#include "utils/staged_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include "utils/c_handle.hpp"
#include "utils/hex.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

constexpr std::string_view staged_suffix = ".tmp";
constexpr std::size_t unique_digits = 16;

// Each try fails only when a random name is taken already, or when a sweeping writer removed
// the new file in the moment before it was locked: a few fresh names always suffice.
constexpr int most_name_tries = 16;

void append_hex(std::string& out, std::uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(hex_digits[(value >> shift) & 0xf]);
}

// Random rather than counted: neither another process nor a later one with the same process
// id repeats it.
std::string fresh_staging_name(std::string_view target_name) {
  std::random_device random;
  const std::uint64_t unique = (std::uint64_t{random()} << 32) | random();
  std::string name = staging_prefix(target_name);
  append_hex(name, unique);
  name += staged_suffix;
  return name;
}

bool is_staging_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + unique_digits + staged_suffix.size() ||
      !name.starts_with(prefix) || !name.ends_with(staged_suffix)) {
    return false;
  }
  return std::ranges::all_of(name.substr(prefix.size(), unique_digits), [](char c) {
    return std::string_view(hex_digits).find(c) != std::string_view::npos;
  });
}

enum class Lock { taken, held_elsewhere, unsupported };

// The staged file's exclusive lock, without waiting. Where the file system has no locks every
// writer goes on unlocked, and since no lock can be taken there, no staged file is ever taken
// for a leftover.
Lock take_lock(int file) {
  for (;;) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Lock::held_elsewhere : Lock::unsupported;
  }
}

// True while `name` in `folder` is the very file that `file` is open on.
bool names_file(int folder, const char* name, int file) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Writes the content into `file`, gives it the mode of the file it replaces and makes it
// durable.
std::expected<void, std::error_code> fill(int file, std::string_view content,
                                          std::optional<mode_t> mode) {
  if (auto written = write_all(file, content); !written) return written;
  if (mode && ::fchmod(file, *mode) != 0) return std::unexpected(last_error());
  if (::fsync(file) != 0) return std::unexpected(last_error());
  return {};
}

// Gives the unnamed file a fresh staging name in `folder`.
std::expected<std::string, std::error_code> name_unnamed_file(int file, int folder,
                                                              std::string_view target_name) {
  const std::string self = join_text("/proc/self/fd/", file);
  for (int attempt = 0; attempt < most_name_tries; ++attempt) {
    std::string name = fresh_staging_name(target_name);
    // AT_EMPTY_PATH needs a capability that ordinary users lack; /proc serves them.
    if (::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return name;
    if (errno != EEXIST &&
        ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) break;
  }
  return std::unexpected(last_error());
}

// The usual way: the content goes into an unnamed file, locked before anyone can see it, and
// only the complete file gets a name.
std::expected<StagedFile, std::error_code> stage_in_unnamed_file(FileDescriptor unnamed, int folder,
                                                                 std::string_view target_name,
                                                                 std::string_view content,
                                                                 std::optional<mode_t> mode) {
  (void)take_lock(unnamed.get());  // uncontended: no other process can reach the file yet
  if (auto filled = fill(unnamed.get(), content, mode); !filled) {
    return std::unexpected(filled.error());
  }
  auto name = name_unnamed_file(unnamed.get(), folder, target_name);
  if (!name) return std::unexpected(name.error());
  return StagedFile{std::move(unnamed), std::move(*name)};
}

// File systems without unnamed files: the file has its name from the start, and until it is
// locked a sweeping writer may take it for a leftover and remove it, so once locked the name
// must still denote it.
std::expected<StagedFile, std::error_code> stage_in_named_file(int folder,
                                                               std::string_view target_name,
                                                               std::string_view content,
                                                               std::optional<mode_t> mode) {
  for (int attempt = 0; attempt < most_name_tries; ++attempt) {
    std::string name = fresh_staging_name(target_name);
    FileDescriptor named(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!named.valid()) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    if (take_lock(named.get()) == Lock::held_elsewhere ||
        !names_file(folder, name.c_str(), named.get())) {
      continue;  // the sweeper that holds it removes it
    }
    if (auto filled = fill(named.get(), content, mode); !filled) {
      ::unlinkat(folder, name.c_str(), 0);
      return std::unexpected(filled.error());
    }
    return StagedFile{std::move(named), std::move(name)};
  }
  return std::unexpected(error_of(std::errc::file_exists));
}

}  // namespace

std::string staging_prefix(std::string_view target_name) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, stable across builds
  for (const char c : target_name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  }
  std::string prefix = ".qh-";
  append_hex(prefix, hash);
  prefix += '.';
  return prefix;
}

std::expected<StagedFile, std::error_code> stage_content(int folder, std::string_view target_name,
                                                         std::string_view content,
                                                         std::optional<mode_t> mode) {
  FileDescriptor unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (unnamed.valid()) {
    return stage_in_unnamed_file(std::move(unnamed), folder, target_name, content, mode);
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return std::unexpected(last_error());
  }
  return stage_in_named_file(folder, target_name, content, mode);
}

void remove_abandoned_staged_files(int folder, std::string_view target_name) {
  const std::string prefix = staging_prefix(target_name);
  FileDescriptor listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.valid()) return;
  const CHandle<DIR, ::closedir> listing(::fdopendir(listed.get()));
  if (!listing) return;
  (void)listed.release();  // closed with the listing
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!is_staging_name(entry->d_name, prefix)) continue;
    const FileDescriptor staged(
        ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!staged.valid() || ::fstat(staged.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      continue;
    }
    // A live writer holds its lock until its rename is done; a killed writer's lock died with
    // it. Once locked, the name must still denote the file: its writer may have renamed it
    // over the target meanwhile.
    if (take_lock(staged.get()) == Lock::taken && names_file(folder, entry->d_name, staged.get())) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
}

}  // namespace qh
