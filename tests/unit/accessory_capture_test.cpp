/*
 * Checks how accessory units are captured from save text indexed by UnitIndex. It covers which
 * attribute lines each rule set keeps, and how data_path values are read and when they make a
 * capture fail. It also covers how accessory ids are read from a unit's list.
 */
#include "dna/accessory_capture.hpp"

#include <gtest/gtest.h>

namespace qh {

namespace {

using Texts = std::vector<std::string>;

// Mixes CRLF and LF line ends, extra blanks, a blank line and a nested block. The expected lines
// show leading blanks trimmed while inner spacing stays.
const std::string paint_unit =
    "vehicle_paint_job_accessory : acc.paint {\r\n"
    " data_path: \"/def/vehicle/truck/scania.r/paint_job/a.sii\"\r\n"
    "  base_color: (0.5, 0.5,  0.5)\r\n"
    " paint_job_mask: _nameless.7a\n"
    " color_ref: _nameless.7b\n"
    " other_ref: _nameless.7c\n"
    " refund: 400\n"
    " refunds: 1\n"
    " inner: { 1 }\n"
    "\n"
    "}\n";

TEST(AccessoryCapture, LineFilterOfTheTwoRuleSets) {
  const UnitIndex save(paint_unit);
  const auto v2 = capture_accessory(save, "acc.paint", CaptureRules::v2);
  ASSERT_TRUE(v2);
  // v2 keeps base_color, paint_job_mask, color_ref and refunds but drops refund, other_ref and the
  // nested block. data_path moves into its own field.
  EXPECT_EQ(*v2, (Accessory{"vehicle_paint_job_accessory",
                            "",
                            "/def/vehicle/truck/scania.r/paint_job/a.sii",
                            {"base_color: (0.5, 0.5,  0.5)", "paint_job_mask: _nameless.7a",
                             "color_ref: _nameless.7b", "refunds: 1"}}));
  const auto v1 = capture_accessory(save, "acc.paint", CaptureRules::v1);
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->raw_attributes, (Texts{"base_color: (0.5, 0.5,  0.5)", "refunds: 1"}));
  // With no rules given, the result here equals the v2 capture.
  EXPECT_EQ(capture_accessories(save, {"acc.paint"}), std::vector<Accessory>{*v2});
}

TEST(AccessoryCapture, DataPathRules) {
  const std::string text =
      "vehicle_accessory : empty {\n data_path: \"\"\n a: 1\n}\n"
      "vehicle_accessory : last {\n data_path: \"/first\"\n data_path: \" /a \"b\" c \"\n}\n"
      "vehicle_accessory : lastempty {\n data_path: \"/first\"\n data_path: \"\"\n}\n"
      "vehicle_accessory : a.b[1] {\n data_path: \"/dotted\"\n}\n"
      "vehicle_accessory : axb[1] {\n data_path: \"/other\"\n}\n"
      "vehicle_accessory : open {\n data_path: \"/x\"\n";
  const UnitIndex save(text);
  EXPECT_FALSE(capture_accessory(save, "empty", CaptureRules::v2));
  EXPECT_FALSE(capture_accessory(save, "lastempty", CaptureRules::v2));
  EXPECT_FALSE(capture_accessory(save, "open", CaptureRules::v2));
  EXPECT_FALSE(capture_accessory(save, "missing", CaptureRules::v2));
  // The last data_path wins: its inner quotes go and the blanks around the value are trimmed.
  EXPECT_EQ(capture_accessory(save, "last", CaptureRules::v1)->data_path, "/a b c");
  // Ids match literally, so a.b[1] does not find axb[1].
  EXPECT_EQ(capture_accessory(save, "a.b[1]", CaptureRules::v1)->data_path, "/dotted");
  // Missing and empty-path ids are skipped, while a repeated id is captured twice.
  const auto captured = capture_accessories(save, {"axb[1]", "missing", "axb[1]", "empty"});
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], captured[1]);
  EXPECT_EQ(captured[0].data_path, "/other");
  EXPECT_EQ(remove_data_path_key("data_path: a data_path:b"), " a b");
}

TEST(AccessoryCapture, AccessoryIdsKeepEverything) {
  // The count line gives no id, and null and empty values stay as written. Only the first word of
  // "a b" is kept, and the trailing CR is dropped.
  EXPECT_EQ(accessory_ids("trailer : t {\n accessories: 4\n accessories[0]: a\n accessories[1]: "
                          "null\n accessories[2]: \n accessories[3]: a b\n accessories[4]: a\r\n}"),
            (Texts{"a", "null", "", "a", "a"}));
}

}  // namespace

}  // namespace qh
