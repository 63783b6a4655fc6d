/*
 * Keeps the small persistent data behind the picture commands and switches the drawing between its
 * two zoom scale lists. Colour settings and point lists are plain text files, parsed line by line
 * with shared helpers that tolerate CR LF endings, and unit factors convert coordinates on the way
 * out and back in. The scale set number lives in the drawing itself, with a copy held in the
 * context state when the drawing refuses the write. Switching sets measures the current view
 * first, rebuilds the zoom table, stores the number and finally restores the view's size and
 * centre.
 */
#include "render/images/image_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "database/drawing/id_blobs.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "files/list_files.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "platform/files/ini_file.h"
#include "render/images/image_slots.h"

namespace kv {
namespace {

constexpr int kSettingsFolderSlot = 20;
constexpr int kSettingsExtensionMessage = 2340;
constexpr int kSettingsKeysMessage = 2341;
constexpr int kDefaultSettingsMessage = 2352;
constexpr int kFirstUnitMessage = 2783;
constexpr int kFirstScaleListMessage = 526;
constexpr int kSecondScaleListMessage = 1977;
constexpr int kScaleListFolderSlot = 6;

struct TUnitRow {
  double factor;
  int message;
};
// The row index is the unit system number. Rows 0 to 9 carry the consecutive messages 2783 to
// 2792, and UnitFactorFromName turns a message back into a row by subtracting 2783, so inserting
// or reordering rows there gives names the wrong factors. Row 10 repeats row 7's message and
// factor, so a name lookup that ends at row 7 still yields the right factor for it.
constexpr TUnitRow kUnits[] = {{0.5, 2783},           {0.32, 2784},         {384, 2785},
                               {1259.84251969, 2786}, {32, 2787},           {32, 2788},
                               {12.5984251969, 2789}, {1.25984251969, 2790}, {1259.84251969, 2791},
                               {1259.84251969, 2792}, {1.25984251969, 2790}};
// A row index of the table above, not a message number.
constexpr int kMetres = 9;

TImageTables imageTables;

// While held is true the drawing's own blob is out of date and set is the number in force;
// otherwise set is ignored.
struct THeldScaleSet {
  bool held = false;
  std::int16_t set = 0;
};

THeldScaleSet& HeldScaleSet() { return Ctx().State<THeldScaleSet>(); }

bool KnownScaleSet(std::int16_t set) { return set == 0 || set == 1 || set == 2 || set == 4 || set == 5 || set == 6; }

// The screen's aspect for the drawing scales, the picture pixels' for the picture scales; a value
// the configuration left unset keeps the one in force.
void TakeScaleSetPixelRatio(std::int16_t set) {
  if (!HasSystemVariables()) return;
  TDeviceSettings& dev = Dev();
  const float value = set == 2 ? dev.pofPixelRatio : dev.aspectCopy;
  if (value > 0 && std::isfinite(value)) dev.aspect = value;
}

// The unsigned char parameter matters: toupper is undefined for negative values, which plain char
// gives for accented letters on many platforms.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// The files end lines with CR LF and getline splits at LF, so the CR is still on the line when it
// gets here.
std::string TrimmedLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}

// The whole trimmed line must be one finite number: "12.5" passes, while "12.5 m", an empty line,
// "inf" and "nan" are refused.
bool ParseReal(const std::string& line, double& value) {
  const std::string text = TrimmedLine(line);
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

std::string FormatReal(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  return buffer;
}

// The folder is cut off before the dot is looked for, so a dot in a folder name does no harm. Only
// the last dot ends the stem: "a/site.plan.txt" gives "site.plan", which is then cut to
// "site.pla".
std::string FileStem(std::string_view fileName) {
  std::string_view name = fileName;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name.substr(0, kImageSettingsNameMax));
}

}  // namespace

TImageTables& ImageTables() { return imageTables; }

