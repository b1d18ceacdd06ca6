// mzwrite IMAGE OUTPUT: puts the 32-byte MZ header in front of a flat image.
//
// The image is the linked program as `objcopy -O binary` writes it: the code
// segment, padded to a paragraph, then the initialised part of the data
// segment. The linker script places a layout record at the start of the code
// segment: "K6MZ", code bytes, initialised data bytes, end of data + bss +
// stack (the initial SP) and the entry offset, each 32 bits little-endian.
// No relocations: CS and SS in the header are relative to the load segment.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSegmentLimit = 0x10000;
constexpr uint32_t kHeaderBytes = 32;

uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "mzwrite: %s%s\n", what, detail);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: mzwrite IMAGE OUTPUT", "");

  static unsigned char image[2 * kSegmentLimit + 16];
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return Fail("cannot open ", argv[1]);
  size_t size = std::fread(image, 1, sizeof image, in);
  bool tooLong = std::fgetc(in) != EOF;
  std::fclose(in);
  if (tooLong) return Fail("image larger than two segments: ", argv[1]);
  if (size < 20 || std::memcmp(image, "K6MZ", 4) != 0)
    return Fail("no layout record at the start of ", argv[1]);

  uint32_t codeBytes = Le32(image + 4);
  uint32_t dataBytes = Le32(image + 8);
  uint32_t stackTop = Le32(image + 12);
  uint32_t entry = Le32(image + 16);
  char figures[96];
  std::snprintf(figures, sizeof figures, " (code %u, data+bss+stack %u bytes)",
                static_cast<unsigned>(codeBytes), static_cast<unsigned>(stackTop));

  if (codeBytes > kSegmentLimit) return Fail("code segment larger than 64 KB", figures);
  // SP must stay below 10000h: the code addresses the stack through ESP.
  if (stackTop >= kSegmentLimit) return Fail("data, bss and stack larger than 64 KB", figures);
  if (codeBytes % 16 || entry >= codeBytes || dataBytes > stackTop)
    return Fail("inconsistent layout record", figures);
  if (size != codeBytes + dataBytes) {
    // objcopy drops trailing zero-sized parts; an image must hold exactly both.
    if (!(dataBytes == 0 && size <= codeBytes))
      return Fail("image size does not match its layout record", figures);
    std::memset(image + size, 0, codeBytes - size);
    size = codeBytes;
  }

  uint32_t fileBytes = kHeaderBytes + static_cast<uint32_t>(size);
  uint32_t loadBytes = static_cast<uint32_t>(size);
  uint32_t needBytes = codeBytes + stackTop;
  uint32_t extraParas = (needBytes - loadBytes + 15) / 16;

  unsigned char header[kHeaderBytes] = {'M', 'Z'};
  Put16(header + 2, fileBytes % 512);              // bytes in the last page
  Put16(header + 4, (fileBytes + 511) / 512);      // pages
  Put16(header + 6, 0);                            // relocations
  Put16(header + 8, kHeaderBytes / 16);            // header paragraphs
  Put16(header + 10, extraParas);                  // minimum extra paragraphs
  Put16(header + 12, extraParas);                  // maximum: no more than needed
  Put16(header + 14, codeBytes / 16);              // SS: the data segment
  Put16(header + 16, stackTop);                    // SP
  Put16(header + 18, 0);                           // checksum
  Put16(header + 20, entry);                       // IP
  Put16(header + 22, 0);                           // CS
  Put16(header + 24, 0x1C);                        // relocation table offset
  Put16(header + 26, 0);                           // overlay

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return Fail("cannot create ", argv[2]);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
            std::fwrite(image, 1, size, out) == size;
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::remove(argv[2]);
    return Fail("cannot write ", argv[2]);
  }
  std::printf("mzwrite: %s: %u bytes, code %u, data %u, bss+stack %u\n", argv[2],
              static_cast<unsigned>(fileBytes), static_cast<unsigned>(codeBytes),
              static_cast<unsigned>(dataBytes), static_cast<unsigned>(stackTop - dataBytes));
  return 0;
}
