/*
 * Turns the drawing's stored opening settings into a TOpeningParameters and back, and works out
 * the sill, head, depth and colour that go with an opening kind. Reading decodes the block with
 * the drawing's defaults as fallback; writing encodes the whole struct and, when refused, saves
 * three heights in the settings. Kinds map to one of three groups, and the Kind accessors return
 * references into that group's fields. The catalogue functions change just the struct they are
 * given, so a caller that wants the result kept must write it afterwards. ApplyCatalogueValues can
 * change the kind, so look up values by kind after it, not before.
 */
#include "walls/openings/opening_parameters.h"

#include <algorithm>
#include <string>

#include "database/drawing/database_links.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/catalogue.h"
#include "database/store/stored_bytes.h"
#include "foundation/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

constexpr std::uint8_t kOpeningBlockVersion = 1;

// The catalogue's words: a record that carries them counts, a door record naming two leaves is a
// double door, and the field names of width, height and jamb depth.
constexpr std::int16_t kCatalogueRecordMark = Msg(5908);
constexpr std::int16_t kDoubleDoorMark = Msg(5909);
constexpr std::int16_t kWidthField = Msg(5910);
constexpr std::int16_t kHeightField = Msg(5911);
constexpr std::int16_t kJambDepthField = Msg(6394);

// Labels in the order ShowOpeningInfoLine appends them; the last two appear only under a
// condition.
constexpr std::int16_t kInfoSill = Msg(5850);
constexpr std::int16_t kInfoHead = Msg(5851);
constexpr std::int16_t kInfoFloorOffset = Msg(5855);
constexpr std::int16_t kInfoWidth = Msg(5919);
constexpr std::int16_t kInfoDepth = Msg(6395);

constexpr std::int16_t kConsoleTitle = Msg(6540);
constexpr std::int16_t kConsoleTable = Msg(6541);
constexpr std::int16_t kConsoleKey = Msg(6542);
constexpr std::int16_t kConsoleJambTable = Msg(6543);
constexpr int kConsoleColumn = 15;

constexpr int kParamsTextMax = 255;

bool IsDoorKind(std::int16_t kind) { return kind == kOpeningDoor || kind == kOpeningDoubleDoor; }
// A range test that holds only while door, double door and window keep the neighbouring numbers 1
// to 3.
bool HasDepthKey(std::int16_t kind) { return kind >= kOpeningDoor && kind <= kOpeningWindow; }

// The hook answers what the message file holds (and a test its own texts); 0 names no text.
std::string TextOf(std::int16_t n) { return n == 0 ? std::string() : MessageText(n); }

// An empty mark must count as absent: find("") succeeds at position 0, so a message without text
// would otherwise match any record.
bool TextHasMessage(const std::string& text, std::int16_t n) {
  const std::string mark = TextOf(n);
  return !mark.empty() && text.find(mark) != std::string::npos;
}

// Catches NaN, infinity and absurdly large values. Negative lengths pass, which the floor offset
// needs, as its sign is its on/off switch.
float SaneOr(float value, float fallback) { return IsSaneSingle(value) ? value : fallback; }

// Both bounds matter, as the stored word is signed: 0xFFFF arrives as -1, 5000 as itself, and both
// become 0.
std::int16_t ColourOr0(std::int16_t colour) { return colour >= 0 && colour <= 255 ? colour : 0; }

// The table, its extension and the key of the drawing's link of a kind, two console rows from row.
void WriteLinkRows(std::int16_t kindMessage, std::int16_t tableMessage, int row) {
  TDbLink link;
  // Without a link both rows stay unwritten; nothing moves up to fill them.
  if (!ReadDrawingDbLink(TextOf(kindMessage), false, link)) return;
  TShortString table = link.table;
  // Works on a copy of the table name. The extension and key keep their case, so okna with dbf
  // shows as OKNA.dbf.
  UpperCaseOem(table);
  TShortString text;
  AssignMessageText(text, kParamsTextMax, tableMessage);
  AppendText(text, kParamsTextMax, table.View());
  AppendText(text, kParamsTextMax, ".");
  AppendText(text, kParamsTextMax, link.extension.View());
  TextConsolePort().WriteCrtText(kConsoleColumn, row, text.View());
  AssignMessageText(text, kParamsTextMax, kConsoleKey);
  AppendText(text, kParamsTextMax, link.key.View());
  TextConsolePort().WriteCrtText(kConsoleColumn, row + 1, text.View());
}

}  // namespace

