#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace qh {

// Sets a file's or folder's last-write time to a moment given in UTC seconds since 1970.
inline void set_write_time(const std::filesystem::path& path, std::chrono::sys_seconds moment) {
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));
}

// A UTC moment from its calendar date and time of day.
inline std::chrono::sys_seconds utc_time(int year, unsigned month, unsigned day, int hour,
                                         int minute, int second = 0) {
  using namespace std::chrono;
  return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month),
                                 std::chrono::day(day))) +
         hours(hour) + minutes(minute) + seconds(second);
}

// Sets a last-write time in seconds since 1970 directly, beyond the years the standard
// library's file clock can hold. Gives false when the file system stores another time
// (ext4 holds 1901 to 2446 only).
inline bool set_write_time_seconds(const std::filesystem::path& path, std::int64_t seconds) {
  const timespec times[2] = {{.tv_sec = seconds, .tv_nsec = 0}, {.tv_sec = seconds, .tv_nsec = 0}};
  struct stat status {};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &status) == 0 &&
         status.st_mtim.tv_sec == seconds;
}

}  // namespace qh
