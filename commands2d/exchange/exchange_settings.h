#pragma once
// The exchange commands' settings: the exchange option word, the import placement values (scales,
// rotation, placement height, the rotate-by-pointing flag), the import toggle, the value handed to
// the reader and the export flag. The drawing settings have no free bytes left for them, so they are
// kept together as settings blob 43 of the drawing (version 1, 29 bytes: the option word u16, the
// x, y and z scales f32, the rotation f32, the placement z f32, the pointing byte, the import
// toggle byte, the reader value i32, the export flag byte), read with the defaults when the blob is
// missing or of another length.
//
// A write the drawing refuses (it is full) keeps the new values for the program's run (until a
// write succeeds) and is reported once (ReportEntityNotStored).
#include <cstdint>

namespace kv {

inline constexpr int kExchangeSettingsBlob = 43;
inline constexpr std::uint8_t kExchangeSettingsVersion = 1;

// Bits of the exchange option word.
inline constexpr std::uint16_t kExchangeUnitBit1 = 1u << 1;
inline constexpr std::uint16_t kExchangeUnitBit2 = 1u << 2;
inline constexpr std::uint16_t kExchangeUnitBit3 = 1u << 3;
inline constexpr std::uint16_t kExchangeUnitBit4 = 1u << 4;
inline constexpr std::uint16_t kExchangeUnitBits = kExchangeUnitBit1 | kExchangeUnitBit2 | kExchangeUnitBit3 |
                                                   kExchangeUnitBit4;
inline constexpr std::uint16_t kExchangePlaceImport = 1u << 5;   // the import is placed interactively
inline constexpr std::uint16_t kExchangeSecondFormat = 1u << 6;
inline constexpr std::uint16_t kExchangeImportOption = 1u << 7;  // never together with placing
inline constexpr std::uint16_t kExchangeImportOption15 = 1u << 15;

struct TExchangeSettings {
  std::uint16_t options = 0;
  float scale[3] = {1, 1, 1};
  float rotation = 0;    // radians
  float placementZ = 0;  // 1/32 inch
  std::uint8_t rotateByPointing = 0;
  std::uint8_t importToggle = 0;
  std::int32_t readerValue = 0;
  std::uint8_t exportFlag = 0;
};

TExchangeSettings ExchangeSettings();
// Writes the record as the drawing's blob (see above); false when the drawing refused it.
bool SetExchangeSettings(const TExchangeSettings& settings);

// The unit bits made one: bit 4 when it is set or neither bit 3 nor bit 2 is, else bit 3 when set,
// else bit 2 (so bit 1 alone becomes bit 4); the other bits stay.
std::uint16_t NormaliseExchangeUnits(std::uint16_t options);

}  // namespace kv