bool AllocImageTables() {
  imageTables = TImageTables{};
  // Must follow the reset above, which would otherwise wipe the settings just loaded.
  DefaultImageSettings();
  ImageSlots().selectedMask = 0;
  return true;
}

std::string ImageSettingsFileName(std::string_view name) {
  return GetPath(kSettingsFolderSlot) + std::string(name) + MessageText(Msg(kSettingsExtensionMessage));
}

void DefaultImageSettings() {
  TImageSettings& settings = imageTables.settings;
  settings.name = MessageText(Msg(kDefaultSettingsMessage)).substr(0, kImageSettingsNameMax);
  if (!ReadWriteImageSettings(true, ImageSettingsFileName(settings.name), settings)) {
    settings.colours = {1, 1, 1, 1};
    settings.valid = true;
  }
}

bool ReadWriteImageSettings(bool read, std::string_view fileName, TImageSettings& settings) {
  std::string keys = MessageText(Msg(kSettingsKeysMessage));
  // Guarantees four pairs even when the message is shorter, so that taking pair i at position 2 *
  // i never runs past the end.
  keys.resize(8, ' ');
  bool ok = true;
  if (read) {
    std::string bytes;
    if (!platform::ReadWholeFile(fileName, bytes)) {
      settings.valid = false;
      return false;
    }
    settings.name = FileStem(fileName);
    std::istringstream in(bytes);
    for (int i = 0; i < 4; ++i) settings.colours[std::size_t(i)] = 1;
    for (int i = 0; i < 4 && ok; ++i) {
      std::string line;
      // Two key characters, a separator and at least one character of value make the minimum of 4.
      // The keys must come in the message's order, as line i is compared with pair i alone.
      ok = static_cast<bool>(std::getline(in, line)) && line.size() >= 4 && line.compare(0, 2, keys, 2 * i, 2) == 0;
      if (!ok) break;
      char* end = nullptr;
      const long value = std::strtol(line.c_str() + 3, &end, 10);
      // An end pointer that has not moved means no digits were found. The range check keeps the
      // narrowing to 16 bits from changing the value; text after the number is ignored.
      ok = end != line.c_str() + 3 && value >= -32768 && value <= 32767;
      if (ok) settings.colours[std::size_t(i)] = static_cast<std::int16_t>(value);
    }
  } else {
    settings.name = FileStem(fileName);
    std::string out;
    for (int i = 0; i < 4; ++i)
      out += keys.substr(std::size_t(2 * i), 2) + " " + std::to_string(settings.colours[std::size_t(i)]) + "\r\n";
    ok = platform::WriteWholeFile(fileName, out);
  }
  settings.valid = ok;
  return ok;
}

double UnitFactor(int unitSystem) {
  if (unitSystem < 0 || unitSystem >= static_cast<int>(std::size(kUnits))) return 1;
  return kUnits[unitSystem].factor;
}

int UnitNameMessage(int unitSystem, std::string& name) {
  name.clear();
  if (unitSystem < 0 || unitSystem >= static_cast<int>(std::size(kUnits))) return 0;
  const int message = kUnits[unitSystem].message;
  name = MessageText(Msg(message)).substr(0, 8);
  return message;
}

double UnitFactorFromName(std::string_view text) {
  const std::string wanted = UpperAscii(TrimmedLine(std::string(text)));
  // The text has to be a prefix of the unit name, which is what lets a name cut to 8 characters in
  // a file find its full message again. The first match wins, so message order decides between
  // units that begin alike.
  for (int m = kFirstUnitMessage; m <= kFirstUnitMessage + 9; ++m) {
    const std::string name = UpperAscii(MessageText(Msg(m)));
    if (!wanted.empty() && name.compare(0, wanted.size(), wanted) == 0) return UnitFactor(m - kFirstUnitMessage);
  }
  return UnitFactor(kMetres);
}

