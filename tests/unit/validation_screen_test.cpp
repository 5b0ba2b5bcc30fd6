/*
 * Checks the box-drawing strings byte by byte, each 79 characters wide, one short of a screen row.
 */
#include <gtest/gtest.h>

#include "door/validation/screen_pieces.h"

namespace {

TEST(ValidationScreenPiecesTest, BordersAreDoubleLinedAnd79Wide) {
  EXPECT_EQ(door::TopBorder(), "\xC9" + std::string(77, '\xCD') + "\xBB");
  EXPECT_EQ(door::BottomBorder(), "\xC8" + std::string(77, '\xCD') + "\xBC");
}

TEST(ValidationScreenPiecesTest, TitleLineHasValidationInColumns68To77) {
  const std::string line = door::TitleLine();
  ASSERT_EQ(line.size(), 79u);
  EXPECT_EQ(line.substr(0, 11), "\xBA Tollmark.");
  EXPECT_EQ(line.substr(11, 56), std::string(56, ' '));
  EXPECT_EQ(line.substr(67, 10), "Validation");
  EXPECT_EQ(line.substr(77), " \xBA");
}

// Inside the borders are 77 columns. Thirteen characters leave 64 blanks, split 32 and 32; two
// leave 75, split 38 and 37.
TEST(ValidationScreenPiecesTest, CentredLineGivesAnOddBlankToTheLeft) {
  EXPECT_EQ(door::CentredBoxLine("Tollmark v1.0"),
            "\xBA" + std::string(32, ' ') + "Tollmark v1.0" + std::string(32, ' ') + "\xBA");
  EXPECT_EQ(door::CentredBoxLine("ab"), "\xBA" + std::string(38, ' ') + "ab" + std::string(37, ' ') + "\xBA");
}

}  // namespace
