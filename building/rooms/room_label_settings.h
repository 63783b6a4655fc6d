#pragma once
// The rooms command's label settings: which of the four label lines a room carries, how they are
// set (height, slant, aspect, font, spacing factor), the templates of the two value lines, the
// spacing and the outline method. They travel with the drawing as the settings blobs 9, 10, 11
// and 18 (version 2), coded here field by field; the blobs' framing is the database's.
#include <cstdint>

#include "database/drawing/id_blobs.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kLabelTemplateMax = 65;
inline constexpr int kLabelFontMax = 8;
inline constexpr std::uint8_t kLabelFlagOn = 255;

// The outline methods of a new room.
inline constexpr std::int16_t kRoomOutlineByWalls = 1;
inline constexpr std::int16_t kRoomOutlineByContour = 2;

// One line group's text parameters: line 1 (the name), lines 2 and 3 (the values), line 4 (the
// component text).
struct TLabelLineStyle {
  float height = 0;
  float slant = 0;
  float aspect = 1;
  float factor = 1;  // of the spacing above the line
  TShortString font;
};

struct RoomLabelSettings {
  // Blob 9.
  std::uint8_t outlineDisplay = kLabelFlagOn;
  std::uint8_t line1 = kLabelFlagOn;  // the name
  std::uint8_t line2 = kLabelFlagOn;  // the area
  std::uint8_t line3 = kLabelFlagOn;  // the perimeter
  std::uint8_t rebuild = kLabelFlagOn;
  std::uint8_t move = 0;
  std::uint8_t frame = 0;
  std::uint8_t reserved9 = 0;
  TShortString spare;  // kept as read; no command uses it
  std::int16_t method = kRoomOutlineByWalls;
  // Blobs 10 and 11.
  TShortString areaTemplate;
  TShortString perimeterTemplate;
  float spacingStep = 0;
  float extraSpacing = 0;
  // Blob 18 (the heights of the name and value lines are blob 10's).
  TLabelLineStyle name, values, component;
  std::uint8_t line4 = kLabelFlagOn;  // the component text
  std::uint8_t reserved18[4] = {};    // bytes 17, 27, 49 and 71, kept as read
};

// The settings in the blobs (any bytes: a string's length byte is cut to its field).
void DecodeRoomLabelSettings(const TIdBlobs9to18& blobs, RoomLabelSettings& settings);
void EncodeRoomLabelSettings(const RoomLabelSettings& settings, TIdBlobs9to18& blobs);

// The drawing's blobs when all four are there with version 2, else the defaults; true for the
// drawing's own.
bool ReadRoomLabelSettings(RoomLabelSettings& settings);
bool WriteRoomLabelSettings(const RoomLabelSettings& settings);

// The switch of label line 1..4.
bool LabelLineOn(const RoomLabelSettings& settings, int line);
// The text parameters of label line 1..4 (lines 2 and 3 share theirs).
const TLabelLineStyle& LabelLineStyle(const RoomLabelSettings& settings, int line);

}  // namespace kv
