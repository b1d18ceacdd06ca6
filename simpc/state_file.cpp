/*
 * Converts a machine state to the text of its JSON state file and back. Writing lists the
 * registers in a fixed order and takes the BIOS entries from BiosValues. Reading looks up the
 * profile first, because its power-on state is the starting point, then sends the other values
 * except cr0 and tr1 through ApplyStored and so through the checks of --set. Failures on the way
 * are thrown as exceptions, which ParseStateFile turns into a UsageError that names the path.
 */
#include "simpc/state_file.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/sim/cyrix_regs.h"
#include "platform/sim/text.h"
#include "simpc/errors.h"
#include "simpc/settings.h"

namespace simpc {

namespace {
using nlohmann::json;

using sim::HexDigits;

// The file's own form: exactly `digits` hex digits.
uint32_t ParseHex(const json& v, int digits, const std::string& what) {
  if (!v.is_string()) throw std::runtime_error(what + " is not a string");
  std::string s = v.get<std::string>();
  // Stricter than --set, whose help allows a prefix or suffix: "0x123456" has eight characters,
  // but its x fails the digit test.
  bool form = static_cast<int>(s.size()) == digits;
  for (char c : s) form = form && std::isxdigit(static_cast<unsigned char>(c));
  std::optional<uint32_t> value = form ? sim::ParseHex(s, digits) : std::nullopt;
  if (!value) throw std::runtime_error(what + " is not " + std::to_string(digits) + " hex digits");
  return *value;
}

const json& Field(const json& doc, const char* name) {
  auto it = doc.find(name);
  if (it == doc.end()) throw std::runtime_error(std::string("no \"") + name + "\"");
  return *it;
}

void OnlyKnown(const json& object, std::initializer_list<const char*> known, const std::string& where) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    if (!found) throw std::runtime_error(where + "unknown entry \"" + it.key() + "\"");
  }
}

// A stored value through the --set parser of NAME.
void Stored(sim::CpuState& s, const std::string& name, const std::string& text, const std::string& what) {
  if (std::optional<std::string> why = ApplyStored(s, name, text)) throw std::runtime_error(what + ": " + *why);
}

void BiosFromJson(const json& bios, sim::CpuState& s) {
  if (!bios.is_object()) throw std::runtime_error("\"bios\" is not an object");
  // Serves here for the names and the number flags; the texts of the current state are not used.
  std::vector<StoredValue> entries = BiosValues(s);
  for (auto it = bios.begin(); it != bios.end(); ++it) {
    bool known = false;
    for (const StoredValue& e : entries) known = known || it.key() == e.name;
    if (!known) throw std::runtime_error("\"bios\" has an unknown entry \"" + it.key() + "\"");
  }
  for (const StoredValue& e : entries) {
    // Field throws on a missing name, so a "bios" object that is there must be complete.
    const json& v = Field(bios, e.name);
    std::string what = std::string("\"bios\" \"") + e.name + "\"";
    if (!e.number && !v.is_string()) throw std::runtime_error(what + " is not a string");
    // A number of any other JSON form fails the parser with its own message.
    std::string text = e.number ? (v.is_number_unsigned() ? std::to_string(v.get<uint64_t>()) : v.dump())
                                : v.get<std::string>();
    Stored(s, e.name, text, what);
  }
}
}  // namespace

nlohmann::ordered_json StateToJson(const sim::CpuState& s) {
  // The ordered type keeps insertion order, so the statements below set the order of the entries
  // in the file.
  nlohmann::ordered_json doc;
  doc["profile"] = s.profile;
  doc["mhz"] = s.mhz;
  doc["cr0"] = HexDigits(s.cr0, 8);
  doc["tr1"] = HexDigits(s.tr1, 8);
  doc["tr2"] = nlohmann::ordered_json::array();
  for (uint32_t w : s.tr2) doc["tr2"].push_back(HexDigits(w, 8));
  // The 256 keys are distinct and come in order: appended as they are, since
  // operator[] of an ordered object searches all the keys before each.
  nlohmann::ordered_json cfg = nlohmann::ordered_json::object();
  auto& indexes = cfg.get_ref<nlohmann::ordered_json::object_t&>();
  indexes.reserve(256);
  for (int i = 0; i < 256; ++i)
    indexes.Container::emplace_back(HexDigits(static_cast<uint32_t>(i), 2), HexDigits(s.cfg[i], 2));
  doc["cfg"] = cfg;
  nlohmann::ordered_json bios = nlohmann::ordered_json::object();
  for (const StoredValue& v : BiosValues(s)) {
    // stoull cannot fail here, since the numeric rows print their values with std::to_string.
    if (v.number)
      bios[v.name] = std::stoull(v.text);
    else
      bios[v.name] = v.text;
  }
  doc["bios"] = bios;
  return doc;
}

