// Key input behind INT 16h. Until a keyboard model with a key queue takes
// its place, a machine has no key input: a program that waits for a key is
// stopped with a clear message.
#pragma once

#include <cstdint>

namespace sim {

class Machine;

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual bool KeyWaiting() = 0;    // INT 16h 01h
  virtual uint16_t ReadKey() = 0;   // INT 16h 00h: scan code << 8 | character
};

class NoKeyInput : public KeyInput {
 public:
  explicit NoKeyInput(Machine& machine) : machine_(machine) {}
  bool KeyWaiting() override { return false; }
  uint16_t ReadKey() override;

 private:
  Machine& machine_;
};

}  // namespace sim