// Fields not set here keep the struct's own initial values, such as a repeat count of 1. With a
// line spacing of 128, doors and windows come out 64 deep and the other group 128.
TOpeningParameters DefaultOpeningParameters() {
  const TDrawingSettings& s = DrawingSettings();
  const float width = s.DoubleLineSpacing();
  const std::int16_t colour = CurrentEntityStyle().color;
  TOpeningParameters p;
  p.kind = kOpeningDoor;
  p.windowSill = s.WindowSillHeight();
  p.windowHead = s.WindowHeadHeight();
  p.windowDepth = width / 2;
  p.doorSill = 0;
  p.doorHead = s.DoorHeadHeight();
  p.doorDepth = width / 2;
  p.otherSill = 0;
  // An opening of the other group reaches from the floor up to the window sill height, so the
  // window's setting is used here on purpose.
  p.otherHead = s.WindowSillHeight();
  p.otherDepth = width;
  p.windowColour = p.doorColour = p.otherColour = colour;
  return p;
}

// The offsets are the stored format. DecodeOpeningParameters uses the same numbers, so a change to
// one side alone would misread existing drawings.
void EncodeOpeningParameters(const TOpeningParameters& p, TIdBlob<kOpeningBlockSize>& blob) {
  std::uint8_t* b = blob.data();
  // Byte 51 belongs to no field; clearing first gives it a fixed 0 instead of whatever the
  // caller's buffer held.
  blob.fill(0);
  PutI16(b, 0, p.kind);
  PutI16(b, 2, 1);
  PutF32(b, 4, p.windowSill);
  PutF32(b, 8, p.windowHead);
  PutF32(b, 12, p.windowDepth);
  PutF32(b, 16, p.doorSill);
  PutF32(b, 20, p.doorHead);
  PutF32(b, 24, p.doorDepth);
  PutF32(b, 28, p.otherSill);
  PutF32(b, 32, p.otherHead);
  PutF32(b, 36, p.otherDepth);
  PutI16(b, 40, p.windowColour);
  PutI16(b, 42, p.doorColour);
  PutI16(b, 44, p.otherColour);
  // Offset 46 is not a multiple of four, so this layout cannot be had by copying a struct with
  // ordinary alignment.
  PutF32(b, 46, p.floorOffset);
  PutU8(b, 50, p.through);
  PutF32(b, 52, p.lastOffset);
  PutF32(b, 56, p.lastWidth);
  PutF32(b, 60, p.repeatGap);
  PutF32(b, 64, p.repeatPitch);
  PutI16(b, 68, p.repeatCount);
  PutU8(b, 70, p.pitchSpacing);
  PutU8(b, 71, p.zoomToWall);
  PutU8(b, 72, p.keepSillRule);
  PutU8(b, 73, p.centred);
}

TOpeningParameters DecodeOpeningParameters(const TIdBlob<kOpeningBlockSize>& blob, const TOpeningParameters& d) {
  const std::uint8_t* b = blob.data();
  TOpeningParameters p;
  p.kind = GetI16(b, 0);
  // Falls back to the door, not to d.kind: a stored 99 becomes 1 whatever defaults are passed.
  if (p.kind < kOpeningDoor || p.kind > kOpeningOther) p.kind = kOpeningDoor;
  p.windowSill = SaneOr(GetF32(b, 4), d.windowSill);
  p.windowHead = SaneOr(GetF32(b, 8), d.windowHead);
  p.windowDepth = SaneOr(GetF32(b, 12), d.windowDepth);
  p.doorSill = SaneOr(GetF32(b, 16), d.doorSill);
  p.doorHead = SaneOr(GetF32(b, 20), d.doorHead);
  p.doorDepth = SaneOr(GetF32(b, 24), d.doorDepth);
  p.otherSill = SaneOr(GetF32(b, 28), d.otherSill);
  p.otherHead = SaneOr(GetF32(b, 32), d.otherHead);
  p.otherDepth = SaneOr(GetF32(b, 36), d.otherDepth);
  p.windowColour = ColourOr0(GetI16(b, 40));
  p.doorColour = ColourOr0(GetI16(b, 42));
  p.otherColour = ColourOr0(GetI16(b, 44));
  p.floorOffset = SaneOr(GetF32(b, 46), d.floorOffset);
  // The test on this byte is against 0, so a nonzero value other than 255 also means going
  // through.
  p.through = GetU8(b, 50);
  p.lastOffset = SaneOr(GetF32(b, 52), d.lastOffset);
  p.lastWidth = SaneOr(GetF32(b, 56), d.lastWidth);
  p.repeatGap = SaneOr(GetF32(b, 60), d.repeatGap);
  p.repeatPitch = SaneOr(GetF32(b, 64), d.repeatPitch);
  p.repeatCount = GetI16(b, 68);
  p.pitchSpacing = GetU8(b, 70);
  p.zoomToWall = GetU8(b, 71);
  p.keepSillRule = GetU8(b, 72);
  p.centred = GetU8(b, 73);
  return p;
}

