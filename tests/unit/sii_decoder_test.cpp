#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <new>

#include "child_process.hpp"
#include "process_maps.hpp"
#include "resources/resources.hpp"
#include "save_decoder/decode_sii_file.hpp"
#include "save_decoder/sii_decoder.hpp"
#include "temp_home.hpp"
#include "utils/files.hpp"

namespace qh {

namespace {

namespace fs = std::filesystem;

// A library's bytes as the program would carry them: read once and kept for the life of the
// process, as the program's own resource is.
struct CarriedLibrary {
  explicit CarriedLibrary(const fs::path& file) : bytes(kept_bytes_of(file)) {}
  std::span<const unsigned char> span() const {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  }
  static const std::string& kept_bytes_of(const fs::path& file) {
    static std::map<fs::path, std::string> kept;
    auto [entry, added] = kept.try_emplace(file);
    if (added) entry->second = read_text_file(file);
    return entry->second;
  }
  const std::string& bytes;
};

// The decoded text, or nothing whatever the failure.
std::optional<std::string> text_of(const std::expected<TextBuffer, DecodeFailure>& decoded) {
  if (!decoded) return std::nullopt;
  return std::string(decoded->view());
}

// True while this process maps the library file or the copy of it that is loaded.
bool library_is_mapped(const fs::path& library_file) {
  return is_mapped_in_process(library_file) || is_mapped_in_process("/memfd:SII_Decrypt.dll");
}

class SiiDecoderTest : public ::testing::Test {
 protected:
  std::optional<std::string> decode_text(std::string_view content, const CarriedLibrary& library) {
    const auto file = input_dir.path() / "game.sii";
    write_text_file(file, content);
    return text_of(decode_sii_file_with_library(AppHandle{}, file, library.span()));
  }
  fs::path library_file() const { return home.app_data() / "SII_Decrypt.dll"; }
  // Decodes `input` ("2abc") `calls` times with the fake library in a process of its own,
  // which a load of any other bytes would end; its wait status. It exits 1 when a decode gives
  // another text than the fake library's.
  int decode_in_a_child(const fs::path& input, int calls) {
    ChildProcess decoder([&] {
      for (int call = 0; call < calls; ++call) {
        const auto decoded = decode_sii_file_with_library(AppHandle{}, input, fake.span());
        if (decoded && *decoded != "decrypted:2abc") ::_exit(1);
      }
    });
    return decoder.wait();
  }

