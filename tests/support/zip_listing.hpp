/*
 * Lists a zip archive through Python's zipfile module, so tests can check the archives the program
 * writes with a reader independent of it. read_zip runs a short script through popen. The script
 * prints one JSON object, and read_zip copies its fields into a ZipListing of ZipEntry values.
 * Member bytes travel as hex, since JSON text cannot carry arbitrary bytes.
 */
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qh {

// An archive as Python's zipfile module reads it: an independent reader for the archives
// the program writes.
struct ZipEntry {
  std::string name;
  int method = -1;            // 0 stored, 8 deflated
  unsigned mode = 0;          // upper 16 bits of the external attributes
  int system = -1;            // upper byte of "version made by": 3 is Unix
  std::array<int, 6> time{};  // year, month, day, hour, minute, second
  // The member's bytes after decompression, as zipfile's read returns them.
  std::string data;
};

struct ZipListing {
  // True only when the archive opened and testzip found no member with a bad checksum. It stays
  // false when the script could not start or printed no JSON.
  bool readable = false;
  std::string error;
  std::vector<ZipEntry> entries;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.name);
    return out;
  }
  // Gives the first entry with that name, or null; the pointer is valid only while entries is
  // unchanged.
  const ZipEntry* find(const std::string& name) const {
    for (const auto& entry : entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }
};

inline ZipListing read_zip(const std::filesystem::path& archive) {
  static constexpr const char* script = R"(
import json, sys, zipfile
try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        bad = z.testzip()
        out = {"ok": bad is None, "error": bad or "", "entries": [
            {"name": i.filename, "method": i.compress_type, "mode": i.external_attr >> 16,
             "system": i.create_system, "time": list(i.date_time), "data": z.read(i).hex()}
            for i in z.infolist()]}
except Exception as e:
    out = {"ok": False, "error": str(e), "entries": []}
print(json.dumps(out))
)";
  // The script holds no single quotes, so it fits whole inside the shell's single-quoted argument.
  const std::string command =
      std::string("/usr/bin/python3 -c '") + script + "' '" + archive.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  ZipListing listing;
  if (!pipe) return listing;
  std::string output;
  char buffer[4096];
  while (const auto got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, got);
  // Parses without exceptions: output that is not JSON gives a discarded value and returns the
  // empty, unreadable listing.
  const auto json = nlohmann::json::parse(output, nullptr, false);
  if (json.is_discarded()) return listing;
  listing.readable = json["ok"].get<bool>();
  listing.error = json["error"].get<std::string>();
  for (const auto& item : json["entries"]) {
    ZipEntry entry{.name = item["name"],
                   .method = item["method"],
                   .mode = item["mode"],
                   .system = item["system"],
                   .time = {},
                   .data = {}};
    for (std::size_t i = 0; i < 6; ++i) entry.time[i] = item["time"][i];
    const std::string hex = item["data"];
    // Takes two hex digits per byte, so "41ff" gives the bytes 0x41 and 0xff.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      entry.data.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

}  // namespace qh