// The defaults are needed on both paths: whole when there is no usable block, and field by field
// to replace single bad lengths while the good ones are kept.
TOpeningParameters ReadOpeningParameters() {
  const TOpeningParameters defaults = DefaultOpeningParameters();
  TIdBlob<kOpeningBlockSize> blob{};
  if (!ReadIdBlob7(blob)) return defaults;
  return DecodeOpeningParameters(blob, defaults);
}

bool WriteOpeningParameters(const TOpeningParameters& p) {
  TIdBlob<kOpeningBlockSize> blob{};
  EncodeOpeningParameters(p, blob);
  if (WriteIdBlob7(blob)) return true;
  // The heights the user set survive in the settings, where new drawings' defaults come from.
  TDrawingSettings& s = DrawingSettings();
  // Just these three values have a place in the settings. Kind, depths, colours and the other
  // sills are dropped, and a later read gets the heights back through DefaultOpeningParameters if
  // there is no block to read.
  s.SetWindowSillHeight(p.windowSill);
  s.SetWindowHeadHeight(p.windowHead);
  s.SetDoorHeadHeight(p.doorHead);
  return false;
}

// Anything that is neither door nor window lands in other, including a number outside 1 to 7, so
// the accessors below have a field for any input.
TOpeningGroup GroupOfKind(std::int16_t kind) {
  if (IsDoorKind(kind)) return TOpeningGroup::door;
  if (kind == kOpeningWindow) return TOpeningGroup::window;
  return TOpeningGroup::other;
}

// The result refers into p: assigning to it changes the whole group, so a sill set for kind 1 is
// also the sill of kind 2. It must not outlive p.
float& KindSill(TOpeningParameters& p, std::int16_t kind) {
  switch (GroupOfKind(kind)) {
    case TOpeningGroup::door: return p.doorSill;
    case TOpeningGroup::window: return p.windowSill;
    default: return p.otherSill;
  }
}

float& KindHead(TOpeningParameters& p, std::int16_t kind) {
  switch (GroupOfKind(kind)) {
    case TOpeningGroup::door: return p.doorHead;
    case TOpeningGroup::window: return p.windowHead;
    default: return p.otherHead;
  }
}

float& KindDepth(TOpeningParameters& p, std::int16_t kind) {
  switch (GroupOfKind(kind)) {
    case TOpeningGroup::door: return p.doorDepth;
    case TOpeningGroup::window: return p.windowDepth;
    default: return p.otherDepth;
  }
}

std::int16_t& KindColour(TOpeningParameters& p, std::int16_t kind) {
  switch (GroupOfKind(kind)) {
    case TOpeningGroup::door: return p.doorColour;
    case TOpeningGroup::window: return p.windowColour;
    default: return p.otherColour;
  }
}

// The cast only reuses the field choice above, which writes nothing. Returning by value keeps
// callers from changing a const p.
float KindSill(const TOpeningParameters& p, std::int16_t kind) {
  return KindSill(const_cast<TOpeningParameters&>(p), kind);
}

float KindHead(const TOpeningParameters& p, std::int16_t kind) {
  return KindHead(const_cast<TOpeningParameters&>(p), kind);
}

float ComputedDepth(const TOpeningParameters& p, float wallWidth) {
  switch (p.kind) {
    // In a wall 200 wide, 500 gives 200 and 80 gives 80, while 0 and -30 come back unchanged.
    case kOpeningRecess: return p.otherDepth > 0 ? std::min(wallWidth, p.otherDepth) : p.otherDepth;
    case kOpeningRecessA:
    // Going through overrides the stored depth: 80 in a wall of 200 gives 200 with the flag and 80
    // without.
    case kOpeningRecessB: return p.through != 0 ? wallWidth : std::min(wallWidth, p.otherDepth);
    case kOpeningOther: return p.otherDepth;
    // Door and window depths are not limited by the wall width.
    default: return KindDepth(const_cast<TOpeningParameters&>(p), p.kind);
  }
}

float FloorOffsetInUse(const TOpeningParameters& p) { return p.floorOffset > 0 ? p.floorOffset : 0; }

// Both door kinds share one message, so switching between them leaves the catalogue link the same.
// 0 makes the callers stop before they ask the catalogue.
std::int16_t ComponentKindMessage(std::int16_t kind) {
  switch (kind) {
    case kOpeningDoor:
    case kOpeningDoubleDoor: return Msg(2738);
    case kOpeningWindow: return Msg(2737);
    case kOpeningRecess: return Msg(2739);
    case kOpeningRecessA:
    case kOpeningRecessB: return Msg(2740);
    default: return 0;
  }
}

std::int16_t JambKindMessage(std::int16_t kind) {
  if (IsDoorKind(kind)) return Msg(2749);
  if (kind == kOpeningWindow) return Msg(2748);
  return 0;
}