sim::CpuState StateFromJson(const json& doc) {
  if (!doc.is_object()) throw std::runtime_error("not a JSON object");
  OnlyKnown(doc, {"profile", "mhz", "cr0", "tr1", "tr2", "cfg", "bios"}, "");
  const json& profile = Field(doc, "profile");
  if (!profile.is_string()) throw std::runtime_error("\"profile\" is not a string");
  const sim::Profile* p = sim::FindProfile(profile.get<std::string>());
  if (!p) throw std::runtime_error("unknown profile \"" + profile.get<std::string>() + "\"");
  // What the profile powers on with, then each stored value as --set puts it.
  sim::CpuState s = p->powerOn;
  const bool cyrix = sim::IsCyrix(p->kind);

  const json& mhz = Field(doc, "mhz");
  // The number 133 becomes the text 133; a form such as 133.5 or a quoted "133" keeps its JSON
  // text, which the parser's digit test refuses.
  Stored(s, "mhz", mhz.is_number_unsigned() ? std::to_string(mhz.get<uint64_t>()) : mhz.dump(), "\"mhz\"");
  s.cr0 = ParseHex(Field(doc, "cr0"), 8, "\"cr0\"");
  s.tr1 = ParseHex(Field(doc, "tr1"), 8, "\"tr1\"");
  // tr1 has no --set name, so the check that the part has the register is made here.
  if (!cyrix && s.tr1 != 0) throw std::runtime_error(std::string("\"tr1\": the ") + p->name + " has no TR1");
  const json& tr2 = Field(doc, "tr2");
  if (!tr2.is_array() || tr2.size() != 6) throw std::runtime_error("\"tr2\" is not an array of 6 words");
  for (int w = 0; w < 6; ++w) {
    std::string what = "\"tr2\" word " + std::to_string(w);
    uint32_t v = ParseHex(tr2[w], 8, what);
    // StateToJson writes the words for a part without TR2 as well, so its zeros are skipped; a
    // nonzero word goes on to ApplyTr2, which refuses it with the reason.
    if (cyrix || v != 0) Stored(s, "tr2." + std::to_string(w), HexDigits(v, 8), what);
  }
  const json& cfg = Field(doc, "cfg");
  // With exactly 256 entries and each index from 00 to FF found below, there is no room for an
  // unknown key.
  if (!cfg.is_object() || cfg.size() != 256) throw std::runtime_error("\"cfg\" is not an object of 256 indexes");
  for (int i = 0; i < 256; ++i) {
    std::string key = HexDigits(static_cast<uint32_t>(i), 2);
    auto it = cfg.find(key);
    if (it == cfg.end()) throw std::runtime_error("\"cfg\" has no index \"" + key + "\"");
    uint8_t v = static_cast<uint8_t>(ParseHex(*it, 2, "\"cfg\" index " + key));
    // Where the part has no register the bus floats: FFh.
    bool present = cyrix && sim::CfgImplemented(p->kind, static_cast<uint8_t>(i));
    // An absent register stored as FFh is skipped; another value is passed on so that SetCfg
    // refuses it with its message.
    if (present || v != 0xFF) Stored(s, "reg." + key, HexDigits(v, 2), "\"cfg\" index " + key);
  }
  // State files from before the BIOS settings existed get the profile's.
  if (auto bios = doc.find("bios"); bios != doc.end()) BiosFromJson(*bios, s);
  return s;
}

std::string StateFileText(const sim::CpuState& state) { return StateToJson(state).dump(1) + "\n"; }

sim::CpuState ParseStateFile(const std::string& text, const std::filesystem::path& path) {
  auto corrupt = [&path](const std::string& why) {
    return UsageError{path.string() + ": corrupt state file: " + why};
  };
  // The false argument makes the parser return a discarded value on bad JSON instead of throwing.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw corrupt("not valid JSON");
  // Catching std::exception gives errors thrown by the JSON library the same message form as those
  // thrown above.
  try {
    return StateFromJson(doc);
  } catch (const std::exception& e) {
    throw corrupt(e.what());
  }
}

}  // namespace simpc
