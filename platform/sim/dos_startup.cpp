/*
 * Scans CONFIG.SYS once, line by line through DosTextLines, and returns the name of one start-up
 * block. Items and default are gathered first and compared after the loop, since the default may
 * stand before the item it names.
 */
#include "platform/sim/dos_startup.h"

#include <vector>

#include "platform/sim/dos_text.h"
#include "platform/sim/text.h"

namespace sim {

namespace {

// DOS reads a CONFIG.SYS line of up to 128 characters.
constexpr size_t kConfigLineMax = 128;

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

}  // namespace

std::string StartupMenuChoice(DosFs& dos) {
  DosTextLines lines(dos, kConfigSys, kConfigLineMax);
  bool inMenu = false;
  std::vector<std::string> items;
  std::string preferred;
  while (std::optional<std::string> raw = lines.Next()) {
    std::string line = Trim(*raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Another block's header ends the menu; a second [menu] header resumes it.
      inMenu = SameIgnoringCase(Trim(line.substr(1, line.size() - 2)), "MENU");
      continue;
    }
    size_t eq = line.find('=');
    if (!inMenu || eq == std::string::npos) continue;
    std::string key = AsciiUpper(Trim(line.substr(0, eq)));
    // The block's name, before the menu text or the timeout.
    std::string value = Trim(line.substr(eq + 1));
    // "menudefault=GAME,10" leaves "GAME".
    value = Trim(value.substr(0, value.find(',')));
    if (value.empty()) continue;
    if (key == "MENUITEM") items.push_back(value);
    if (key == "MENUDEFAULT") preferred = value;
  }
  // The answer keeps the menuitem's spelling, whatever the default's case.
  for (const std::string& item : items)
    if (SameIgnoringCase(item, preferred)) return item;
  return items.empty() ? "" : items.front();
}

}  // namespace sim
