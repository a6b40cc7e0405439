#include "utils/unit_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qh {

namespace {

constexpr UnitKind all_kinds[] = {UnitKind::vehicle, UnitKind::trailer, UnitKind::trailer_def,
                                  UnitKind::accessory};

const std::vector<std::string> ids = {
    "a", "a.b", "_nameless.1f2.3c", "x[1]", "", "(?m)^.*", "a {b", "é.ü", "a b", "a\\d", "n",
};

// A save of random header-like lines: near misses of every part of a unit header.
std::string generated_save(std::mt19937& random) {
  const std::vector<std::string> types = {
      "vehicle", "trailer",      "trailer_def", "vehicle_accessory", "vehicle_paint_job_accessory",
      "Vehicle", "vehicle2",     "_accessory",  "x_accessory",       "accessory",
      "company", "trailer_defx",
  };
  const std::vector<std::string> leads = {"", "", "", " ", "\t", "\u00a0"};
  const std::vector<std::string> separators = {" : ", " : ", " : ", " :  ", ": ", " :"};
  const std::vector<std::string> ends = {" {", " {", " {", "{", " { x {", "  {", " {}"};
  const std::vector<std::string> line_ends = {"\n", "\n", "\r\n", "\r"};
  auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += pick(leads) + pick(types) + pick(separators) + pick(ids) + pick(ends) +
            pick(line_ends) + " attr: 1\n}\n";
  }
  return text;
}

TEST(UnitIndex, AnswersExactlyTheFirstMatchOfTheLookupPattern) {
  std::mt19937 random(20240611);
  std::vector<std::string> lookups = ids;
  lookups.insert(lookups.end(), {"absent", "a.", "b\nvehicle : a", "A", "\xff"});
  int found = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string text = generated_save(random);
    const UnitIndex index(text);
    for (const UnitKind kind : all_kinds) {
      for (const auto& id : lookups) {
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " kind " << static_cast<int>(kind) << " id " << id);
        const auto header = index.find(kind, id);
        EXPECT_EQ(header, find_unit_by_pattern(text, kind, id));
        found += header.has_value();
      }
    }
  }
  // Most lookups of listed ids find a unit: the comparison is not one of misses only.
  EXPECT_GT(found, 600);
}

TEST(UnitIndex, HeaderRules) {
  const std::string text =
      "  vehicle : lead {\n"
      "vehicle : crlf {\r\n"
      "vehicle_addon_accessory : acc.1 {\n"
      "vehicle_accessory : acc.1 {\n"
      "vehicle :  {\n"
      "vehicle : lead {\n";
  const UnitIndex index(text);
  const auto at = [&](std::string_view line) { return text.find(line); };
  EXPECT_EQ(index.find(UnitKind::vehicle, "lead")->offset, text.rfind("vehicle : lead {"));
  EXPECT_EQ(index.find(UnitKind::vehicle, "crlf")->offset, at("vehicle : crlf"));
  EXPECT_EQ(index.find(UnitKind::vehicle, "")->offset, at("vehicle :  {"));
  const auto accessory = index.find(UnitKind::accessory, "acc.1");
  ASSERT_TRUE(accessory);
  EXPECT_EQ(accessory->unit_type, "vehicle_addon_accessory");
  EXPECT_FALSE(index.find(UnitKind::accessory, "acc"));
  EXPECT_FALSE(index.find(UnitKind::trailer, "lead"));
}

TEST(UnitIndex, FindsHeadersWhereverTheirLineStartsFallsInTheScan) {
  // The scan reads sixteen bytes at a time and the byte after them: headers on either side
  // of each edge, at the very start and in the last bytes of the text.
  for (const std::size_t offset : {0, 1, 14, 15, 16, 17, 18, 30, 31, 32, 33, 34, 47, 48, 49}) {
    SCOPED_TRACE(offset);
    const std::string lead = offset == 0 ? "" : std::string(offset - 1, ' ') + "\n";
    for (const std::string tail : {"", " {", " {\n", " {\n}\n"}) {
      const std::string text = lead + "vehicle : v" + tail;
      const UnitIndex index(text);
      EXPECT_EQ(index.find(UnitKind::vehicle, "v"),
                find_unit_by_pattern(text, UnitKind::vehicle, "v"));
      EXPECT_EQ(index.find(UnitKind::vehicle, "v").has_value(), !tail.empty());
    }
    // Marked prefixes are found wherever they stand, the last one in the text's last bytes.
    constexpr std::string_view marked[] = {"economy :", "x :"};
    const std::string marks = lead + "economy :: x : economy :";
    const UnitIndex marking(marks, marked);
    const std::vector<std::size_t> economy = {offset, marks.size() - 9};
    EXPECT_EQ(std::vector(marking.prefix_offsets(0).begin(), marking.prefix_offsets(0).end()),
              economy);
    EXPECT_EQ(marking.prefix_offsets(1).size(), 1u);
    // A line that only looks like a header after the scan's first byte check.
    const std::string near_miss = lead + "`trailer : t {\n_x_accessory : a {\n";
    const UnitIndex index(near_miss);
    EXPECT_FALSE(index.find(UnitKind::trailer, "t"));
    EXPECT_EQ(index.find(UnitKind::accessory, "a")->offset, near_miss.find("_x"));
  }
}

