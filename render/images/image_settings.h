#pragma once
// What the image and photo commands share: the image settings (the colours of their screen marks,
// kept in a small key file), two lists of named 3D points saved to and read from text files in the
// drawing's length unit, and the switch between the two zoom scale sets used when pictures are
// measured at true scale. The files are written to a new file renamed over the old one, so a
// failed write keeps what was there.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kImageSettingsNameMax = 8;
inline constexpr int kPointListFirstMax = 20;
inline constexpr int kPointListSecondMax = 60;
inline constexpr int kPointNameMax = 8;
inline constexpr int kPointDescriptionRead = 60;
// The unit line of a point list file starts with this character.
inline constexpr char kPointListUnitMark = 21;

// The colours of the marker box, the station point, the reference points and outline lines.
enum TImageColour { kMarkerBoxColour = 0, kStationColour = 1, kReferenceColour = 2, kOutlineColour = 3 };

struct TImageSettings {
  bool valid = false;
  std::string name;  // the settings file's stem, at most 8 characters
  std::array<std::int16_t, 4> colours{1, 1, 1, 1};
};

struct TPointListEntry {
  std::string name;         // at most 8 characters
  std::string description;  // 60 characters are read from files
  float x = 0, y = 0, z = 0;
};

struct TPointList {
  int max = 0;
  std::vector<TPointListEntry> entries;
};

struct TImageTables {
  TImageSettings settings;
  TPointList first{kPointListFirstMax, {}};
  TPointList second{kPointListSecondMax, {}};
  // The divisor of the second zoom scale set's scale ratio: a device setting, kept for the
  // program's run as the device settings are.
  float scaleSetDivisor = 1;
};

TImageTables& ImageTables();
// Empty lists, the default settings loaded, the selected slots cleared.
bool AllocImageTables();
// The settings named by message 2352; all colours 1 (and valid) when its file cannot be read.
void DefaultImageSettings();
// The settings file of a name: home path slot 20, the name, the extension of message 2340.
std::string ImageSettingsFileName(std::string_view name);
// Four lines "KK value", the keys being the pairs of message 2341's characters. Reading sets each
// colour to 1 first and stops at the first line that does not read; the result is the valid flag.
bool ReadWriteImageSettings(bool read, std::string_view fileName, TImageSettings& settings);

// Drawing units per file unit of a length unit system (1 for an unknown one).
double UnitFactor(int unitSystem);
// The unit's name message (0 for an unknown system) and its text cut to 8 characters.
int UnitNameMessage(int unitSystem, std::string& name);
// The factor of the first unit whose name begins with the text (any case); metres when none does.
double UnitFactorFromName(std::string_view text);

// Writes the entries (lines ended by CR LF): with withUnits the unit line of the unit system and
// the coordinates in its unit, else in drawing units. False when the file cannot be written.
bool WritePointList(std::string_view fileName, const std::vector<TPointListEntry>& entries, int unitSystem,
                    bool withUnits);
// Reads up to max entries: a malformed entry ends the reading (those read before stay); a file
// that cannot be opened leaves the list as it was and gives false.
bool ReadPointList(std::string_view fileName, int max, std::vector<TPointListEntry>& entries);

// The zoom scale set in force belongs to the drawing: 0 the first list, 1 and 2 the second, with
// 4 added while a picture scale is applied. It is the drawing's settings blob 57 (version 1,
// 2 bytes: the set number as i16); a missing or damaged blob, or a number other than 0, 1, 2, 4, 5
// or 6, reads as 0. A write the drawing refuses keeps the number for the program's run, until a
// write succeeds.
inline constexpr int kZoomScaleSetBlob = 57;
inline constexpr std::uint8_t kZoomScaleSetVersion = 1;
std::int16_t ZoomScaleSet();
void StoreZoomScaleSet(std::int16_t set);
// Switches between the zoom scale sets: 0 the first list (message 526), 1 or 2 the second (message
// 1977), keeping the window's centre and choosing the step that shows the window's size. The
// device settings' aspect takes the picture pixels' ratio in set 2 and the screen's otherwise.
void SwitchZoomScaleSet(std::int16_t set);
void SetScaleSetDivisor(float value);

}  // namespace kv
