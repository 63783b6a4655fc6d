#include "dxf/mapping/mapping_file.h"

#include <charconv>
#include <map>
#include <utility>

#include "database/drawing/line_types.h"
#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace mapping_file {

struct TColourMapState {
  TColourMapState() { SetIdentityColourMap(map); }
  TColourMap map{};
};
TColourMapState& ColourMapState() { return Ctx().State<TColourMapState>(); }

std::string_view MappingTrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Keys as the INI file compares them: ASCII letters without case.
std::string MappingFoldKey(std::string_view key) {
  std::string folded(key);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

std::string MappingColourKey(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

}  // namespace mapping_file
}  // namespace

using namespace mapping_file;

std::string MappingFileName() { return ReadUserRegistryValue(kDxfRegistrySubkey, kMappingFileValue, ""); }

void SetMappingFileName(std::string_view oemName) {
  // A value that cannot be stored leaves the previous one; the dialogs go on as the first system
  // did, which ignored registry failures.
  WriteUserRegistryValue(kDxfRegistrySubkey, kMappingFileValue, oemName);
}

std::string DefaultMappingFileName() { return GetPath(kMappingFilePathSlot) + std::string(kDefaultMappingFile); }

bool LoadMappingFile(platform::TIniFile& ini, std::string_view oemName) {
  ini = platform::TIniFile();
  if (oemName.empty()) return true;
  if (ini.Load(OemNameToSystem(oemName))) return true;
  ini = platform::TIniFile();
  return false;
}

std::vector<TMappingEntry> ReadMappingSection(const platform::TIniFile& ini, std::string_view section) {
  std::vector<TMappingEntry> entries;
  for (const auto& [key, value] : ini.SectionValues(section)) {
    if (key.empty() || value.size() < 2) continue;
    entries.push_back({key, value});
  }
  return entries;
}

int CopyMappingDefaults(const platform::TIniFile& previous, platform::TIniFile& target) {
  TShortString firstLineType;
  GetLineTypeName(firstLineType, 1);
  const std::pair<std::string_view, std::string> defaults[] = {
      {"LINETYPE", firstLineType.Str()}, {"FONTNAME", "ROMAN"}, {"HATCH PATTERN", "ANSI31"},
      {"INTERATIVE", "dummy"},           {"RGBFILE", "dummy"},
  };
  std::vector<platform::TIniFile::TWrite> writes;
  for (const auto& [key, fallback] : defaults) {
    writes.push_back({std::string(kDefaultsSection), std::string(key),
                      previous.ReadString(kDefaultsSection, key, fallback)});
  }
  return target.WriteStrings(writes);
}

bool BeginMappingFileSaveAs(std::string_view chosen, platform::TIniFile& target) {
  platform::TIniFile chosenFile;
  if (!LoadMappingFile(chosenFile, chosen)) return false;
  platform::TIniFile previous;
  LoadMappingFile(previous, MappingFileName());
  target = std::move(chosenFile);
  CopyMappingDefaults(previous, target);
  SetMappingFileName(chosen);
  return true;
}

TColourMap& DxfColourMap() { return ColourMapState().map; }

void SetIdentityColourMap(TColourMap& map) {
  for (int n = 1; n <= kDxfColourCount; ++n) map[n - 1] = static_cast<std::uint8_t>(n);
}

std::uint8_t ColourMapEntry(std::string_view value, int n) {
  // The first system read the value as an integer straight into a byte: 300 became 44 and -1 255.
  // Only a whole number that is a colour is taken.
  const std::string_view text = MappingTrimBlanks(value);
  int colour = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), colour);
  if (error != std::errc() || end != text.data() + text.size() || colour < 1 || colour > kDxfColourCount) {
    return static_cast<std::uint8_t>(n);
  }
  return static_cast<std::uint8_t>(colour);
}

bool LoadDxfColourMap(std::string_view section, std::string_view keyPrefix) {
  TColourMap& map = DxfColourMap();
  SetIdentityColourMap(map);
  // Without a named file the first system read "transfer.dfg" of whatever folder was current; the
  // dialogs save it in the PATHLANGUAGE folder, so that is where it is read.
  std::string name = MappingFileName();
  if (name.empty()) name = DefaultMappingFileName();
  platform::TIniFile ini;
  LoadMappingFile(ini, name);
  // The section is gone through once, not once a key: keys found without case, the first of a
  // repeated key holding, as a lookup by name finds them.
  std::map<std::string, std::string> values;
  for (auto& [key, value] : ini.SectionValues(section)) values.emplace(MappingFoldKey(key), std::move(value));
  for (int n = 1; n <= kDxfColourCount; ++n) {
    const auto found = values.find(MappingFoldKey(MappingColourKey(keyPrefix, n)));
    if (found != values.end()) map[n - 1] = ColourMapEntry(found->second, n);
  }
  return true;
}

void WriteColourSection(platform::TIniFile& ini, const TColourMap& map, std::string_view section,
                        std::string_view keyPrefix) {
  for (int n = 1; n <= kDxfColourCount; ++n) ini.DeleteKey(section, MappingColourKey(keyPrefix, n));
  std::vector<platform::TIniFile::TWrite> writes;
  for (int n = 1; n <= kDxfColourCount; ++n) {
    if (map[n - 1] != n) {
      writes.push_back({std::string(section), MappingColourKey(keyPrefix, n), std::to_string(map[n - 1])});
    }
  }
  if (!writes.empty()) ini.WriteStrings(writes);
}

}  // namespace kv
