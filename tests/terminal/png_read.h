// A PNG read back as RGB pixels, for the tests of the screen pictures.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace png_test {

using Rgb = std::array<uint8_t, 3>;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    size_t i = static_cast<size_t>((y * width + x) * 3);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Pixel (px, py) of the cell at column x, row y (1-based), 8x16 cells.
  Rgb Cell(int x, int y, int px, int py) const { return At((x - 1) * 8 + px, (y - 1) * 16 + py); }
};

inline Image ReadPng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image img;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << path << ": " << png.message;
    return img;
  }
  png.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) ADD_FAILURE() << png.message;
  return img;
}

}  // namespace png_test
