/*
 * Keeps recent accesses in a ring that overwrites its oldest entry once full, and renders accesses
 * as text. total_ counts past what is kept, so a position in the run finds its slot through
 * First() and oldest_.
 */
#include "platform/sim/access_log.h"

#include <stdexcept>

#include "platform/sim/text.h"

namespace sim {

std::string FormatAccess(const Access& a) {
  static const char* const kNames[] = {"in", "out", "rdcr0", "wrcr0", "wrtr1", "rdtr2", "wrtr2", "cpuid"};
  std::string s = std::string(kNames[static_cast<int>(a.kind)]) + " ";
  if (a.kind == AccessKind::In || a.kind == AccessKind::Out)
    s += HexDigits(a.port, 2) + " " + HexDigits(a.value & 0xFF, 2);
  else
    s += HexDigits(a.value, 8);
  if (a.interrupts) s += " IF";
  if (a.faulted) s += " fault";
  return s;
}

void AccessLog::Add(const Access& a) {
  if (ring_.size() < capacity_) {
    ring_.push_back(a);
  } else {
    ring_[oldest_] = a;
    oldest_ = (oldest_ + 1) % ring_.size();
  }
  ++total_;
}

void AccessLog::Clear() {
  ring_.clear();
  oldest_ = 0;
  total_ = 0;
}

void AccessLog::SetCapacity(size_t capacity) {
  capacity_ = capacity ? capacity : 1;
  size_t keep = ring_.size() < capacity_ ? ring_.size() : capacity_;
  std::vector<Access> kept;
  kept.reserve(keep);
  // Reads through operator[] while the old ring_ and oldest_ still match total_, so this must come
  // before ring_ is replaced.
  for (size_t i = total_ - keep; i < total_; ++i) kept.push_back((*this)[i]);
  ring_ = std::move(kept);
  // Add appends again after growth, which needs the oldest in slot 0.
  oldest_ = 0;
}

const Access& AccessLog::operator[](size_t i) const {
  if (i >= total_ || i < First()) throw std::out_of_range("access " + std::to_string(i) + " is no longer in the log");
  // With capacity 4 and 6 adds, oldest_ and First() are both 2, so position 4 is in slot (2 + 2) %
  // 4 = 0.
  return ring_[(oldest_ + (i - First())) % ring_.size()];
}

}  // namespace sim