bool SelectOpeningComponentKind(const TOpeningParameters& p) {
  const std::int16_t n = ComponentKindMessage(p.kind);
  // The test for 0 comes first, so a kind without a message leaves the catalogue's current
  // selection alone.
  return n != 0 && CataloguePort().SelectComponentKind(TextOf(n));
}

bool CatalogueKeepsSill(const TOpeningParameters& p) { return p.kind != kOpeningWindow || p.keepSillRule != 0; }

float ApplyCatalogueValues(TOpeningParameters& p, bool keepSill) {
  if (!ViewState().LinkNewEntities()) return 0;
  const std::string code = TextOf(ComponentKindMessage(p.kind));
  std::string record;
  if (code.empty() || !CataloguePort().GetDrawingAttributeText(code, record) || record.empty()) return 0;
  // Runs before the counting mark is tested, so a door record without that mark still settles the
  // door kind while heights stay and the answer is 0. The code looked up above stays valid, as
  // both door kinds use it.
  if (IsDoorKind(p.kind)) p.kind = TextHasMessage(record, kDoubleDoorMark) ? kOpeningDoubleDoor : kOpeningDoor;
  if (!TextHasMessage(record, kCatalogueRecordMark)) return 0;
  float width = 0;
  // A failed lookup resets the width, so nothing the call may have left there is answered. Width
  // and height are independent: a record may supply just one.
  if (!CataloguePort().GetLinkedLength(code, TextOf(kWidthField), width)) width = 0;
  float height = 0;
  if (CataloguePort().GetLinkedLength(code, TextOf(kHeightField), height)) {
    if (keepSill) {
      // Sill 1000 and height 1400 give head 2400.
      KindHead(p, p.kind) = KindSill(p, p.kind) + height;
    } else {
      // Head 2500 and height 1400 give sill 1100.
      KindSill(p, p.kind) = KindHead(p, p.kind) - height;
    }
  }
  return width;
}

bool JambDepth(std::int16_t jambKindMessage, float& depth) {
  if (jambKindMessage == 0) return false;
  return CataloguePort().GetLinkedLength(TextOf(jambKindMessage), TextOf(kJambDepthField), depth);
}

bool ApplyJambDepth(TOpeningParameters& p) {
  // Read into a local first, so the group's depth keeps its value when there is no jamb depth.
  float depth = 0;
  if (!JambDepth(JambKindMessage(p.kind), depth)) return false;
  KindDepth(p, p.kind) = depth;
  return true;
}

float ShowOpeningInfoLine(TOpeningParameters& p) {
  // Has to run before any text is built, as it may change the kind, sill and head shown below. The
  // caller's p keeps those changes.
  const float width = ApplyCatalogueValues(p, CatalogueKeepsSill(p));
  TShortString text;
  AssignMessageText(text, kParamsTextMax, kInfoSill);
  AppendSignedLength(text, kParamsTextMax, true, KindSill(p, p.kind));
  AppendMessageText(text, kParamsTextMax, kInfoHead);
  AppendSignedLength(text, kParamsTextMax, true, KindHead(p, p.kind));
  AppendMessageText(text, kParamsTextMax, kInfoFloorOffset);
  AppendLength(text, kParamsTextMax, FloorOffsetInUse(p));
  if (width > 0) {
    AppendMessageText(text, kParamsTextMax, kInfoWidth);
    AppendLength(text, kParamsTextMax, width);
  }
  if (HasDepthKey(p.kind)) {
    AppendMessageText(text, kParamsTextMax, kInfoDepth);
    // The wall width passed has no effect here: ComputedDepth ignores it for doors and windows,
    // the only kinds that get this far.
    AppendSignedLength(text, kParamsTextMax, true, ComputedDepth(p, DrawingSettings().DoubleLineSpacing()));
  }
  ShowInfoText(text.View());
  return width;
}

void ShowOpeningCatalogueInfo(const TOpeningParameters& p) {
  if (!ViewState().LinkNewEntities()) return;
  TTextConsolePort& console = TextConsolePort();
  console.ResetCrtScreen(kCrtClearScreen);
  console.WriteCrtText(kConsoleColumn, 5, TextOf(kConsoleTitle));
  const std::int16_t kindMessage = ComponentKindMessage(p.kind);
  // Kind 7 has no component kind, so there is no link name to look up.
  if (kindMessage != 0) WriteLinkRows(kindMessage, kConsoleTable, 6);
  // HasDepthKey accepts exactly the kinds that have a jamb message, so no test for 0 is needed.
  // The jamb keeps rows 8 and 9 even if rows 6 and 7 stayed blank.
  if (HasDepthKey(p.kind)) WriteLinkRows(JambKindMessage(p.kind), kConsoleJambTable, 8);
}

}  // namespace kv
