#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "child_process.hpp"
#include "temp_home.hpp"
#include "utils/files.hpp"
#include "utils/staged_file.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(ReadWholeFile, OnlyRegularFilesBelowTheSizeLimit) {
  const TempDir dir;
  write_text_file(dir.path() / "save.sii", "SiiNunit\n{\n}\n");
  write_text_file(dir.path() / "empty.sii", "");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.sii").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.sii");
  fs::create_directories(dir.path() / "folder.sii");
  // A sparse file of 4 GiB takes no room on the disk.
  {
    const FileDescriptor big(
        ::open((dir.path() / "big.sii").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::ftruncate(big.get(), off_t{1} << 32), 0);
  }

  EXPECT_EQ(read_whole_file(dir.path() / "save.sii").value(), "SiiNunit\n{\n}\n");
  EXPECT_EQ(read_whole_file(dir.path() / "empty.sii").value(), "");
  struct Case {
    fs::path path;
    std::errc error;
  };
  const std::vector<Case> refused = {
      {dir.path() / "fifo.sii", std::errc::invalid_argument},  // would wait for a writer
      {dir.path() / "zero.sii", std::errc::invalid_argument},  // would never end
      {dir.path() / "folder.sii", std::errc::is_a_directory},
      {dir.path() / "big.sii", std::errc::file_too_large},
      {dir.path() / "missing.sii", std::errc::no_such_file_or_directory},
      // Read up to the NUL, this would be the save itself.
      {(dir.path() / "save.sii").string() + std::string(1, '\0') + "x",
       std::errc::invalid_argument},
  };
  for (const auto& [path, error] : refused) {
    SCOPED_TRACE(path.string());
    const auto read = read_whole_file(path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), error);
  }
}

TEST(ReadWholeFile, AFileOfManyPiecesComesBackByteForByte) {
  const TempDir dir;
  // Several of the read's pieces and an odd end, with no byte repeating at a fixed distance,
  // so that a piece read twice, skipped or shifted shows; the larger file is read in parts on
  // several threads where the processor has more than one core.
  for (const std::size_t size : {std::size_t{3 * 1024 * 1024 + 4321}, std::size_t{35 << 20} + 3}) {
    std::string content(size, '\0');
    std::uint32_t state = 1;
    for (char& c : content) {
      state = state * 1664525u + 1013904223u;
      c = static_cast<char>(state >> 24);
    }
    write_text_file(dir.path() / "game.sii", content);
    const auto read = read_whole_file(dir.path() / "game.sii");
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_TRUE(*read == content) << size;
  }
}

// The game rewrites a save while the program may be reading it: every read gives a state the
// file held (whole, never parts of two) or says that the file kept changing.
TEST(ReadWholeFile, AFileRewrittenInPlaceGivesOneOfItsStatesOrTheError) {
  const TempDir dir;
  const fs::path path = dir.path() / "game.sii";
  constexpr std::size_t size = std::size_t{8} << 20;  // read in parts on several threads
  const std::string first(size, 'a');
  const std::string second(size, 'b');
  write_text_file(path, first);
  struct Case {
    const char* writer;
    bool truncates;
  };
  for (const auto& [writer, truncates] :
       {Case{"in place", false}, Case{"truncating first", true}}) {
    SCOPED_TRACE(writer);
    ChildProcess rewriter([&, truncates = truncates] {
      const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      for (bool which = false;; which = !which) {
        if (truncates && ::ftruncate(file.get(), 0) != 0) ::_exit(1);
        const std::string& content = which ? second : first;
        if (::pwrite(file.get(), content.data(), content.size(), 0) != off_t{size}) ::_exit(1);
        // Quiet moments, as between the game's saves, so that some reads find the file still.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    int whole = 0;
    for (int read_number = 0; read_number < 300; ++read_number) {
      const auto read = read_whole_file(path);
      if (!read) {
        ASSERT_EQ(read.error(), file_changed_while_read());
        continue;
      }
      const bool held = *read == first || *read == second || (truncates && read->empty());
      ASSERT_TRUE(held) << "read " << read_number << ": " << read->size() << " bytes, a mix";
      ++whole;
    }
    EXPECT_GT(whole, 0) << "no read found the file still";
  }
}

TEST(WriteFileReplacing, WritesThroughALinkAndKeepsTheMode) {
  const TempDir dir;
  const fs::path target = dir.path() / "dotfiles/settings.json";
  write_text_file(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_directories(dir.path() / "app");
  const fs::path link = dir.path() / "app/settings.json";
  fs::create_symlink("../dotfiles/settings.json", link);

  ASSERT_TRUE(write_file_replacing(link, "new").has_value());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text_file(target), "new");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names_in(dir.path() / "app"), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(names_in(dir.path() / "dotfiles"), std::vector<std::string>{"settings.json"});

  // A link whose file does not exist yet: the file is created where the link points.
  fs::create_symlink("fresh.json", dir.path() / "app/dangling.json");
  ASSERT_TRUE(write_file_replacing(dir.path() / "app/dangling.json", "made").has_value());
  EXPECT_EQ(read_text_file(dir.path() / "app/fresh.json"), "made");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "app/dangling.json"));

  // Links that lead round in a circle name no file.
  fs::create_symlink("loop-b", dir.path() / "app/loop-a");
  fs::create_symlink("loop-a", dir.path() / "app/loop-b");
  const auto looped = write_file_replacing(dir.path() / "app/loop-a", "x");
  ASSERT_FALSE(looped.has_value());
  EXPECT_EQ(looped.error(), std::errc::too_many_symbolic_link_levels);
}

TEST(WriteFileReplacing, AnyNameTheFileSystemTakesWorks) {
  const TempDir dir;
  const std::string longest(255, 'n');
  ASSERT_TRUE(write_file_replacing(dir.path() / longest, "x").has_value());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{longest});
  const auto too_long = write_file_replacing(dir.path() / (longest + "n"), "x");
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error(), std::errc::filename_too_long);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{longest});
}

