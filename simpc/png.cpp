/*
 * Turns images of the text screen into numbered PNG files. ConsoleFont::Load unpacks a PSF font
 * into 256 glyphs in code page 437 order, RenderScreen uses them to expand the cells into palette
 * indices, and WritePng stores those as a four-bit palette image. PngSeries joins the steps: it
 * keeps the font and a counter, and each Write draws one screen into the next file. Failures come
 * back as false or an empty optional with the reason in `error`, which must point to a string.
 */
#include "simpc/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/sim/screen.h"
#include "platform/sim/text.h"

namespace simpc {

// Indexed by the colour numbers that RenderScreen stores as pixels. WritePng copies the table into
// the file's palette in this order, so the pixels need no translation.
const std::array<std::array<uint8_t, 3>, 16> kVgaColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint16_t kPsf1EntryEnd = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
// Neither this value nor the next can occur in UTF-8, so both stand out from the characters in the
// table.
constexpr uint8_t kPsf2EntryEnd = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

constexpr size_t kMaxFontBytes = 4 << 20;

// The size limit counts bytes after decompression, so a small compressed file cannot fill the
// memory: reading stops at most one buffer of 16384 bytes past the limit.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (!f) {
    *error = std::strerror(errno ? errno : ENOENT);
    return false;
  }
  uint8_t buf[16384];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > kMaxFontBytes) break;
  }
  int err = 0;
  const char* why = gzerror(f, &err);
  gzclose(f);
  if (n < 0 || (err != Z_OK && err != Z_STREAM_END)) {
    *error = why ? why : "read error";
    return false;
  }
  if (bytes.size() > kMaxFontBytes) {
    *error = "too large for a console font";
    return false;
  }
  return true;
}

// Little-endian: the bytes 20 01 00 00 (hex) give 288. The top byte is widened to unsigned before
// the shift, since 0x80 or more shifted by 24 does not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

const char* ConsoleFont::DefaultPath() { return SIMPC_CONSOLE_FONT; }

std::optional<ConsoleFont> ConsoleFont::Load(const std::string& path, std::string* error) {
  std::vector<uint8_t> b;
  if (!ReadAll(path, b, error)) return std::nullopt;
  auto fail = [&](const char* why) {
    *error = why;
    return std::nullopt;
  };

  size_t glyphCount = 0, glyphBytes = 0, rowBytes = 1, glyphsAt = 0, tableAt = 0;
  int height = 0;
  bool hasTable = false, psf2 = false;
  if (b.size() >= 4 && b[0] == kPsf1Magic[0] && b[1] == kPsf1Magic[1]) {
    glyphCount = b[2] & kPsf1Mode512 ? 512 : 256;
    hasTable = b[2] & (kPsf1ModeHasTable | kPsf1ModeHasSequences);
    height = b[3];
    glyphBytes = static_cast<size_t>(height);
    glyphsAt = 4;
  } else if (b.size() >= 32 && std::memcmp(b.data(), kPsf2Magic, 4) == 0) {
    psf2 = true;
    uint32_t headerSize = Le32(&b[8]), flags = Le32(&b[12]);
    glyphCount = Le32(&b[16]);
    glyphBytes = Le32(&b[20]);
    // A value too large for an int turns negative in the cast and is refused by the range check on
    // the height below.
    height = static_cast<int>(Le32(&b[24]));
    uint32_t width = Le32(&b[28]);
    if (width != kWidth) return fail("the font is not 8 pixels wide");
    hasTable = flags & kPsf2HasTable;
    glyphsAt = headerSize;
    // These limits keep the product below at 65536 * 256 = 16,777,216 bytes or less.
    if (glyphCount > 65536 || glyphBytes > 256) return fail("not a console font (bad PSF2 header)");
  } else {
    return fail("not a PSF console font");
  }
  // A glyph may take more bytes than it has rows; glyphBytes is the distance between glyphs, and
  // only the first `height` bytes of each are used.
  if (height < 1 || height > 32 || glyphBytes < static_cast<size_t>(height) * rowBytes)
    return fail("not a console font (bad glyph size)");
  tableAt = glyphsAt + glyphCount * glyphBytes;
  // A PSF1 font with 256 glyphs of 16 rows has its table at 4 + 256 * 16 = 4100. At least 256
  // glyphs, all inside the file, are what lets the copying at the end go without bounds checks.
  if (glyphCount < 256 || tableAt > b.size()) return fail("the font file is cut short");

  // The first glyph each single character is drawn with.
  std::map<char32_t, size_t> byChar;
  if (hasTable) {
    const std::string_view table(reinterpret_cast<const char*>(b.data()), b.size());
    size_t i = tableAt;
    for (size_t g = 0; g < glyphCount && i < b.size(); ++g) {
      // Once a sequence starts, the rest of the glyph's entry is skipped: a sequence is several
      // characters drawn as one glyph, and none of them alone should map to it.
      bool inSequence = false;
      if (psf2) {
        while (i < b.size() && b[i] != kPsf2EntryEnd) {
          if (b[i] == kPsf2SequenceStart) {
            inSequence = true;
            ++i;
            continue;
          }
          std::optional<char32_t> u = sim::NextUtf8(table, i);
          if (!u)
            ++i;  // a broken character stands for none
          else if (!inSequence)
            byChar.emplace(*u, g);
        }
        // Steps over the end mark. At the end of the file this leaves `i` one past the size, which
        // the loop conditions allow for.
        ++i;
      } else {
        while (i + 1 < b.size()) {
          uint16_t u = static_cast<uint16_t>(b[i] | b[i + 1] << 8);
          i += 2;
          if (u == kPsf1EntryEnd) break;
          if (u == kPsf1SequenceStart) inSequence = true;
          else if (!inSequence) byChar.emplace(u, g);
        }
      }
    }
  }

  ConsoleFont font;
  font.height_ = height;
  font.glyphs_.resize(256 * static_cast<size_t>(height));
  for (int c = 0; c < 256; ++c) {
    size_t g = static_cast<size_t>(c);  // without a table (or a match): code page order
    if (hasTable) {
      // Code 0xC9, for example, is U+2554, a double-line corner, and gets whichever glyph the
      // table lists for that character.
      auto it = byChar.find(sim::Cp437ToUnicode(static_cast<uint8_t>(c)));
      if (it != byChar.end()) g = it->second;
    }
    const uint8_t* src = &b[glyphsAt + g * glyphBytes];
    std::memcpy(&font.glyphs_[static_cast<size_t>(c) * static_cast<size_t>(height)], src,
                static_cast<size_t>(height));
  }
  return font;
}

