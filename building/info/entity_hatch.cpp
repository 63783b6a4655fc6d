/*
 * Finds the hatch header that applies to an identified element and shows it on the key menu and
 * the info line. The header comes from the element's own attribute or, when the element opens a
 * run, from a later member. The two display functions work on a header already read and do not
 * touch the drawing.
 */
#include "building/info/entity_hatch.h"

#include <algorithm>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/length_text_builders.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"

namespace kv {
namespace {

// The header is written only after the attribute was found, so a failed try leaves the caller's
// values alone.
bool OwnHeader(const TEntityRecord& entity, THatchHeader& header) {
  TAttributeRecord attribute;
  if (!ReadHatchHeaderAttribute(entity, attribute)) return false;
  ReadHatchHeader(attribute, header);
  return true;
}

constexpr int kKindTitles[] = {117, 118, 119, 803};
constexpr int kAssociativeKind = 4;

}  // namespace

void ShowHatchKeys(bool found, const THatchHeader& header) {
  ClearKeyMenu();
  // The range check also guards the table index: style 4 reads entry 3, title 803.
  if (found && header.style >= 1 && header.style <= kAssociativeKind) {
    SetKeyToMenuTitle(1, kKindTitles[header.style - 1]);
    std::string name(HatchHeaderName(header));
    // Pads or cuts the name to exactly 8 characters.
    name.resize(8, ' ');
    SetKeyLabelText(2, name);
    SetKeyToMenuTitle(3, 123);
    SetKeyToMenuTitle(4, 124);
    SetKeyToMenuTitle(5, 338);
    if (header.style == kAssociativeKind) SetKeyToMenuTitle(7, header.outline != 0 ? 809 : 810);
    SetKeyToMenuTitle(18, 340);
  } else {
    ShowInfoMessage(2086);
  }
  ShowExitKey();
}

void ShowHatchScaleAngle(const THatchHeader& header) {
  TShortString text;
  const int max = kShortStringMax;
  AssignMessageText(text, max, 2084);
  AppendLength(text, max, header.scale);
  AppendText(text, max, " ");
  AppendMessageText(text, max, 2085);
  AppendAngle(text, max, false, header.angle);
  ShowInfoText(text.View());
}

bool ReadEntityHatchHeader(const TEntityRecord& entity, THatchHeader& header) {
  if (OwnHeader(entity, header)) return true;
  if (entity.attr != 1) return false;
  TEntityRecord r = entity;
  // The slot count ends the walk even if the next addresses form a ring.
  for (std::int32_t walked = 0, limit = TotalSlotCount(); walked < limit; ++walked) {
    TEntityRecord next;
    if (IsNilAddress(r.next) || !ReadEntity(next, r.next) || next.attr != 1) return false;
    if (OwnHeader(next, header)) return true;
    r = next;
  }
  return false;
}

}  // namespace kv
