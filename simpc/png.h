// Pictures of the text screen: each cell drawn with a VGA console font (a
// PSF file, as Linux consoles use) in the 16 text colours, written as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simpc/screen_image.h"

namespace simpc {

// A console font 8 pixels wide: one byte per glyph row, bit 7 the left pixel,
// in code page 437 order.
class ConsoleFont {
 public:
  static constexpr int kWidth = 8;
  // Reads a PSF (version 1 or 2, gzip-compressed or not). The glyphs are
  // found through the font's Unicode table; a font without one is taken to
  // be in code page 437 order. nullopt with *error saying why.
  static std::optional<ConsoleFont> Load(const std::string& path, std::string* error);
  // The font the build found (a VGA 8x16 font with the code page 437 glyphs).
  static const char* DefaultPath();

  int Height() const { return height_; }
  std::span<const uint8_t> Glyph(uint8_t cp437) const {
    return {glyphs_.data() + static_cast<size_t>(cp437) * static_cast<size_t>(height_),
            static_cast<size_t>(height_)};
  }

 private:
  int height_ = 0;
  std::vector<uint8_t> glyphs_;
};

// The 16 text colours as the VGA shows them, red, green, blue.
extern const std::array<std::array<uint8_t, 3>, 16> kVgaColours;

// The screen as pixels, each a colour number 0-15, row by row:
// 640 x (rows x font height).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};
// Blinking cells are drawn as they look in the visible phase; a cursor that
// is shown fills its scan lines in the cell's foreground colour.
Picture RenderScreen(const ScreenImage& screen, const ConsoleFont& font);

// A PNG with the 16 colours as its palette; false with *error on failure.
bool WritePng(const Picture& picture, const std::string& path, std::string* error);

// FILE-1.png, FILE-2.png, ... for --png FILE (a ".png" ending of FILE is
// dropped first, so "shot.png" gives shot-1.png).
class PngSeries {
 public:
  PngSeries(std::string base, ConsoleFont font);
  std::string NextPath() const;
  // Writes the next picture; false with *error when it could not.
  bool Write(const ScreenImage& screen, std::string* error);
  int Written() const { return written_; }

 private:
  std::string base_;
  ConsoleFont font_;
  int written_ = 0;
};

}  // namespace simpc
