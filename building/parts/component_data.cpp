/*
 * Ties new ceiling and column elements to the building-component catalogue. A command calls
 * EnterPartLinking when it starts and LeavePartLinking with the same struct when it ends; between
 * the two, the link switch and the current component kind, both held outside this code, are the
 * command's own. While the switch is on, the size readers take dimensions from the current
 * catalogue item, and AttachComponentData writes the drawing's links to an element that is already
 * stored. The Show functions only build the text of the info line.
 */
#include "building/parts/component_data.h"

#include <cmath>
#include <string_view>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_updates.h"

namespace kv {
namespace {
namespace component_data {

constexpr std::int16_t kSizedRecordMark = Msg(5908);
constexpr std::int16_t kFreeCeilingMark = Msg(5957);
constexpr std::int16_t kThicknessField = Msg(5958);
constexpr std::int16_t kWidthField = Msg(6033);
constexpr std::int16_t kDepthField = Msg(6041);
constexpr int kKindCodeLength = 8;

// An empty message text counts as not contained. Without that test find("") would succeed at
// position 0 and each description would seem to carry the mark.
bool Contains(const std::string& text, std::int16_t message) {
  const std::string mark = MessageText(message);
  return !mark.empty() && text.find(mark) != std::string::npos;
}

// The description of the current item of the kind, when linking is on and it is a sized record.
bool SizedItemDescription(const std::string& kind, std::string& description) {
  if (!ViewState().LinkNewEntities()) return false;
  if (!CataloguePort().GetDrawingAttributeText(kind, description)) return false;
  return Contains(description, kSizedRecordMark);
}

// "<lead>[-]<length>" appended, parts apart by three blanks.
void AppendPart(TShortString& line, std::int16_t lead, float value, bool isLength = true) {
  if (!line.Empty()) AppendText(line, kShortStringMax, "   ");
  AppendMessageText(line, kShortStringMax, lead);
  TShortString number;
  if (isLength) {
    if (value < 0) AppendText(line, kShortStringMax, "-");
    FormatCurrentLength(number, std::fabs(value));
  } else {
    FormatAngle(number, true, true, value);
  }
  AppendText(line, kShortStringMax, number.View());
}

}  // namespace component_data
}  // namespace

// Texts shorter than 8 bytes are kept as they are, without padding. Every lookup by kind here goes
// through this function, so the codes agree.
std::string ComponentKindCode(std::int16_t message) {
  std::string code = MessageText(message);
  if (code.size() > component_data::kKindCodeLength) code.resize(component_data::kKindCodeLength);
  return code;
}

// The old switch and the old kind must be read before they are overwritten, since LeavePartLinking
// has no other source for them.
void EnterPartLinking(TPartLinking& linking, std::int16_t kindMessage) {
  linking.savedSwitch = ViewState().LinkNewEntities() ? 1 : 0;
  ViewState().SetLinkNewEntities(true);
  ShowInfoMessage(Msg(2215));
  CataloguePort().ShowCurrentComponentInfo();
  linking.savedKind = ViewState().ComponentKind();
  SelectComponentKindOf(kindMessage);
}

void LeavePartLinking(const TPartLinking& linking) {
  if (ViewState().LinkNewEntities() != (linking.savedSwitch != 0)) {
    // The switch differs from the saved one here, so its opposite is the saved state. Saved 0 and
    // now on gives false, hence message 2216.
    const bool on = !ViewState().LinkNewEntities();
    ViewState().SetLinkNewEntities(on);
    ShowInfoMessage(on ? Msg(2215) : Msg(2216));
    CataloguePort().ShowCurrentComponentInfo();
  }
  // The kind is restored even when the switch needed no change, because EnterPartLinking replaces
  // it in both cases.
  CataloguePort().RestoreComponentKind(linking.savedKind.View());
}

void SelectComponentKindOf(std::int16_t message) { CataloguePort().SelectComponentKind(ComponentKindCode(message)); }

void AttachComponentData(TEntityRecord& element, std::int16_t kindMessage, TShortString& text) {
  text = TShortString();
  if (!ViewState().LinkNewEntities() || IsNilAddress(DrawingSettings().AttributeHead())) return;
  const std::string kind = ComponentKindCode(kindMessage);
  TDbLink link;
  bool written = false;
  // The key is handed back only when the link was both read from the drawing and written to the
  // element; otherwise the text stays empty as set above.
  if (ReadDrawingDbLink(kind, false, link) && WriteEntityDbLink(element, link, kind)) {
    text = link.key;
    written = true;
  }
  // The call stands left of the || on purpose: the other way round, a kind link already written
  // would skip the quantity link.
  written = CopyQuantityDbLinkToEntity(element) || written;
  // The links were written to the stored element, so the caller's copy is refreshed from its own
  // address before further use.
  if (written) ReadEntity(element, element.addr);
}

// The caller's thickness is changed only on success, so a value set beforehand survives a false
// result.
bool ReadCeilingComponentThickness(float& thickness) {
  using namespace component_data;
  const std::string kind = ComponentKindCode(kCeilingKindMessage);
  std::string description;
  if (!SizedItemDescription(kind, description) || Contains(description, kFreeCeilingMark)) return false;
  float value = 0;
  if (!CataloguePort().GetLinkedLength(kind, MessageText(kThicknessField), value)) return false;
  thickness = value;
  return true;
}

bool ReadColumnComponentSizes(std::int16_t& shape, float& diameter, float& width, float& depth) {
  using namespace component_data;
  const std::string kind = ComponentKindCode(kColumnKindMessage);
  std::string description;
  if (!SizedItemDescription(kind, description)) return false;
  const int code = ColumnSectionCode(description);
  if (code == kColumnSectionNone) return false;
  float value = 0;
  if (code == kColumnSectionRound) {
    shape = kColumnRound;
    // A round item keeps its diameter in the width field. If the item lacks it, the shape is still
    // set and true returned, while the caller's diameter stays as it was.
    if (CataloguePort().GetLinkedLength(kind, MessageText(kWidthField), value)) diameter = value;
    return true;
  }
  shape = kColumnRectangular;
  if (CataloguePort().GetLinkedLength(kind, MessageText(kWidthField), value)) width = value;
  if (CataloguePort().GetLinkedLength(kind, MessageText(kDepthField), value)) depth = value;
  return true;
}

void ShowCeilingInfo(float bottom, float thickness, float top, bool offsetOn, float offset) {
  using namespace component_data;
  TShortString line;
  AppendPart(line, Msg(5932), bottom);
  AppendPart(line, Msg(5933), top);
  AppendPart(line, Msg(5934), thickness);
  if (offsetOn) AppendPart(line, Msg(6401), offset);
  ShowInfoText(line.View());
}

void ShowColumnInfo(std::int16_t shape, float width, float depth, float diameter, float angle, float height) {
  using namespace component_data;
  TShortString line;
  if (shape == kColumnRound) {
    AppendPart(line, Msg(6044), diameter);
  } else {
    AppendPart(line, Msg(6042), width);
    AppendPart(line, Msg(6043), depth);
    // The angle is in radians and takes the other branch of AppendPart, so it is not formatted as
    // a length.
    AppendPart(line, Msg(6045), angle, false);
  }
  AppendPart(line, Msg(6207), height);
  ShowInfoText(line.View());
}

}  // namespace kv
