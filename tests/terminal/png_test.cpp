// Screen pictures: the console font, the pixels of known cells, the files
// --png writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simpc/png.h"
#include "tests/sim/simpc_runner.h"
#include "tests/support/host_files.h"
#include "tests/terminal/png_read.h"

namespace {

namespace fs = std::filesystem;
using simpc::ConsoleFont;
using simpc::ScreenImage;
using png_test::Image;
using png_test::ReadPng;
using png_test::Rgb;

constexpr Rgb kBlack{0x00, 0x00, 0x00}, kBlue{0x00, 0x00, 0xAA}, kLightGrey{0xAA, 0xAA, 0xAA},
    kRed{0xAA, 0x00, 0x00}, kYellow{0xFF, 0xFF, 0x55}, kWhite{0xFF, 0xFF, 0xFF};

ConsoleFont DefaultFont() {
  std::string error;
  std::optional<ConsoleFont> font = ConsoleFont::Load(ConsoleFont::DefaultPath(), &error);
  if (!font) ADD_FAILURE() << ConsoleFont::DefaultPath() << ": " << error;
  return font ? *font : ConsoleFont();
}

class Pictures : public ::testing::Test {
 protected:
  sim_test::TempDir temp;
  const fs::path dir = temp.Path();

  Image Render(const ScreenImage& screen) {
    std::string error;
    EXPECT_TRUE(simpc::WritePng(simpc::RenderScreen(screen, DefaultFont()), (dir / "s.png").string(), &error))
        << error;
    return ReadPng(dir / "s.png");
  }
};

// Whether pixel row i of a cell (across) or pixel column i is all `colour`.
bool FullLine(const Image& img, int x, int y, Rgb colour, bool across, int i) {
  bool full = true;
  for (int j = 0; j < (across ? 8 : 16); ++j)
    full = full && (across ? img.Cell(x, y, j, i) : img.Cell(x, y, i, j)) == colour;
  return full;
}
// Rows of a cell's pixels that are all `colour`, and columns likewise.
int FullRows(const Image& img, int x, int y, Rgb colour) {
  int n = 0;
  for (int i = 0; i < 16; ++i) n += FullLine(img, x, y, colour, true, i);
  return n;
}
int FullColumns(const Image& img, int x, int y, Rgb colour) {
  int n = 0;
  for (int i = 0; i < 8; ++i) n += FullLine(img, x, y, colour, false, i);
  return n;
}
// Separate lines across the cell (rows) or down it (columns) in `colour`.
int Lines(const Image& img, int x, int y, Rgb colour, bool across) {
  int lines = 0;
  bool inLine = false;
  for (int i = 0; i < (across ? 16 : 8); ++i) {
    bool full = FullLine(img, x, y, colour, across, i);
    lines += full && !inLine;
    inLine = full;
  }
  return lines;
}
// The white top-left corner of the double frame (cell 1,1) reaches the
// cell's right and bottom edges, not its top or left ones.
void ExpectCornerJoinsRightAndBelow(const Image& img) {
  bool right = false, bottom = false, top = false, left = false;
  for (int i = 0; i < 16; ++i) right = right || img.Cell(1, 1, 7, i) == kWhite;
  for (int i = 0; i < 8; ++i) bottom = bottom || img.Cell(1, 1, i, 15) == kWhite;
  for (int i = 0; i < 8; ++i) top = top || img.Cell(1, 1, i, 0) == kWhite;
  for (int i = 0; i < 16; ++i) left = left || img.Cell(1, 1, 0, i) == kWhite;
  EXPECT_TRUE(right && bottom);
  EXPECT_FALSE(top || left);
}
int Count(const Image& img, int x, int y, Rgb colour) {
  int n = 0;
  for (int py = 0; py < 16; ++py)
    for (int px = 0; px < 8; ++px) n += img.Cell(x, y, px, py) == colour;
  return n;
}

TEST_F(Pictures, CellsInTheirColoursAndBoxGlyphs) {
  ScreenImage s;
  for (auto& c : s.cells) c = {' ', 0x1F};  // white on blue
  s.At(1, 1) = {0xC9, 0x1F};  // top-left corner of the double frame
  s.At(2, 1) = {0xCD, 0x1F};  // double horizontal
  s.At(1, 2) = {0xBA, 0x1F};  // double vertical
  s.At(10, 5) = {0xDB, 0x4E};  // full block, yellow on red
  s.At(11, 5) = {' ', 0x4E};
  s.At(12, 5) = {'A', 0x9F};  // blinking: drawn steady, background stays blue
  s.cursorShape = 0x2000;
  Image img = Render(s);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);

