/*
 * Builds each line from a buffered block, opening the file on demand. position_ counts bytes
 * consumed, not bytes read, so Release can drop the rest of the block and the next call seeks back
 * to it.
 */
#include "platform/sim/dos_text.h"

namespace sim {

namespace {
constexpr char kCtrlZ = '\x1A';  // the end of a DOS text file
constexpr uint32_t kLastPosition = 0xFFFFFFFFu;  // DOS's file pointer is 32 bits
}  // namespace

void DosTextLines::Release() {
  if (open_) dos_.Close(handle_);
  open_ = false;
  have_ = at_ = 0;
}

void DosTextLines::Rewind() {
  Release();
  position_ = 0;
  afterCr_ = ended_ = false;
  error_ = 0;
  number_ = 0;
}

std::optional<std::string> DosTextLines::Next() {
  if (ended_) return std::nullopt;
  if (!open_) {
    uint32_t at = 0;
    if ((error_ = dos_.Open(path_.c_str(), platform::kDosOpenRead, handle_)) == 0) {
      // Set before the seek, so that Release closes the handle even if the seek fails.
      open_ = true;
      error_ = dos_.Seek(handle_, platform::kDosSeekStart, static_cast<int32_t>(position_), at);
    }
  }
  std::string line;
  bool begun = false, done = error_ != 0;
  ended_ = done;
  while (!done) {
    if (at_ == have_) {
      at_ = have_ = 0;
      if ((error_ = dos_.Read(handle_, block_, kBlock, have_)) != 0 || have_ == 0) {
        ended_ = true;
        break;
      }
    }
    char c = block_[at_++];
    if (position_ == kLastPosition) {
      ended_ = true;
      break;
    }
    ++position_;
    // The CR has already ended its line; its LF is skipped on the next call, even after a Release
    // between them.
    if (afterCr_ && c == '\n') {
      afterCr_ = false;
      continue;
    }
    afterCr_ = false;
    if (c == kCtrlZ) {
      ended_ = true;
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
  if (ended_) Release();
  // An empty line has begun; the end of the file has not.
  if (!begun) return std::nullopt;
  ++number_;
  return line;
}

}  // namespace sim