TEST(WriteFileReplacing, KilledWritesLeaveNoLastingTemporary) {
  const TempDir dir;
  const fs::path target = dir.path() / "mod.scs";
  const std::string content(4 << 20, 'z');
  // Writers killed at arbitrary moments of their writes.
  for (int round = 0; round < 40; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (;;) (void)write_file_replacing(target, content);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * (round % 13)));
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // At most the one leftover of a write killed between naming and renaming.
    EXPECT_LE(names_in(dir.path()).size(), 2u);
  }
  ASSERT_TRUE(write_file_replacing(target, "last").has_value());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"mod.scs"});
  EXPECT_EQ(read_text_file(target), "last");
}

TEST(WriteFileReplacing, ConcurrentWritersOfOneTargetAllSucceed) {
  const TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  constexpr int writers = 8;
  constexpr int writes_each = 40;
  const auto content_of = [](int writer) { return std::string(3000 + writer, 'a' + writer); };
  std::deque<ChildProcess> children;
  for (int writer = 0; writer < writers; ++writer) {
    children.emplace_back([&] {
      for (int write = 0; write < writes_each; ++write) {
        if (!write_file_replacing(target, content_of(writer))) ::_exit(1);
      }
    });
  }
  for (auto& child : children) {
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  const std::string landed = read_text_file(target);
  ASSERT_FALSE(landed.empty());
  EXPECT_EQ(landed, content_of(landed.front() - 'a'));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(WriteFileReplacing, RemovesOnlyStagedFilesThatNoWriterHolds) {
  const TempDir dir;
  const std::string prefix = staging_prefix("settings.json");
  const std::string killed_writers = prefix + "0123456789abcdef.tmp";
  const std::string live_writers = prefix + "fedcba9876543210.tmp";
  // Names of other forms, other targets' staged files among them, are never touched.
  const std::vector<std::string> others = {
      prefix.substr(0, prefix.size() - 1) + ".tmp",
      prefix + "0123456789ABCDEF.tmp",
      prefix + "0123456789abcde.tmp",
      prefix + "0123456789abcdef.tmp.bak",
      staging_prefix("other.json") + "0123456789abcdef.tmp",
      "notes.txt",
  };
  for (const auto& name : others) write_text_file(dir.path() / name, "kept");
  write_text_file(dir.path() / killed_writers, "half");
  write_text_file(dir.path() / live_writers, "half");
  // Another process holds the lock of one, as a live writer holds that of its staged file.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ChildProcess live_writer([&] {
    const int held = ::open((dir.path() / live_writers).c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "1", 1) != 1) ::_exit(1);
    for (;;) ::pause();
  });
  ::close(ready[1]);
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ::close(ready[0]);

  ASSERT_TRUE(write_file_replacing(dir.path() / "settings.json", "new").has_value());
  EXPECT_EQ(read_text_file(dir.path() / "settings.json"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / killed_writers));
  EXPECT_EQ(read_text_file(dir.path() / live_writers), "half");
  for (const auto& name : others) EXPECT_EQ(read_text_file(dir.path() / name), "kept") << name;

  // Once its writer has died, its file is a leftover like any other.
  live_writer.kill();
  ASSERT_TRUE(write_file_replacing(dir.path() / "settings.json", "newer").has_value());
  EXPECT_FALSE(fs::exists(dir.path() / live_writers));
  EXPECT_EQ(names_in(dir.path()).size(), others.size() + 1);
}

TEST(EnsureFolder, CreatesMissingParentsAndRefusesAFileInTheWay) {
  const TempDir dir;
  const fs::path nested = dir.path() / "a" / "b";
  ASSERT_TRUE(ensure_folder(nested).has_value());
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(ensure_folder(nested).has_value());  // already there

  write_text_file(dir.path() / "file", "x");
  const auto refused = ensure_folder(dir.path() / "file");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::errc::not_a_directory);
  EXPECT_FALSE(ensure_folder(dir.path() / "file" / "below").has_value());
}

TEST(EnsureFolderUnlessPresent, AcceptsAnyEntryAndCreatesOnlyWhenNoneIsThere) {
  const TempDir dir;
  write_text_file(dir.path() / "file", "x");
  EXPECT_TRUE(ensure_folder_unless_present(dir.path() / "file").has_value());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "file"));

  ASSERT_TRUE(ensure_folder_unless_present(dir.path() / "a" / "b").has_value());
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
  // Below a file the status cannot be read, and the folder cannot be made either.
  EXPECT_FALSE(ensure_folder_unless_present(dir.path() / "file" / "below").has_value());
}

TEST(LockFolder, OneHolderAtATime) {
  const TempDir dir;
  auto first = lock_folder(dir.path(), std::chrono::milliseconds(0));
  ASSERT_TRUE(first.has_value());
  const auto second = lock_folder(dir.path(), std::chrono::milliseconds(50));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), std::errc::resource_unavailable_try_again);

  // A waiting holder gets the lock as soon as the first one lets go.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first = std::unexpected(std::error_code());
  });
  const auto waited = lock_folder(dir.path(), std::chrono::seconds(30));
  release.join();
  EXPECT_TRUE(waited.has_value());

  const auto missing = lock_folder(dir.path() / "missing", std::chrono::milliseconds(0));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace

}  // namespace qh
