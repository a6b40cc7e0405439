#pragma once

#include <string>
#include <vector>

namespace qh {

// The floor of a design that holds the whole text: a small process that reads the file into
// fresh memory of its size and makes one pass over it, the cheapest a scan can be.

// The floor's process on `path`: this benchmark started again as `--floor`, printing the
// count of lines.
std::vector<std::string> floor_program(const std::string& path);

// The `--floor` mode: reads the file, counts its lines and prints the count.
int report_floor(const char* path);

}  // namespace qh
