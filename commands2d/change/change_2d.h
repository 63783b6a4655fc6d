#pragma once
// Mode 562 changes the properties of existing entities. Page 1 switches on, one key each, the line
// type, width, colour, line-type factor, overshoot, base and top of entities, asking each new value
// as it is switched on; every selection then gets the switched-on properties in one undo step (a
// visible attribute takes the new colour with its entity). Page 2 does the same for texts: height,
// bold, italic, aspect and font from the text style dialog, and the text itself edited one text
// after the other. On both pages a model mode takes the values from an entity picked instead
// (an opening or junction under the pointer rather than its wall). Shift+F9 opens the zone table
// (zone_table.h).
//
// Texts are changed through the text commands' service (TTextChangePort): without it the page's
// runs change nothing.
#include <cstdint>
#include <type_traits>

#include "commands2d/change/zone_table.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kChange2DMode = 562;
// The label of every undo step of the command.
inline constexpr std::int16_t kChange2DUndoLabel = Msg(3529);
inline constexpr int kChangeToggleCount = 7;
inline constexpr int kEditedTextMax = 132;

// The toggles by their order; what each changes depends on the page.
enum TChangeToggle : int {
  kToggleA = 0,  // line type / text height
  kToggleB = 1,  // width / bold
  kToggleC = 2,  // colour / italic
  kToggleD = 3,  // line-type factor / aspect
  kToggleE = 4,  // overshoot / text contents
  kToggleF = 5,  // base / font
  kToggleG = 6,  // top / the text style dialog
};

// The menu states.
enum TChangeMenuState : std::int16_t {
  kChangeLeave = 0,
  kChangePage1 = 1,
  kChangeLineType = 2,
  kChangeWidth = 3,
  kChangeColour = 4,
  kChangeFactor = 5,
  kChangeOvershoot = 6,
  kChangeBase = 7,
  kChangeHite = 8,
  kChangePage2 = 9,
  kChangeEditText = 10,
  kChangeEditTexts = 16,
  kChangePage1Model = 17,
  kChangePage2Model = 18,
  kChangeZoneOpen = 20,
  kChangeZoneApply = 30,
};

struct TChange2DState {
  std::int16_t lineType;
  std::int16_t width;
  std::int16_t colour;
  float factor;
  float overshoot;
  float base;  // drawing units
  float hite;
  float textHeight;
  std::int16_t textWeight;
  float textSlant;
  float textAspect;
  TShortString newText;
  TShortString modelFont;
  TEntityRecord entity;  // the text being edited
  // Counts of 32 bits: a run over more than 32,767 entities must not report a wrapped count.
  std::int32_t textCount;
  std::int32_t changedCount;
  std::uint8_t toggles[kChangeToggleCount];
  std::int16_t menuState;
  TEntityFilter filter;
  std::int16_t linePick;
  std::uint8_t severalTexts;
  std::int16_t linePage;
  TEntityAddress current;  // the next text to edit
  TSelectionPolygon polygon;
  std::uint8_t modelMode;
  TZoneTablePath zones;
  TSelectionMessageRequest selection;
  TPointRequest point;
  TListPickRequest list;
  TIntegerRequest integer;
  TColourRequest colourBlock;
  TLengthRequest length;
  TStringRequest text;
};
static_assert(std::is_trivially_destructible_v<TChange2DState>);

// Any of the toggles from the first up to `last` (6 all seven, 5 all but the last).
bool AnyChangeToggle(int last, const TChange2DState& s);
// The seven toggles and the model mode off.
void ClearChangeToggles(TChange2DState& s);
// The switched-on properties of page 1 given to one entity, journalled, redrawn and stored;
// changed count + 1.
void ApplyChangesToEntity(TEntityRecord& entity, TChange2DState& s);
// Page 1's run over the state's filter: the switched-on properties given to every entity in one
// undo step (each journalled whole first with journalFirst, as after a model pick); 1612 said and
// nothing done when none is on. The count changed, also in changedCount.
std::int32_t ChangeSelectedEntities(TChange2DState& s, bool journalFirst);
// The model mode's copy: of any entity the page-1 values (base and top by type; a type without
// them switches their toggles off); of a text (asText) its height, weight, slant, aspect and font,
// its look becoming the current text settings.
void TakeChangeValuesFromEntity(const TEntityRecord& entity, bool asText, TChange2DState& s);

void RegisterChange2DMode();

}  // namespace kv
