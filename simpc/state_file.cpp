#include "simpc/state_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "simpc/errors.h"

namespace simpc {

namespace {
using nlohmann::json;

std::string Hex(uint32_t v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

uint32_t ParseHex(const json& v, int digits, const std::string& what) {
  if (!v.is_string()) throw std::runtime_error(what + " is not a string");
  std::string s = v.get<std::string>();
  if (static_cast<int>(s.size()) != digits) throw std::runtime_error(what + " is not " + std::to_string(digits) + " hex digits");
  uint32_t r = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) throw std::runtime_error(what + " is not " + std::to_string(digits) + " hex digits");
    r = r << 4 | static_cast<uint32_t>(d);
  }
  return r;
}

const json& Field(const json& doc, const char* name) {
  auto it = doc.find(name);
  if (it == doc.end()) throw std::runtime_error(std::string("no \"") + name + "\"");
  return *it;
}
}  // namespace

nlohmann::ordered_json StateToJson(const sim::CpuState& s) {
  nlohmann::ordered_json doc;
  doc["profile"] = s.profile;
  doc["mhz"] = s.mhz;
  doc["cr0"] = Hex(s.cr0, 8);
  doc["tr1"] = Hex(s.tr1, 8);
  doc["tr2"] = nlohmann::ordered_json::array();
  for (uint32_t w : s.tr2) doc["tr2"].push_back(Hex(w, 8));
  nlohmann::ordered_json cfg = nlohmann::ordered_json::object();
  for (int i = 0; i < 256; ++i) cfg[Hex(static_cast<uint32_t>(i), 2)] = Hex(s.cfg[i], 2);
  doc["cfg"] = cfg;
  const sim::VbeCard& v = s.bios.vbe;
  nlohmann::ordered_json bios;
  bios["cmos.extmem"] = s.bios.extMemKb;
  bios["vbe"] = v.present ? "on" : "off";
  bios["vbe.version"] = std::to_string(v.major) + "." + std::to_string(v.minor);
  bios["vbe.oem"] = v.oem;
  bios["vbe.vendor"] = v.vendor;
  bios["vbe.product"] = v.product;
  bios["vbe.revision"] = v.revision;
  bios["vbe.memkb"] = v.memoryKb;
  bios["vbe.lfb"] = Hex(v.lfb, 8);
  bios["vbe.modes"] = sim::FormatVbeModes(v.modes);
  doc["bios"] = bios;
  return doc;
}

namespace {
std::string Text(const json& bios, const char* name) {
  const json& v = Field(bios, name);
  if (!v.is_string()) throw std::runtime_error(std::string("\"bios\" \"") + name + "\" is not a string");
  return v.get<std::string>();
}

uint64_t Number(const json& bios, const char* name, uint64_t max) {
  const json& v = Field(bios, name);
  if (!v.is_number_unsigned() || v.get<uint64_t>() > max)
    throw std::runtime_error(std::string("\"bios\" \"") + name + "\" is not a whole number from 0 to " +
                             std::to_string(max));
  return v.get<uint64_t>();
}

sim::BiosSettings BiosFromJson(const json& bios) {
  if (!bios.is_object()) throw std::runtime_error("\"bios\" is not an object");
  sim::BiosSettings b;
  b.extMemKb = static_cast<uint16_t>(Number(bios, "cmos.extmem", 65535));
  std::string on = Text(bios, "vbe");
  if (on != "on" && on != "off") throw std::runtime_error("\"bios\" \"vbe\" is not on or off");
  sim::VbeCard& v = b.vbe;
  v.present = on == "on";
  auto version = sim::ParseVbeVersion(Text(bios, "vbe.version"));
  if (!version) throw std::runtime_error("\"bios\" \"vbe.version\" is not a version such as 2.0");
  v.major = version->first, v.minor = version->second;
  v.oem = Text(bios, "vbe.oem");
  v.vendor = Text(bios, "vbe.vendor");
  v.product = Text(bios, "vbe.product");
  v.revision = Text(bios, "vbe.revision");
  v.memoryKb = static_cast<uint32_t>(Number(bios, "vbe.memkb", 4194303));
  v.lfb = ParseHex(Field(bios, "vbe.lfb"), 8, "\"bios\" \"vbe.lfb\"");
  auto modes = sim::ParseVbeModes(Text(bios, "vbe.modes"));
  if (!modes) throw std::runtime_error("\"bios\" \"vbe.modes\" is not a list of hex modes");
  v.modes = *modes;
  return b;
}
}  // namespace

sim::CpuState StateFromJson(const json& doc) {
  if (!doc.is_object()) throw std::runtime_error("not a JSON object");
  sim::CpuState s;
  const json& profile = Field(doc, "profile");
  if (!profile.is_string()) throw std::runtime_error("\"profile\" is not a string");
  const sim::Profile* p = sim::FindProfile(profile.get<std::string>());
  if (!p) throw std::runtime_error("unknown profile \"" + profile.get<std::string>() + "\"");
  s.profile = p->name;
  const json& mhz = Field(doc, "mhz");
  if (!mhz.is_number_unsigned() || mhz.get<uint64_t>() < 1 || mhz.get<uint64_t>() > 10000)
    throw std::runtime_error("\"mhz\" is not a whole number from 1 to 10000");
  s.mhz = mhz.get<unsigned>();
  s.cr0 = ParseHex(Field(doc, "cr0"), 8, "\"cr0\"");
  s.tr1 = ParseHex(Field(doc, "tr1"), 8, "\"tr1\"");
  const json& tr2 = Field(doc, "tr2");
  if (!tr2.is_array() || tr2.size() != 6) throw std::runtime_error("\"tr2\" is not an array of 6 words");
  for (int w = 0; w < 6; ++w) s.tr2[w] = ParseHex(tr2[w], 8, "\"tr2\" word " + std::to_string(w));
  const json& cfg = Field(doc, "cfg");
  if (!cfg.is_object() || cfg.size() != 256) throw std::runtime_error("\"cfg\" is not an object of 256 indexes");
  for (int i = 0; i < 256; ++i) {
    std::string key = Hex(static_cast<uint32_t>(i), 2);
    auto it = cfg.find(key);
    if (it == cfg.end()) throw std::runtime_error("\"cfg\" has no index \"" + key + "\"");
    s.cfg[i] = static_cast<uint8_t>(ParseHex(*it, 2, "\"cfg\" index " + key));
  }
  // State files from before the BIOS settings existed get the profile's.
  auto bios = doc.find("bios");
  s.bios = bios == doc.end() ? p->powerOn.bios : BiosFromJson(*bios);
  return s;
}

sim::CpuState LoadStateFile(const std::filesystem::path& path) {
  auto corrupt = [&path](const std::string& why) {
    return UsageError{path.string() + ": corrupt state file: " + why};
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{path.string() + ": cannot read the state file"};
  std::stringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded()) throw corrupt("not valid JSON");
  try {
    return StateFromJson(doc);
  } catch (const std::exception& e) {
    throw corrupt(e.what());
  }
}

void SaveStateFile(const std::filesystem::path& path, const sim::CpuState& state) {
  std::filesystem::path temp = path;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << StateToJson(state).dump(1) << '\n';
    if (!out) throw UsageError{temp.string() + ": cannot write the state file"};
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);  // a crash never leaves half a state
  if (ec) throw UsageError{path.string() + ": cannot write the state file: " + ec.message()};
}

}  // namespace simpc