  EXPECT_EQ(img.Cell(40, 12, 3, 7), kBlue);
  EXPECT_EQ(Count(img, 40, 12, kBlue), 128);
  EXPECT_EQ(Count(img, 10, 5, kYellow), 128);
  EXPECT_EQ(Count(img, 11, 5, kRed), 128);
  EXPECT_GT(Count(img, 12, 5, kWhite), 10);
  EXPECT_EQ(Count(img, 12, 5, kWhite) + Count(img, 12, 5, kBlue), 128);

  // Two lines across the whole cell, the rest background.
  EXPECT_EQ(Lines(img, 2, 1, kWhite, true), 2);
  EXPECT_EQ(Count(img, 2, 1, kWhite), 8 * FullRows(img, 2, 1, kWhite));
  EXPECT_EQ(Lines(img, 1, 2, kWhite, false), 2);
  EXPECT_EQ(Count(img, 1, 2, kWhite), 16 * FullColumns(img, 1, 2, kWhite));
  // The corner joins its neighbours to the right and below, not above or left.
  ExpectCornerJoinsRightAndBelow(img);
  // The frame's lines meet: the corner's horizontal lines are the rows of the edge beside it.
  for (int py = 0; py < 16; ++py)
    EXPECT_EQ(img.Cell(1, 1, 7, py) == kWhite, img.Cell(2, 1, 0, py) == kWhite) << "pixel row " << py;
}

TEST_F(Pictures, FiftyRowsAndTheCursor) {
  ScreenImage s(50);
  s.At(1, 50) = {'_', 0x07};
  s.cursorX = 5, s.cursorY = 50, s.cursorShape = 0x0607;  // the 8-line shape: the last quarter of the cell
  Image img = Render(s);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 800);
  EXPECT_EQ(FullRows(img, 5, 50, kLightGrey), 4);
  for (int py = 12; py < 16; ++py) EXPECT_EQ(img.Cell(5, 50, 0, py), kLightGrey) << py;
  EXPECT_EQ(Count(img, 1, 50, kLightGrey) > 0, true);

  s.cursorShape = 0x2607;  // hidden
  img = Render(s);
  EXPECT_EQ(Count(img, 5, 50, kLightGrey), 0);
}

// A PSF2 font made here: glyph 1 is a full block the Unicode table gives to
// U+2550, so code page 437's CDh is drawn with it; glyph 0 is empty.
TEST_F(Pictures, GlyphsFoundThroughTheFontsUnicodeTable) {
  std::string f;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i));
  };
  f += "\x72\xB5\x4A\x86";
  le32(0), le32(32), le32(1), le32(256), le32(16), le32(16), le32(8);
  for (int g = 0; g < 256; ++g) f += std::string(16, g == 1 ? '\xFF' : '\0');
  for (int g = 0; g < 256; ++g) {
    if (g == 1) f += "\xE2\x95\x90";  // U+2550
    f += '\xFF';
  }
  std::ofstream(dir / "font.psf", std::ios::binary) << f;
  std::string error;
  std::optional<ConsoleFont> font = ConsoleFont::Load((dir / "font.psf").string(), &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->Height(), 16);
  for (uint8_t row : font->Glyph(0xCD)) EXPECT_EQ(row, 0xFF);
  for (uint8_t row : font->Glyph(0x01)) EXPECT_EQ(row, 0xFF);  // no table entry: code page order
  for (uint8_t row : font->Glyph(0x02)) EXPECT_EQ(row, 0x00);
}

