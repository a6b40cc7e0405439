#include "floor_process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "parallel/byte_blocks.hpp"

namespace qh {

namespace {

struct LineEnd {
  static ByteMask block(ByteBlock bytes) { return bytes == '\n'; }
  static bool byte(unsigned char byte) { return byte == '\n'; }
};

// The '\n' in the text, counted sixteen bytes at a time: a pass as cheap as a scan can be,
// so that the floor is the reading into fresh memory.
std::size_t count_lines(const char* text, std::size_t size) {
  return count_in_blocks<LineEnd>(std::string_view(text, size));
}

}  // namespace

std::vector<std::string> floor_program(const std::string& path) {
  return {"/proc/self/exe", "--floor", path};
}

int report_floor(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (file < 0 || ::fstat(file, &status) != 0) return 1;
  const auto size = static_cast<std::size_t>(status.st_size);
  char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (text == nullptr) return 1;
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::read(file, text + done, size - done);
    if (got <= 0) return 1;
    done += static_cast<std::size_t>(got);
  }
  ::close(file);
  std::printf("%zu\n", count_lines(text, size));
  std::free(text);
  return 0;
}

}  // namespace qh