bool WritePointList(std::string_view fileName, const std::vector<TPointListEntry>& entries, int unitSystem,
                    bool withUnits) {
  std::string out;
  double f = 1;
  if (withUnits) {
    // The inverse of the factor ReadPointList multiplies by. With a factor of 32, a coordinate of
    // 64 is written as 2 and read back as 64.
    f = 1 / UnitFactor(unitSystem);
    std::string name;
    UnitNameMessage(unitSystem, name);
    name.resize(8, ' ');
    out += std::string(1, kPointListUnitMark) + " " + name + "\r\n";
  }
  for (const TPointListEntry& e : entries) {
    out += e.name.substr(0, kPointNameMax) + "\r\n" + e.description + "\r\n";
    for (float v : {e.x, e.y, e.z}) out += FormatReal(v * f) + "\r\n";
  }
  return platform::WriteWholeFile(fileName, out);
}

bool ReadPointList(std::string_view fileName, int max, std::vector<TPointListEntry>& entries) {
  std::string bytes;
  if (!platform::ReadWholeFile(fileName, bytes)) return false;
  std::istringstream in(bytes);
  entries.clear();
  std::string line;
  if (!std::getline(in, line)) return true;
  double factor = 1;
  std::string pendingName;
  bool havePending = false;
  // The unit line is optional. Without the mark, the first line is already the first entry's name,
  // so it is kept pending for the loop instead of being read again.
  if (!line.empty() && line[0] == kPointListUnitMark) {
    // The mark and a space take two characters; the ten after them cover the padded 8-character
    // name and the CR, which the lookup trims.
    factor = UnitFactorFromName(line.size() > 2 ? std::string_view(line).substr(2, 10) : std::string_view());
  } else {
    pendingName = line;
    havePending = true;
  }
  while (static_cast<int>(entries.size()) < max) {
    TPointListEntry e;
    std::string name = pendingName;
    if (!havePending && !std::getline(in, name)) break;
    havePending = false;
    std::string description, xs, ys, zs;
    double x = 0, y = 0, z = 0;
    // The five lines of an entry are taken together and the entry is added only once its three
    // numbers parse, so a truncated file leaves no half-filled point.
    if (!std::getline(in, description) || !std::getline(in, xs) || !std::getline(in, ys) || !std::getline(in, zs) ||
        !ParseReal(xs, x) || !ParseReal(ys, y) || !ParseReal(zs, z))
      break;
    e.name = TrimmedLine(name).substr(0, kPointNameMax);
    e.description = TrimmedLine(description).substr(0, kPointDescriptionRead);
    e.x = static_cast<float>(x * factor);
    e.y = static_cast<float>(y * factor);
    e.z = static_cast<float>(z * factor);
    entries.push_back(std::move(e));
  }
  return true;
}

void SetScaleSetDivisor(float value) { imageTables.scaleSetDivisor = value; }

std::int16_t ZoomScaleSet() {
  if (HeldScaleSet().held) return HeldScaleSet().set;
  std::array<std::uint8_t, 2> p{};
  if (!ReadIdBlobVersion(kZoomScaleSetBlob, kZoomScaleSetVersion, p)) return 0;
  // Low byte first, matching StoreZoomScaleSet.
  const auto set = static_cast<std::int16_t>(p[0] | (p[1] << 8));
  return KnownScaleSet(set) ? set : std::int16_t{0};
}

void StoreZoomScaleSet(std::int16_t set) {
  if (!KnownScaleSet(set)) set = 0;
  const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(set & 0xFF),
                                      static_cast<std::uint8_t>((set >> 8) & 0xFF)};
  THeldScaleSet& held = HeldScaleSet();
  // A refused write turns the hold on and a later successful one turns it off, after which
  // ZoomScaleSet reads the blob again.
  held.held = !WriteIdBlob(kZoomScaleSetBlob, kZoomScaleSetVersion, p);
  held.set = set;
}

