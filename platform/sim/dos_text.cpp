#include "platform/sim/dos_text.h"

namespace sim {

namespace {
constexpr char kCtrlZ = '\x1A';  // the end of a DOS text file
constexpr uint16_t kChunk = 4096;
constexpr uint32_t kLastPosition = 0xFFFFFFFFu;  // DOS's file pointer is 32 bits
}  // namespace

void DosTextLines::Rewind() {
  position_ = 0;
  afterCr_ = ended_ = false;
  error_ = 0;
  number_ = 0;
}

std::optional<std::string> DosTextLines::Next() {
  if (ended_) return std::nullopt;
  uint16_t handle = 0;
  uint32_t at = 0;
  if ((error_ = dos_.Open(path_.c_str(), platform::kDosOpenRead, handle)) == 0 &&
      (error_ = dos_.Seek(handle, platform::kDosSeekStart, static_cast<int32_t>(position_), at)) != 0)
    dos_.Close(handle);
  if (error_) {
    ended_ = true;
    return std::nullopt;
  }
  std::string line;
  bool begun = false, done = false;
  char buffer[kChunk];
  while (!done) {
    uint16_t got = 0;
    if ((error_ = dos_.Read(handle, buffer, kChunk, got)) != 0 || got == 0) {
      ended_ = true;
      break;
    }
    for (uint16_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (position_ == kLastPosition) {
        ended_ = done = true;
        break;
      }
      ++position_;
      if (afterCr_ && c == '\n') {
        afterCr_ = false;
        continue;
      }
      afterCr_ = false;
      if (c == kCtrlZ) {
        ended_ = done = true;
        break;
      }
      if (c == '\r' || c == '\n') {
        afterCr_ = c == '\r';
        begun = done = true;
        break;
      }
      if (line.size() < keep_) line += c;
      begun = true;
    }
  }
  dos_.Close(handle);
  if (!begun) return std::nullopt;
  ++number_;
  return line;
}

}  // namespace sim