  TempDataHome home;
  TempDir input_dir;
  CarriedLibrary fake{QH_FAKE_SII_DECODER_PATH};
};

TEST_F(SiiDecoderTest, ActsOnTheFormatCodeAndUnloadsTheLibraryAfterEveryOutcome) {
  struct Case {
    std::string input;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"", ""},                                    // code 1: an empty file is the empty text
      {"1SiiNunit\n{\n}\n", "1SiiNunit\n{\n}\n"},  // code 1: the bytes are the text
      {"1\xc3\xa3", "1\xc3\xa3"},
      {"1\xff", std::nullopt},  // code 1, not UTF-8
      {"0x", std::nullopt},
      {"3x", std::nullopt},
      {"5x", std::nullopt},
      {"x", std::nullopt},  // the library's "unknown"
      {"2abc", "decrypted:2abc"},
      {"4abc", "decoded:4abc"},
      {"2z", std::nullopt},  // size query: status 0, size 0
      {"4s", std::nullopt},  // size query: non-zero status, a size reported anyway
      {"2u", std::nullopt},  // output not UTF-8
      {"4f", std::nullopt},  // the decoding call itself fails
  };
  for (const auto& [input, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(decode_text(input, fake), text);
    EXPECT_EQ(read_text_file(library_file()), fake.bytes);
    EXPECT_FALSE(library_is_mapped(library_file()));
  }
}

TEST_F(SiiDecoderTest, ALibraryOutOfMemoryIsNoBadFile) {
  const auto file = input_dir.path() / "game.sii";
  for (const char* input : {"2m", "4m"}) {
    SCOPED_TRACE(input);
    write_text_file(file, input);
    EXPECT_THROW((void)decode_sii_file_with_library(AppHandle{}, file, fake.span()),
                 std::bad_alloc);
    EXPECT_FALSE(library_is_mapped(library_file()));
  }
}

// A large decoded text is used again while the file holds the bytes it came from, whatever
// the file's size and times say; a text file is read as it stands.
TEST_F(SiiDecoderTest, ReusesADecodedTextOnlyWhileTheFileHoldsItsBytes) {
  const auto file = input_dir.path() / "game.sii";
  const auto decode = [&](const fs::path& path) {
    auto decoded = decode_sii_file_with_library(AppHandle{}, path, fake.span());
    EXPECT_TRUE(decoded.has_value());
    return decoded ? std::move(*decoded) : TextBuffer();
  };
  for (const std::string_view prefix : {"", "decrypted:"}) {
    SCOPED_TRACE(prefix);
    const std::string stored = (prefix.empty() ? "1" : "2a") + std::string(2 << 20, 'x');
    write_text_file(file, stored);
    const char* first_address = nullptr;
    {
      const TextBuffer first = decode(file);
      EXPECT_EQ(first, std::string(prefix) + stored);
      first_address = first.data();
    }
    {
      const TextBuffer again = decode(file);
      EXPECT_EQ(again, std::string(prefix) + stored);
      // The decoded text itself, not a fresh decode into another block.
      if (!prefix.empty()) {
        EXPECT_EQ(again.data(), first_address);
      }
    }
    // A small file decoded in between (a save list's info.sii) keeps the large text.
    const auto info = input_dir.path() / "info.sii";
    write_text_file(info, "2abc");
    EXPECT_EQ(decode(info), "decrypted:2abc");
    if (!prefix.empty()) {
      EXPECT_EQ(decode(file).data(), first_address);
    }

    // Rewritten in place at the same size, its old times put back.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::string rewritten = stored;
    rewritten[stored.size() / 2] = 'y';
    {
      const int fd = ::open(file.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), 0),
                static_cast<ssize_t>(rewritten.size()));
      ::close(fd);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(decode(file), std::string(prefix) + rewritten);
    EXPECT_EQ(decode(file), std::string(prefix) + rewritten);
  }
}

TEST_F(SiiDecoderTest, AFileThatCannotBeReadTouchesNothing) {
  EXPECT_FALSE(
      decode_sii_file_with_library(AppHandle{}, input_dir.path() / "missing.sii", fake.span()));
  EXPECT_FALSE(decode_sii_file_with_library(AppHandle{}, input_dir.path(), fake.span()));
  EXPECT_FALSE(fs::exists(home.app_data()));
}

TEST_F(SiiDecoderTest, ReplacesALibraryFileWhoseContentDiffers) {
  std::string same_size_other_content = fake.bytes;
  same_size_other_content[same_size_other_content.size() / 2] ^= 0x55;
  std::string other_last_byte = fake.bytes;
  other_last_byte.back() ^= 0x01;
  for (const std::string& present : {std::string(), same_size_other_content, other_last_byte,
                                     fake.bytes + "x", fake.bytes.substr(0, fake.bytes.size() - 1),
                                     read_text_file(QH_FAKE_SII_DECODER_WITHOUT_FORMAT_PATH)}) {
    write_text_file(library_file(), present);
    EXPECT_EQ(decode_text("2abc", fake), "decrypted:2abc");
    EXPECT_EQ(read_text_file(library_file()), fake.bytes);
  }
}

TEST_F(SiiDecoderTest, KeepsALibraryFileThatMatches) {
  ASSERT_EQ(decode_text("2abc", fake), "decrypted:2abc");
  struct stat before {};
  ASSERT_EQ(::stat(library_file().c_str(), &before), 0);
  ASSERT_EQ(decode_text("4abc", fake), "decoded:4abc");
  struct stat after {};
  ASSERT_EQ(::stat(library_file().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(SiiDecoderTest, MissingExportsGiveNothing) {
  const CarriedLibrary without_format{QH_FAKE_SII_DECODER_WITHOUT_FORMAT_PATH};
  EXPECT_EQ(decode_text("1text", without_format), std::nullopt);
  EXPECT_FALSE(library_is_mapped(library_file()));

  const CarriedLibrary without_decode{QH_FAKE_SII_DECODER_WITHOUT_DECODE_PATH};
  EXPECT_EQ(decode_text("2abc", without_decode), "decrypted:2abc");
  EXPECT_EQ(decode_text("4abc", without_decode), std::nullopt);
  EXPECT_FALSE(library_is_mapped(library_file()));
}

TEST_F(SiiDecoderTest, FailsWhenTheLibraryCannotBePlacedOrLoaded) {
  // Carried bytes that are no shared object.
  CarriedLibrary not_a_library{QH_NOT_A_LIBRARY_PATH};
  EXPECT_EQ(decode_text("1text", not_a_library), std::nullopt);

  // Something else holds the library's file name.
  fs::remove(library_file());
  fs::create_directories(library_file());
  EXPECT_EQ(decode_text("1text", fake), std::nullopt);
  fs::remove(library_file());

  // The application-data folder cannot be created: its parent is a file.
  const TempDir other;
  write_text_file(other.path() / "file", "x");
  {
    ScopedEnv data_home("XDG_DATA_HOME", (other.path() / "file").string());
    EXPECT_EQ(decode_text("1text", fake), std::nullopt);
  }
  // No data folder at all.
  {
    ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
    ScopedEnv user_home("HOME", std::nullopt);
    EXPECT_EQ(decode_text("1text", fake), std::nullopt);
  }
}

TEST_F(SiiDecoderTest, NeverLoadsALibraryPutInPlaceOfTheCheckedOne) {
  const auto input = input_dir.path() / "game.sii";
  write_text_file(input, "2abc");
  const auto aborting = input_dir.path() / "aborting.so";
  fs::copy_file(QH_ABORTING_LIBRARY_PATH, aborting);
  fs::create_directories(home.app_data());
  // Another process keeps putting a library that ends whoever loads it in the file's place.
  ChildProcess replacer([&] {
    const auto staged = home.app_data() / "aborting.tmp";
    for (;;) {
      ::unlink(staged.c_str());
      if (::link(aborting.c_str(), staged.c_str()) != 0) continue;
      ::rename(staged.c_str(), library_file().c_str());
    }
  });
  const int status = decode_in_a_child(input, 300);
  replacer.kill();
  ASSERT_TRUE(WIFEXITED(status)) << "the decoding process died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a decode gave a wrong text";

  // Left alone again, the file is put back and loaded.
  EXPECT_EQ(text_of(decode_sii_file_with_library(AppHandle{}, input, fake.span())),
            "decrypted:2abc");
  EXPECT_EQ(read_text_file(library_file()), fake.bytes);
}

TEST_F(SiiDecoderTest, NeverRunsBytesWrittenIntoTheLibraryFileInPlace) {
  const auto input = input_dir.path() / "game.sii";
  write_text_file(input, "2abc");
  const std::string aborting = read_text_file(QH_ABORTING_LIBRARY_PATH);
  ASSERT_EQ(decode_text("2abc", fake), "decrypted:2abc");  // the folder and the file are there
  struct Case {
    const char* writer;
    bool puts_the_carried_bytes_back;
  };
  for (const auto& [writer, puts_back] :
       {Case{"its own bytes", false}, Case{"the carried bytes, then its own", true}}) {
    SCOPED_TRACE(writer);
    // Another process rewrites the file of that name, truncated and written again in place.
    ChildProcess rewriter([&, puts_back = puts_back] {
      for (;;) {
        for (const std::string* content : {puts_back ? &fake.bytes : nullptr, &aborting}) {
          if (content == nullptr) continue;
          const FileDescriptor file(
              ::open(library_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
          if (!file.valid() || !write_all(file.get(), *content)) ::_exit(1);
        }
      }
    });
    const int status = decode_in_a_child(input, 200);
    rewriter.kill();
    ASSERT_TRUE(WIFEXITED(status)) << "the decoding process died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a decode gave a wrong text";
  }
}

TEST(CallSiiDecoder, HandsTheWholeInputToTheExport) {
  // The input may hold NUL bytes: the export sees its full length.
  DecodeMemoryExport* echo = [](const std::uint8_t* input, std::uint32_t size, std::uint8_t* output,
                                std::uint32_t* output_size) noexcept {
    if (output != nullptr) std::copy(input, input + size, output);
    *output_size = size;
    return std::int32_t{0};
  };
  const std::string input("a\0b", 3);
  EXPECT_EQ(call_sii_decoder(echo, input), input);
}

TEST(DecodeSiiFile, CarriedLibraryDecodesTextAndEncryptedInfo) {
  const TempDataHome home;
  const TempDir dir;
  const auto library = home.app_data() / "SII_Decrypt.dll";
  const auto carried = sii_decrypt_library();
  const std::string carried_bytes(reinterpret_cast<const char*>(carried.data()), carried.size());

  const std::string text = "SiiNunit\n{\nsave_container : _nameless.1 {\n name: x\n}\n\n}\n";
  write_text_file(dir.path() / "info.sii", text);
  EXPECT_EQ(text_of(decode_sii_file(AppHandle{}, dir.path() / "info.sii")), text);
  EXPECT_EQ(read_text_file(library), carried_bytes);
  EXPECT_FALSE(library_is_mapped(library));

  struct Fixture {
    const char* folder;
    const char* name_line;
  };
  for (const auto& [folder, name_line] :
       {Fixture{"ets2-2018-v2", "\n name: Mastodonte\r\n"}, Fixture{"ats-2018-v2", "\n name: "}}) {
    SCOPED_TRACE(folder);
    const auto decoded =
        decode_sii_file(AppHandle{}, fs::path(QH_FIXTURES_DIR) / folder / "info.sii");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->view().starts_with("SiiNunit")) << *decoded;
    EXPECT_NE(decoded->view().find(name_line), std::string::npos) << *decoded;
    EXPECT_FALSE(library_is_mapped(library));
  }

  // A library file left by something else is put back to the carried bytes.
  write_text_file(library, "stale");
  EXPECT_EQ(text_of(decode_sii_file(AppHandle{}, dir.path() / "info.sii")), text);
  EXPECT_EQ(read_text_file(library), carried_bytes);
}

}  // namespace

}  // namespace qh
