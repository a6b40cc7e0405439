#pragma once

#include <chrono>
#include <filesystem>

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
