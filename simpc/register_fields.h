// The processor registers the package knows, by name and field, as palvern's
// screens name them: the configuration registers, CR0, TR1 and the TR2
// words. One table serves simpc state's listing, run --changes and the
// register names of --set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/profiles.h"

namespace simpc {

struct RegisterField;
// How a field's value reads; nullptr: hex digits as wide as the field.
using FieldFormat = std::string (*)(const RegisterField&, uint32_t value, uint8_t regNumber);

struct RegisterField {
  const char* name;  // "NO_LOCK"
  uint8_t low;       // lowest bit
  uint8_t width;     // bits
  uint8_t scale = 0;  // the value is shown and set shifted left by this (START: in 4 KB steps)
  FieldFormat text = nullptr;
  const char* (*meaning)(uint32_t value) = nullptr;  // a word or two for simpc state
};

enum class RegisterKind : uint8_t {
  kCfg,  // bytes at consecutive configuration indexes, the first the most significant
  kCr0,
  kTr1,
  kTr2,  // the TR2 word `index`
};

struct Register {
  const char* name;  // "CCR1", "ARR0", "TR2i5"
  RegisterKind kind;
  uint8_t index;     // the first configuration index, or the TR2 word
  uint8_t bytes;     // the value's width
  std::span<const RegisterField> fields;
  uint8_t number = 0;  // ARR and RCR: the region
  bool littleEndian = false;  // the counter: the first index holds the least significant byte
};

std::span<const Register> Registers();

// Whether the state's processor has the register.
bool Present(const Register& r, const sim::CpuState& s);
uint32_t ValueOf(const Register& r, const sim::CpuState& s);
void Store(const Register& r, sim::CpuState& s, uint32_t value);
uint32_t FieldOf(const RegisterField& f, uint32_t value);
// The field's value as simpc state and --changes write it: "1", "A0000h", "128 KB".
std::string FieldText(const Register& r, const RegisterField& f, uint32_t value);
// The whole value: "10h", "000A06h".
std::string RegisterText(const Register& r, uint32_t value);

// One line of simpc state: "CCR1 = 10h  SM3=0 NO_LOCK=1 MMAC=0 SMAC=0 USE_SMI=0".
std::string DecodeLine(const Register& r, const sim::CpuState& s);

// What changed from `before` to `after`, one line per field:
// "CCR4.CPUID 0 -> 1". A register without fields is one line of its own
// ("DOR0 00h -> E2h"); a changed bit no field names is "CCR2.bit6".
std::vector<std::string> Changes(const sim::CpuState& before, const sim::CpuState& after);

// By name, any case; nullptr when there is none.
const Register* FindRegister(std::string_view name);
const RegisterField* FindField(const Register& r, std::string_view name);

}  // namespace simpc
