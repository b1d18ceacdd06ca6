// Every port access and every CR0, TR and CPUID operation of the simulated
// processor, in order, so that tests can assert the order of accesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace sim {

enum class AccessKind : uint8_t { In, Out, ReadCr0, WriteCr0, WriteTr1, ReadTr2, WriteTr2, Cpuid };

struct Access {
  AccessKind kind;
  bool interrupts;  // IF at the time of the access
  bool faulted;     // the instruction raised invalid opcode
  uint16_t port;    // In/Out only
  uint32_t value;   // byte read or written, CR0/TR value, CPUID leaf
  bool operator==(const Access&) const = default;
};

// The accesses since the last Clear, numbered from 0 in order. Only the
// last `capacity` of them are kept, so that a run of hours takes no more
// memory than a short one; positions stay those of the whole run, and a
// position that is no longer kept throws std::out_of_range. The protocol
// checker watches the bus as it goes and needs none of it.
class AccessLog {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 16;

  explicit AccessLog(size_t capacity = kDefaultCapacity) : capacity_(capacity ? capacity : 1) {}

  void Add(const Access& a);
  void Clear();
  // Keeps the last `capacity` accesses from now on (at least one).
  void SetCapacity(size_t capacity);
  size_t Capacity() const { return capacity_; }

  size_t size() const { return total_; }  // the accesses since Clear, kept or not
  bool empty() const { return total_ == 0; }
  size_t First() const { return total_ - ring_.size(); }  // the oldest kept
  const Access& operator[](size_t i) const;
  const Access& back() const { return (*this)[total_ - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Access;
    using difference_type = std::ptrdiff_t;
    using pointer = const Access*;
    using reference = const Access&;
    const_iterator() = default;
    const_iterator(const AccessLog* log, size_t at) : log_(log), at_(at) {}
    reference operator*() const { return (*log_)[at_]; }
    pointer operator->() const { return &(*log_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    const AccessLog* log_ = nullptr;
    size_t at_ = 0;
  };
  // The kept accesses, oldest first.
  const_iterator begin() const { return {this, First()}; }
  const_iterator end() const { return {this, total_}; }

 private:
  size_t capacity_;
  std::vector<Access> ring_;  // the kept accesses, from ring_[oldest_] on, round
  size_t oldest_ = 0;
  size_t total_ = 0;
};

// "out 22 C3", "in 23 45", "wrcr0 40000010", "rdtr2 00000000", "cpuid 00000001";
// " IF" is added when interrupts were enabled, " fault" when it faulted.
std::string FormatAccess(const Access& a);
template <class Accesses>
std::vector<std::string> FormatAccesses(const Accesses& log) {
  std::vector<std::string> out;
  for (const Access& a : log) out.push_back(FormatAccess(a));
  return out;
}

}  // namespace sim