// Cells are numbered from 1, pixels from 0: with a font 16 rows high, the cell at column 3, row 2
// starts at pixel x = 16, y = 16.
Picture RenderScreen(const ScreenImage& screen, const ConsoleFont& font) {
  const int h = font.Height();
  Picture p;
  p.width = ScreenImage::kCols * ConsoleFont::kWidth;
  p.height = screen.rows * h;
  p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 1; y <= screen.rows; ++y)
    for (int x = 1; x <= ScreenImage::kCols; ++x) {
      const ScreenCell& c = screen.At(x, y);
      // Attribute 0x1E gives foreground 14 on background 1. The top bit is masked off, so
      // backgrounds stay within 0 to 7.
      uint8_t fg = c.attr & 0x0F, bg = c.attr >> 4 & 0x07;
      std::span<const uint8_t> glyph = font.Glyph(c.ch);
      for (int r = 0; r < h; ++r) {
        uint8_t* row = &p.pixels[static_cast<size_t>(((y - 1) * h + r) * p.width + (x - 1) * ConsoleFont::kWidth)];
        // The high bit is the leftmost pixel: a glyph byte 0xC0 sets the first two.
        for (int b = 0; b < ConsoleFont::kWidth; ++b) row[b] = glyph[static_cast<size_t>(r)] & (0x80 >> b) ? fg : bg;
      }
    }
  if (screen.CursorShown()) {
    int start = screen.cursorShape >> 8 & 0x1F, end = screen.cursorShape & 0x1F;
    // Shapes given for the 8-line CGA cell (0607h) scale to the font's cell,
    // as the VGA BIOS does with cursor emulation.
    if (end < 8 && h > 8) {
      // With 16 rows the shape 0607h becomes rows 12 to 15: 6 * 16 / 8 = 12 and 8 * 16 / 8 - 1 =
      // 15.
      start = start * h / 8;
      end = (end + 1) * h / 8 - 1;
    }
    uint8_t fg = screen.At(screen.cursorX, screen.cursorY).attr & 0x0F;
    // Rows beyond the cell are cut off, and a start below the end row draws no cursor.
    for (int r = start; r <= end && r < h; ++r)
      for (int b = 0; b < ConsoleFont::kWidth; ++b)
        p.pixels[static_cast<size_t>(((screen.cursorY - 1) * h + r) * p.width +
                                     (screen.cursorX - 1) * ConsoleFont::kWidth + b)] = fg;
  }
  return p;
}

namespace {
struct PngErrors {
  std::string text;
};

extern "C" void PngError(png_structp png, png_const_charp message) {
  // The text is copied before the jump, as libpng's message need not outlive it. An error handler
  // must not return to libpng, hence the jump to the setjmp in WritePng.
  static_cast<PngErrors*>(png_get_error_ptr(png))->text = message;
  png_longjmp(png, 1);
}
extern "C" void PngWarning(png_structp, png_const_charp) {}
}  // namespace

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  PngErrors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    *error = "out of memory";
    return false;
  }
  // Four bits a pixel, two pixels a byte, the left one high.
  std::vector<uint8_t> row(static_cast<size_t>(picture.width + 1) / 2);
  // libpng errors from here on land in this branch. `row` is built before setjmp, so no jump skips
  // its destructor, and png, info and f are not changed later, so their values still hold here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *error = errors.text.empty() ? "cannot write the picture" : errors.text;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {kVgaColours[static_cast<size_t>(i)][0], kVgaColours[static_cast<size_t>(i)][1],
                  kVgaColours[static_cast<size_t>(i)][2]};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // Must be cleared for each line, because the pixels are added with OR. Pixels 1 and 14 side by
    // side make the byte 0x1E.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < picture.width; ++x)
      row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((picture.At(x, y) & 0x0F) << (x % 2 ? 0 : 4));
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may be written only now, so a full disk can first show up in fclose.
  if (std::fclose(f) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

PngSeries::PngSeries(std::string base, ConsoleFont font) : base_(std::move(base)), font_(std::move(font)) {
  // "shot.PNG" becomes "shot", and the first picture "shot-1.png". A base that is just ".png" is
  // kept, since nothing would be left of it.
  if (base_.size() > 4) {
    if (sim::AsciiLower(base_.substr(base_.size() - 4)) == ".png") base_.resize(base_.size() - 4);
  }
}

std::string PngSeries::NextPath() const { return base_ + "-" + std::to_string(written_ + 1) + ".png"; }

bool PngSeries::Write(const ScreenImage& screen, std::string* error) {
  std::string path = NextPath();
  if (!WritePng(RenderScreen(screen, font_), path, error)) {
    *error = path + ": " + *error;
    return false;
  }
  // Counted only after success, so a failed picture leaves no gap in the numbers.
  ++written_;
  return true;
}

}  // namespace simpc