void SwitchZoomScaleSet(std::int16_t set) {
  TZoomTable& table = ZoomTable();
  int windowWidth = 0, windowHeight = 0;
  DrawingWindowPort().DrawingWindowSize(windowWidth, windowHeight);
  // Size and centre are taken before the table changes, since both depend on the old factor and
  // origin. A window 800 pixels wide at factor 2 shows 400 units, so its centre lies 200 right of
  // the origin.
  const double zoom = table.CurrentFactor() > 0 ? table.CurrentFactor() : 1.0;
  const double worldWidth = windowWidth / zoom, worldHeight = windowHeight / zoom;
  const double centreX = table.OriginX() + worldWidth / 2, centreY = table.OriginY() + worldHeight / 2;
  // The numbers differ just by the picture scale's 4, as from 1 to 5: the list stays the same, so
  // the number is stored and the table and view are left alone.
  if ((ZoomScaleSet() ^ set) == 4) {
    StoreZoomScaleSet(set);
    return;
  }
  // ReadScaleList loads into the shared zoom table. The result is moved to a copy and the old
  // table put back, so that the loaded scales can be adopted whole or reworked step by step.
  const TZoomTable before = table;
  const int message = set == 0 ? kFirstScaleListMessage : kSecondScaleListMessage;
  const bool read = ReadScaleList(ListFileName(kScaleListFolderSlot, message));
  TZoomTable copy = table;
  table = before;
  if (set == 0) {
    if (read) {
      table = copy;
      table.SetCurrentFactor(table.Factor(table.Step()) > 0 ? table.Factor(table.Step()) : table.CurrentFactor());
      TakeScaleSetPixelRatio(0);
      StoreZoomScaleSet(0);
    }
  } else {
    if (!read)
      for (int i = 1; i <= kZoomSteps; ++i) copy.SetChars(zoom_at::kLabels + kZoomLabelLength * (i - 1), "--------", kZoomLabelLength);
    // The scales snapped to whole ratios of the ninth.
    const float s9 = copy.InverseScale(9);
    const float divisor = imageTables.scaleSetDivisor != 0 ? imageTables.scaleSetDivisor : 1.0f;
    const double k = Dev().pofPixelWorldSize != 0 ? Dev().pofPixelWorldSize / divisor : 1.0;
    for (int i = 1; i <= kZoomSteps; ++i) {
      const float s = copy.InverseScale(i);
      // A step without a usable scale keeps the old table's values; it also avoids dividing by
      // zero.
      if (s <= 0 || s9 <= 0) continue;
      double r = s9 / s;
      // Ratios below 1 are rounded through their reciprocal, as rounding them directly could give
      // 0. With a ninth scale of 100, a scale of 30 has ratio 3.33 and becomes 3; a scale of 260
      // has 0.385, whose reciprocal 2.6 rounds to 3, giving 1/3. The zoom scales set are then 3k
      // and k/3.
      r = r >= 1 ? std::round(r) : 1 / std::round(1 / r);
      const float snapped = static_cast<float>(s9 / r);
      SetZoomScale(table, i, static_cast<float>((s9 / snapped) * k));
      char label[kZoomLabelLength];
      copy.Chars(zoom_at::kLabels + kZoomLabelLength * (i - 1), label, kZoomLabelLength);
      table.SetChars(zoom_at::kLabels + kZoomLabelLength * (i - 1), label, kZoomLabelLength);
    }
    if (table.Factor(table.Step()) > 0) table.SetCurrentFactor(table.Factor(table.Step()));
    TakeScaleSetPixelRatio(set);
    StoreZoomScaleSet(set);
  }
  // Runs after the table is rebuilt, because the step for the saved world size has to be picked
  // from the new scales.
  ChooseScaleForSize(static_cast<float>(worldWidth), static_cast<float>(worldHeight));
  if (set == 0 && table.Step() > 1) {
    table.SetStep(static_cast<std::int16_t>(table.Step() - 1));
    table.SetCurrentFactor(table.Factor(table.Step()));
  }
  if (std::isfinite(centreX) && std::isfinite(centreY))
    CentreViewAt(static_cast<float>(centreX), static_cast<float>(centreY));
}

}  // namespace kv
