/*
 * Tests DynamicLibrary: loading by path or by an open descriptor, looking up exports by exact
 * name, and moving ownership. is_mapped_in_process checks that the library stays mapped while a
 * value owns it and is unmapped once that value is dropped. Files that are missing or are not
 * libraries load with an error. A forked child limits its address space to what it has already
 * mapped, and a load then throws std::bad_alloc instead of reporting a bad file.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <new>

#include "child_process.hpp"
#include "platform/dynamic_library.hpp"
#include "process_maps.hpp"
#include "save_decoder/sii_decoder.hpp"
#include "temp_home.hpp"
#include "utils/files.hpp"

namespace qh {

namespace {

TEST(DynamicLibrary, LooksUpExportsAndUnloadsWhenDropped) {
  // This fake exports GetMemoryFormat but not DecodeMemory.
  const std::filesystem::path path = QH_FAKE_SII_DECODER_WITHOUT_DECODE_PATH;
  {
    auto library = DynamicLibrary::open(path);
    ASSERT_TRUE(library) << library.error();
    EXPECT_TRUE(is_mapped_in_process(path));
    auto* get_memory_format = library->function<GetMemoryFormatExport>("GetMemoryFormat");
    ASSERT_NE(get_memory_format, nullptr);
    // The call runs the loaded code; for the one-byte input "4" this fake returns 4.
    EXPECT_EQ(get_memory_format(reinterpret_cast<const std::uint8_t*>("4"), 1), 4);
    EXPECT_EQ(library->function<DecodeMemoryExport>("DecodeMemory"), nullptr);
    // Lookups are case-sensitive, so a name that differs only in case finds nothing.
    EXPECT_EQ(library->function<DecodeMemoryExport>("getmemoryformat"), nullptr);

    // A moved-from value no longer owns the library; the new owner still does.
    DynamicLibrary moved = std::move(*library);
    EXPECT_NE(moved.function<GetMemoryFormatExport>("GetMemoryFormat"), nullptr);
    EXPECT_TRUE(is_mapped_in_process(path));
  }
  // The mapping is gone only after both values are destroyed at the end of the scope.
  EXPECT_FALSE(is_mapped_in_process(path));
}

TEST(DynamicLibrary, LoadsTheFileADescriptorHoldsWhateverItsNameBecame) {
  const TempDir dir;
  const auto path = dir.path() / "library.so";
  // This copy exports DecodeMemory, which the library renamed over it lacks.
  std::filesystem::copy_file(QH_FAKE_SII_DECODER_PATH, path);
  const FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(opened.valid());
  // Another library takes the name: the descriptor still holds the first one.
  std::filesystem::copy_file(QH_FAKE_SII_DECODER_WITHOUT_DECODE_PATH, dir.path() / "other.so");
  std::filesystem::rename(dir.path() / "other.so", path);
  {
    auto library = DynamicLibrary::open_file(opened.get());
    ASSERT_TRUE(library) << library.error();
    // Finding DecodeMemory shows that the first copy was loaded through the descriptor, not the
    // file now at the path.
    EXPECT_NE(library->function<DecodeMemoryExport>("DecodeMemory"), nullptr);
    EXPECT_TRUE(is_mapped_in_process(path));
  }
  EXPECT_FALSE(is_mapped_in_process(path));
  // A negative descriptor yields an error rather than a library.
  EXPECT_FALSE(DynamicLibrary::open_file(-1));
}

TEST(DynamicLibrary, ReportsFilesThatDoNotLoad) {
  const auto missing = DynamicLibrary::open("/nonexistent/library.so");
  ASSERT_FALSE(missing);
  // The error text names the path that failed.
  EXPECT_NE(missing.error().find("/nonexistent/library.so"), std::string::npos);
  EXPECT_FALSE(DynamicLibrary::open(QH_NOT_A_LIBRARY_PATH));
}

// A load that fails where nothing more can be mapped is a want of memory, not a bad file.
TEST(DynamicLibrary, ALoadWithoutMemoryLeftIsNoBadFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings leave no room for an address-space limit";
#endif
  // ChildProcess runs the lambda in another process, so the address-space limit never reaches the
  // test.
  ChildProcess loader([] {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto mapped = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The soft and hard limits are both set to the size already mapped, so any further mapping of
    // the library fails.
    const rlimit address_space{mapped, mapped};
    if (::setrlimit(RLIMIT_AS, &address_space) != 0) ::_exit(2);
    // Exit 0 only if the load throws std::bad_alloc; a load that returns, whether as success or as
    // an error, exits with 1.
    try {
      (void)DynamicLibrary::open(QH_FAKE_SII_DECODER_PATH);
    } catch (const std::bad_alloc&) {
      ::_exit(0);
    }
    ::_exit(1);
  });
  // Exit 2 means the limit could not be set.
  const int status = loader.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

}  // namespace qh