TEST_F(Pictures, WhatIsNoConsoleFontIsRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"text", "hello", "not a PSF console font"},
      {"PSF1 cut short", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'), "the font file is cut short"},
      {"PSF2 16 wide", std::string("\x72\xB5\x4A\x86") + std::string("\0\0\0\0\x20\0\0\0\0\0\0\0\0\1\0\0\x20\0\0\0"
                                                                      "\x10\0\0\0\x10\0\0\0", 28),
       "the font is not 8 pixels wide"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "bad.psf", std::ios::binary) << c.bytes;
    std::string error;
    EXPECT_FALSE(ConsoleFont::Load((dir / "bad.psf").string(), &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  std::string error;
  EXPECT_FALSE(ConsoleFont::Load((dir / "none.psf").string(), &error));
  EXPECT_EQ(error, "No such file or directory");
}

TEST(DefaultFont, IsAVga8x16FontWithTheCodePageGlyphs) {
  ConsoleFont font = DefaultFont();
  ASSERT_EQ(font.Height(), 16);
  for (uint8_t row : font.Glyph(0xDB)) EXPECT_EQ(row, 0xFF);  // full block
  for (uint8_t row : font.Glyph(' ')) EXPECT_EQ(row, 0x00);
  int lit = 0;
  for (uint8_t row : font.Glyph(0x01)) lit += row != 0;  // the smiling face, not a blank
  EXPECT_GT(lit, 5);
}

// --png through simpc: one picture each time the program waits for a key.
class SimpcPictures : public simpc_test::SimpcTest {};

TEST_F(SimpcPictures, OnePictureEachTimeTheProgramWaitsForAKey) {
  fs::path base = machine.Dir().parent_path() / "usage.png";  // ".png" is dropped from the name
  auto r = machine.Run({"--keys", "Space", "--png", base.string(), "korvane", "-V"});
  EXPECT_EQ(r.exitCode, 1);
  fs::path first = machine.Dir().parent_path() / "usage-1.png";
  ASSERT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(machine.Dir().parent_path() / "usage-2.png"));
  Image img = ReadPng(first);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  // Row 13, below the first page of standard output: "    << Press any key
  // for parameter descriptions >>" in light grey on black.
  EXPECT_EQ(Count(img, 4, 13, kBlack), 128);
  EXPECT_GT(Count(img, 5, 13, kLightGrey), 10);
  EXPECT_EQ(Count(img, 5, 13, kLightGrey) + Count(img, 5, 13, kBlack), 128);
  EXPECT_GT(Count(img, 1, 4, kLightGrey), 10);  // "Unknown parameter ..." on row 4

  r = machine.Run({"--keys", "", "--png", (machine.Dir().parent_path() / "stopped").string(), "korvane", "-V"});
  EXPECT_EQ(r.exitCode, 125);  // the script ended at the pause: the picture is still taken
  EXPECT_EQ(ReadPng(machine.Dir().parent_path() / "stopped-1.png").rgb, img.rgb);
}

// palvern's Main Screen: the white double frame on blue, the yellow title,
// the black content area, the light green key bar.
TEST_F(SimpcPictures, PalvernsMainScreen) {
  fs::path base = machine.Dir().parent_path() / "palvern";
  auto r = machine.Run({"--keys", "Esc", "--png", base.string(), "palvern"});
  EXPECT_EQ(r.exitCode, 0);
  Image img = ReadPng(machine.Dir().parent_path() / "palvern-1.png");
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  EXPECT_FALSE(fs::exists(machine.Dir().parent_path() / "palvern-2.png"));

  EXPECT_EQ(Count(img, 1, 1, kWhite) + Count(img, 1, 1, kBlue), 128);  // the top-left corner
  EXPECT_GT(Count(img, 1, 1, kWhite), 8);
  ExpectCornerJoinsRightAndBelow(img);
  EXPECT_EQ(Lines(img, 40, 1, kWhite, true), 2);    // the top edge
  EXPECT_EQ(Lines(img, 80, 10, kWhite, false), 2);  // the right edge
  EXPECT_EQ(Count(img, 40, 1, kWhite) + Count(img, 40, 1, kBlue), 128);

  EXPECT_EQ(Count(img, 6, 7, kBlue), 128);  // the title's leading blank
  EXPECT_GT(Count(img, 7, 7, kYellow), 10);  // its "R"
  EXPECT_EQ(Count(img, 7, 7, kYellow) + Count(img, 7, 7, kBlue), 128);
  EXPECT_EQ(Count(img, 40, 19, kBlack), 128);  // the content area
  constexpr Rgb kLightGreen{0x55, 0xFF, 0x55};
  EXPECT_GT(Count(img, 1, 21, kLightGreen), 10);  // "#" of the key bar
  EXPECT_EQ(Count(img, 1, 21, kLightGreen) + Count(img, 1, 21, kBlue), 128);
}

TEST_F(SimpcPictures, AMissingFolderIsABadArgument) {
  auto r = machine.Run({"--keys", "Space", "--png", (machine.Dir().parent_path() / "no" / "shot").string(),
                        "korvane", "-V"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("simpc: --png "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": no folder "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(SimpcPictures, APictureThatCannotBeWrittenStopsTheRun) {
  fs::path base = machine.Dir().parent_path() / "shot";
  fs::create_directories(machine.Dir().parent_path() / "shot-1.png");  // in the way
  auto r = machine.Run({"--keys", "Space", "--png", base.string(), "korvane", "-V"});
  EXPECT_EQ(r.exitCode, 2);  // an output simpc cannot write
  EXPECT_NE(r.err.find("simpc: --png: " + base.string() + "-1.png: Is a directory\n"), std::string::npos) << r.err;
}

}  // namespace