TEST(UnitIndex, ReadsUnitTypesOfEveryLengthAcrossTheVectorBlocks) {
  // A type is read sixteen bytes at a time: types of each length up to three blocks, ended by
  // the separator, by bytes next to the type characters' range, or by the text's end.
  for (std::size_t length = 11; length <= 48; ++length) {
    const std::string type = std::string(length - 10, 'z') + "_accessory";
    for (const std::string_view end : {" : a {\n", "` : a {\n", "{ : a {\n", "A : a {\n",
                                       "\u00e9 : a {", "0 : a {", " : a {", ""}) {
      for (const std::string& lead :
           {std::string(), std::string("\n"), std::string("x\n"), std::string(15, ' ') + "\n"}) {
        const std::string text = lead + type + std::string(end);
        SCOPED_TRACE(testing::PrintToString(text));
        const UnitIndex index(text);
        const auto header = index.find(UnitKind::accessory, "a");
        EXPECT_EQ(header, find_unit_by_pattern(text, UnitKind::accessory, "a"));
        EXPECT_EQ(header.has_value(), end.starts_with(" : a {"));
        if (header) {
          EXPECT_EQ(header->unit_type, type);
        }
      }
    }
  }
}

TEST(UnitIndex, AnswersTheSameWhenBuiltInStretches) {
  // A large save is indexed in stretches side by side. Many stretches over small texts put
  // their edges everywhere: inside headers, between "\n" and the type, inside " :".
  constexpr std::string_view marked[] = {"vehicle :", "trailer :"};
  std::mt19937 random(20261216);
  std::vector<std::string> lookups = ids;
  lookups.push_back("absent");
  for (int round = 0; round < 12; ++round) {
    const std::string text = generated_save(random);
    const UnitIndex whole(text, marked, 1);
    for (const unsigned parts : {2u, 3u, 7u, 64u, 997u}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " parts " << parts);
      const UnitIndex stretched(text, marked, parts);
      for (const UnitKind kind : all_kinds) {
        for (const auto& id : lookups) {
          EXPECT_EQ(stretched.find(kind, id), find_unit_by_pattern(text, kind, id)) << id;
        }
      }
      for (const std::size_t prefix : {0u, 1u}) {
        EXPECT_TRUE(
            std::ranges::equal(stretched.prefix_offsets(prefix), whole.prefix_offsets(prefix)));
      }
    }
  }
  // The same key in several stretches: the first header stays.
  std::string repeated;
  for (int copy = 0; copy < 8; ++copy) repeated += "vehicle : v {\n}\n";
  EXPECT_EQ(UnitIndex(repeated, {}, 8).find(UnitKind::vehicle, "v")->offset, 0u);
  EXPECT_EQ(UnitIndex(repeated.substr(1), {}, 8).find(UnitKind::vehicle, "v")->offset,
            repeated.find("\nvehicle"));
}

TEST(UnitIndex, TakesFourWorkersAndOneMorePer16MiBPast64MiBUpToEight) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  const struct {
    std::size_t text_size;
    unsigned workers;
  } cases[] = {
      {0, 4},        {16 * mib, 4},     {64 * mib, 4},      {64 * mib + 1, 5},
      {80 * mib, 5}, {80 * mib + 1, 6}, {112 * mib + 1, 8}, {std::size_t{4} << 30, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unit_index_worker_limit(c.text_size), c.workers) << c.text_size << " bytes";
  }
}

}  // namespace

}  // namespace qh
