// The parameter screen: the options of both programs as check boxes and
// value fields, turned into option texts and read back from call lines.
#pragma once

#include <cstdint>

#include "installer/state.h"

namespace installer {

enum class ItemKind : uint8_t { Missing, Box, StartField, SizeField, KillbufField };

struct OptionItem {
  uint8_t x, y;  // the box interior, or the last character of a field
  ItemKind kind;
  const char* composed;  // the box's text in the options ("-c "); nullptr for 8, 11 and the fields
  const char* forms[2];  // the tokens that check it when read back
  uint8_t up, down, left, right;
  uint8_t program;  // kOptimizer or kToggler: whose option it is
};
// By item number; 0 and 20 are not items.
extern const OptionItem kOptionItemTable[kOptionItems + 1];

// The options of both programs from the boxes and fields.
void ComposeOptions();

// Where the options of a call line stand. They begin after the first blank
// followed by a minus (leading blanks skipped) and end before the tail:
// the first redirection (">", "<", "|") or the words without a minus that
// close the line, which DOS and not the program takes.
struct CallParts {
  int optionsFrom;    // -1: no options
  unsigned tailFrom;  // the end of the options, or where they would go
};
CallParts SplitCallLine(const Line& callLine);

// Reads the options of one call line into the boxes and fields of its
// program; every token it does not know goes to `unknown` with the program.
using UnknownToken = void (*)(const ProgramEntry& program, const Text<20>& token);
void ReadCallOptions(const Line& callLine, const ProgramEntry& program, UnknownToken unknown);

// The change-parameters flow: the installed call lines read back.
void ParseCallOptions();
// Runs the screen until Enter, then ComposeOptions.
void ParameterScreen();

}  // namespace installer
