#pragma once
// Attaching a reference drawing: mode 603 asks for the file (or takes a dropped drawing), copies it
// into the swap folder and opens the copy, shows its outline at the cursor and places it by a
// point, the origin (key 1), a scale (key 4), an angle typed (key 3 off) or pointed (key 3 on) and
// the centre of its extents as the reference point (key 5). The last settings stay in the drawing
// (blob 35).
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"

namespace kv {

struct TRecordStore;

inline constexpr std::int16_t kXrefInsertMode = 603;
inline constexpr int kXrefInsertParamsBlob = 35;
inline constexpr std::uint8_t kXrefInsertParamsVersion = 1;
inline constexpr int kXrefInsertParamsSize = 10;

// Messages of the insertion.
inline constexpr std::int16_t kXrefInsertMenu = 6837;  // menu numbers: their titles are messages 3247 + n
inline constexpr std::int16_t kXrefPointPrompt = Msg(6839);
inline constexpr std::int16_t kXrefScalePrompt = Msg(6840);
inline constexpr std::int16_t kXrefAnglePrompt = Msg(414);
inline constexpr std::int16_t kXrefOriginMenu = 414;
inline constexpr std::int16_t kXrefScaleMenu = 10;
inline constexpr std::int16_t kXrefTurnLabel = Msg(6842);
inline constexpr std::int16_t kXrefCentreLabel = Msg(6838);
inline constexpr std::int16_t kXrefCentreOn = Msg(6835);
inline constexpr std::int16_t kXrefCentreOff = Msg(6836);
inline constexpr std::int16_t kXrefScaleTooSmall = Msg(1620);
inline constexpr std::int16_t kXrefCannotAdd = Msg(5041);

// Kept in the drawing: angle (radians), scale, place by the centre of the extents, turn by pointing.
struct TXrefInsertParams {
  float angle = 0;
  float scale = 1;
  std::uint8_t referencePoint = 0;
  std::uint8_t rotateByPointing = 0;
};
// The drawing's settings, or the defaults when the blob is missing or of another version.
TXrefInsertParams ReadXrefInsertParams();
bool WriteXrefInsertParams(const TXrefInsertParams& params);

// Asks for a drawing to attach; 1 when one was chosen and exists (its name in
// CurrentXrefFileName), else 0.
int ChooseReferenceDrawing();

// Copies the file into the swap folder and opens the copy for a new entity of type 12 named after
// the file; the opened store is handed back (the entity has no address yet). A name longer than 80
// characters is refused with the warning box. False, nothing left behind, on any failure.
bool PrepareXrefEntity(TEntityRecord& entity, std::string_view fileName, TRecordStore*& store, std::string& swapName);

void RegisterXrefInsertMode();

}  // namespace kv
