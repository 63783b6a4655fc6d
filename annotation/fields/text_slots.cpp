/*
 * Keeps numbered texts on an element as attributes, called slots, and fills the fields in them
 * with the element's length and area. Reading, writing and deleting a slot all find it by the same
 * name, built from a message text and the slot number. Expansion takes its measures from the
 * calculator's constants 6 (area) and 7 (length), which are shared state and must be set before
 * the text is expanded. The other functions show measures as info text, read or copy the database
 * links that name an element's components, and turn a label to lie along an edge.
 */
#include "annotation/fields/text_slots.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "annotation/fields/computed_fields.h"
#include "annotation/text_links/text_links.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/drawing/calculator.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_segments.h"
#include "database/records/text_records.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace text_slots {

// This text becomes part of the stored attribute names, so slots saved under one wording are not
// found under another.
constexpr std::int16_t kSlotPrefix = Msg(4681);
constexpr std::int16_t kRoomKind = Msg(2796);
constexpr std::int16_t kLinkedNameField = Msg(6517);
constexpr std::int16_t kElementKind = Msg(6065);
constexpr std::int16_t kLengthLead = Msg(2795);
constexpr std::int16_t kAreaLead = Msg(6153);
constexpr std::int16_t kVolumeLead = Msg(6028);
constexpr std::int16_t kVolumeAreaLead = Msg(6029);

constexpr double kTwoPi = 2 * std::numbers::pi;

// Copies the bytes instead of casting the pointer, because reals stand at offsets such as 50, 58
// and 62 that are not multiples of four. The caller must keep `at` + 4 within the blob.
template <std::size_t N>
float BlobReal(const TIdBlob<N>& blob, std::size_t at) {
  float value = 0;
  std::memcpy(&value, blob.data() + at, sizeof value);
  return value;
}

// A short string of at most `max` characters: its length byte, then the characters.
template <std::size_t N>
TShortString BlobString(const TIdBlob<N>& blob, std::size_t at, std::size_t max) {
  std::size_t length = blob[at];
  // A length byte above `max` would otherwise take in the fields that follow. In blob 18 the
  // strings at 8 and 18 are ten bytes apart, room for the length byte and nine characters.
  if (length > max) length = max;
  return TShortString(std::string_view(reinterpret_cast<const char*>(blob.data()) + at + 1, length));
}

// The room-label group of a slot: 1 the name, 2 and 3 the measures, 4 the component; 0 none.
int SlotGroup(int n) { return n == 1 ? 1 : (n == 2 || n == 3) ? 2 : n == 4 ? 4 : 0; }

// The three factors lie four bytes apart, at 58, 62 and 66. Group 0 would fall through to the last
// of them, so callers must rule it out first.
float GroupFactor(const TIdBlobs9to18& blobs, int group) {
  return BlobReal(blobs.blob18, group == 1 ? 58 : group == 2 ? 62 : 66);
}

// Replaces slot `n` by deleting the old attribute and adding a new one, which takes the element's
// present colour.
bool WriteSlot(TEntityAddress address, int n, std::string_view text, float angle, const TVec3& position,
               std::string_view font, float aspect, float slant, float height) {
  // The answer is ignored, since there is nothing to delete when a slot is written for the first
  // time.
  DeleteComputedTextAttribute(address, n);
  TEntityRecord element;
  // Read only after the deletion, which stores the element with new chain ends; a copy read
  // earlier would still hold the old ones and write them back.
  if (!ReadEntity(element, address)) return false;
  TAttributeRecord attribute;
  BuildComputedTextAttribute(attribute, n, text, angle, element.color, position, font, aspect, slant, height);
  if (!AddAttributeIn(attribute, RecordStoreOf(element), element.attrHead, element.attrTail)) return false;
  // The new attribute belongs to the element's chain only once the ends held in this copy are
  // stored.
  return UpdateEntity(element);
}

}  // namespace text_slots
}  // namespace

TShortString ComputedTextSlotName(int n) {
  TShortString name;
  AssignMessageText(name, kAttributeNameMax, text_slots::kSlotPrefix);
  AppendText(name, kAttributeNameMax, std::to_string(n));
  return name;
}

// Searches the store the element itself lives in, so elements of a reference drawing can be asked
// as well.
bool GetComputedTextAttribute(const TEntityRecord& element, int n, TAttributeRecord& attribute) {
  return FindAttributeIn(RecordStoreOf(element), element.attrHead, ComputedTextSlotName(n).View(), attribute);
}

// A missing slot answers 0, the same as a text that is not turned.
float GetComputedTextAngle(const TEntityRecord& element, int n) {
  TAttributeRecord attribute;
  return GetComputedTextAttribute(element, n, attribute) ? attribute.txtang : 0.0f;
}

// The text comes with its field markup, for example "{area:KF|0.50 m2}", and is empty when the
// slot is missing.
void GetComputedTextText(const TEntityRecord& element, int n, TShortString& text) {
  TAttributeRecord attribute;
  text = GetComputedTextAttribute(element, n, attribute) ? attribute.str : TShortString();
}

// Fills the settings from up to three sources: the drawing's text defaults first, then either the
// slot's own values when it exists or the room-label values of its group. Slots outside the
// groups, or a drawing without label data, keep the defaults.
void GetComputedTextSettings(const TEntityRecord& element, int n, TSlotTextSettings& settings) {
  using namespace text_slots;
  const TDrawingSettings& d = DrawingSettings();
  settings = TSlotTextSettings();
  settings.height = d.Real(settings_at::kTextHeight);
  settings.slant = d.Real(settings_at::kTextSlant);
  settings.aspect = d.Real(settings_at::kTextAspect);
  settings.font = d.String(settings_at::kTextFont, kSettingsFontNameMax);
  TIdBlobs9to18 blobs;
  const bool labels = ReadIdBlobs9to18(blobs);
  const int group = SlotGroup(n);
  TAttributeRecord slot;
  if (GetComputedTextAttribute(element, n, slot)) {
    settings.height = slot.txtsize;
    settings.slant = slot.txtslant;
    settings.aspect = slot.txtaspect;
    settings.font = slot.font;
    settings.angle = slot.txtang;
    // The factor is not taken from the slot, so it comes from the label data even when everything
    // else is the slot's own.
    if (labels && group != 0) settings.factor = GroupFactor(blobs, group);
    return;
  }
  if (!labels || group == 0) return;
  // Added to the height of all three groups: a height of 150 with an extra of 25 gives 175.
  const float extra = BlobReal(blobs.blob11, 4);
  switch (group) {
    case 1:
      settings.height = BlobReal(blobs.blob10, 0) + extra;
      settings.slant = BlobReal(blobs.blob18, 0);
      settings.aspect = BlobReal(blobs.blob18, 28);
      settings.font = BlobString(blobs.blob18, 8, kSettingsFontNameMax);
      break;
    case 2:
      settings.height = BlobReal(blobs.blob10, 4) + extra;
      settings.slant = BlobReal(blobs.blob18, 4);
      settings.aspect = BlobReal(blobs.blob18, 32);
      settings.font = BlobString(blobs.blob18, 18, kSettingsFontNameMax);
      break;
    // Group 4, as group 0 has already returned.
    default:
      settings.height = BlobReal(blobs.blob18, 54) + extra;
      settings.slant = BlobReal(blobs.blob18, 36);
      settings.aspect = BlobReal(blobs.blob18, 50);
      settings.font = BlobString(blobs.blob18, 40, kSettingsFontNameMax);
      break;
  }
  settings.factor = GroupFactor(blobs, group);
}

void BuildComputedTextAttribute(TAttributeRecord& attribute, int n, std::string_view text, float angle,
                                std::int16_t colour, const TVec3& position, std::string_view font, float aspect,
                                float slant, float height) {
  InitAttribute(attribute, kAttrDynamicString);
  attribute.name = ComputedTextSlotName(n);
  // A text that is too long is cut, not refused.
  attribute.str = TShortString(text.substr(0, kAttributeStringMax));
  attribute.visible = 1;
  attribute.txtcolor = colour;
  attribute.positn = position;
  attribute.txtsize = height;
  attribute.txtang = angle;
  attribute.txtslant = slant;
  attribute.txtaspect = aspect;
  attribute.font = TShortString(font.substr(0, kSettingsFontNameMax));
}

bool SetComputedTextAttribute(TEntityAddress element, int n, std::string_view text, float angle,
                              const TVec3& position, std::string_view font, float aspect, float slant, float height) {
  // Slots hold their text in the OEM code page. A text read back from a slot must not be passed in
  // here, as it would be converted a second time.
  const std::string oem = platform::AnsiToOem(text);
  return text_slots::WriteSlot(element, n, oem, angle, position, font, aspect, slant, height);
}

bool DeleteComputedTextAttribute(TEntityAddress element, int n) {
  TEntityRecord record;
  if (!ReadEntity(record, element)) return false;
  TAttributeRecord slot;
  // False here means that the element has no such slot, so there is nothing to store.
  if (!GetComputedTextAttribute(record, n, slot)) return false;
  // The chain ends can change when the slot stood first or last, which is why the element is
  // stored afterwards.
  DeleteAttribute(slot, record.attrHead, record.attrTail);
  return UpdateEntity(record);
}

void EmptyElementHook() {}

// Refreshes the two measure slots of a stored element from its length and area, both in drawing
// units, and hands the element back as it is stored.
void UpdateComputedTexts(TEntityRecord& element, float length, float area) {
  // Only stored entities of the drawing itself: a preview has no record to rewrite, and one of a
  // reference drawing lives in a store of its own that is never written.
  if (IsNilAddress(element.addr) || &RecordStoreOf(element) != &DrawingStore()) return;
  if (IsLayerEditableFor(element.layer)) {
    // Fields refer to these as KF and KG. Both are set before the loop because either slot may use
    // either measure.
    SetCalcConstant(6, area);
    SetCalcConstant(7, length);
    for (int n = 2; n <= 3; ++n) {
      TAttributeRecord slot;
      // A locked slot keeps its text even when the measures have changed.
      if (!GetComputedTextAttribute(element, n, slot) || (slot.state & kSlotLocked) != 0) continue;
      TShortString cleared, expanded;
      // The old value goes first so that the new one stands alone: "{area:KF|0.50 m2}" becomes
      // "{area:KF|}" and then "{area:KF|0.91 m2}".
      ClearComputedFieldValue(slot.str, cleared);
      // A text without a complete field, or one whose expression fails, stays as it is stored.
      if (ExpandComputedTextField(cleared, expanded) != kFieldExpanded) continue;
      // Unchanged texts stay as they are: the display refreshes them at every drawing.
      if (expanded == slot.str) continue;
      TSlotTextSettings settings;
      // The slot exists, so these are its own values again; what changes below is the text and the
      // colour, which follows the element.
      GetComputedTextSettings(element, n, settings);
      // Written in place: the slot keeps its address and the chain its ends, so a copy of the
      // element that the display is drawing still walks a sound chain. The slot's text is in the
      // program's code page already and is written as it stands.
      slot.str = expanded;
      slot.txtcolor = element.color;
      slot.txtsize = settings.height;
      slot.txtang = settings.angle;
      slot.txtslant = settings.slant;
      slot.txtaspect = settings.aspect;
      slot.font = settings.font;
      WriteAttribute(slot);
    }
  }
  // Done even when the layer is not editable. Changes the caller made to its copy without storing
  // them are replaced by the stored values.
  ReadEntity(element, element.addr);
}

// `out` is emptied before `text` is read, so the two must be different strings. It stays empty
// when the element has no area to measure; when the expression fails it receives the text
// unexpanded.
void ExpandWithElementArea(const TEntityRecord& element, const TShortString& text, TShortString& out) {
  float area = 0;
  out = TShortString();
  if (!PolylineArea(element, area, true)) return;
  SetCalcConstant(6, area);
  ExpandComputedTextField(text, out);
}

void ExpandWithElementLength(const TEntityRecord& element, const TShortString& text, TShortString& out) {
  float length = 0;
  out = TShortString();
  if (!PolylineLength(element, length, true)) return;
  // Only the length is set here, so an expression that also uses KF reads the area that was set
  // last.
  SetCalcConstant(7, length);
  ExpandComputedTextField(text, out);
}

// Measures a text by building a temporary record that is never stored and taking the distance
// between two opposite corners of its frame; a frame of 30 by 40 gives 50.
float TextFrameDiagonal(std::string_view text, float height) {
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::chars);
  record.txt = TShortString(text);
  InitTextStyle(record, 0);
  record.start = TVec3{0, 0, 0};
  record.ang = 0;
  record.txtsiz = height;
  // The width depends on the text, style and size set above, and the frame on the width, so this
  // call has to stand between them.
  UpdateTextWidth(record);
  TVec3 c1, c2, c3, c4;
  TextFrame(record, c1, c2, c3, c4);
  return static_cast<float>(std::hypot(c3.x - c1.x, c3.y - c1.y));
}

void ShowLengthAndArea(float length, float area) {
  using namespace text_slots;
  TShortString line, value;
  AssignMessageText(line, kShortStringMax, kLengthLead);
  FormatCurrentLength(value, length);
  AppendText(line, kShortStringMax, value.View());
  // The area lead has no blanks of its own: each measure stands apart, as on the polyline's measure line.
  AppendText(line, kShortStringMax, "  ");
  AppendMessageText(line, kShortStringMax, kAreaLead);
  AppendText(line, kShortStringMax, " ");
  // The area may arrive with a sign, which is dropped for display.
  FormatCurrentArea(value, std::fabs(area));
  AppendText(line, kShortStringMax, value.View());
  ShowInfoText(line.View());
}

// The volume is shown first although the area is the first parameter.
void ShowVolumeAndArea(float area, float volume) {
  using namespace text_slots;
  TShortString line, value;
  AssignMessageText(line, kShortStringMax, kVolumeLead);
  FormatCurrentVolume(value, volume);
  AppendText(line, kShortStringMax, value.View());
  AppendMessageText(line, kShortStringMax, kVolumeAreaLead);
  FormatCurrentArea(value, area);
  AppendText(line, kShortStringMax, value.View());
  ShowInfoText(line.View());
}

namespace {
namespace text_slots {

// Gives the key of the element's database link of this kind, or an empty text when the element
// cannot be read or has no such link.
void ComponentText(TEntityAddress address, std::int16_t kind, TShortString& text) {
  text = TShortString();
  TEntityRecord element;
  if (!ReadEntity(element, address)) return;
  TDbLink link;
  if (ReadEntityDbLink(element, link, MessageText(kind))) text = link.key;
}

}  // namespace text_slots
}  // namespace

void GetElementComponentText(TEntityAddress element, TShortString& text) {
  text_slots::ComponentText(element, text_slots::kRoomKind, text);
}

// Looks up the name behind the room link's key through a text link query. If any step fails, or
// the name found is empty, the key itself is shown.
void GetElementLinkedComponentText(TEntityAddress element, TShortString& text) {
  text = TShortString();
  TEntityRecord record;
  TAttributeRecord link;
  // The type is checked along with the name, because only a database link attribute can serve as
  // the source of the query.
  if (ReadEntity(record, element) &&
      FindAttributeIn(RecordStoreOf(record), record.attrHead, DbLinkAttributeName(MessageText(text_slots::kRoomKind)).View(), link) &&
      link.typ == kAttrDatabaseLink) {
    TTextLinkQuery q;
    InitTextLinkQuery(q);
    SetTextLinkSourceFromAttribute(q, link);
    SetTextLinkField(q, MessageText(text_slots::kLinkedNameField));
    SetTextLinkKey(q, link.art_name.View());
    std::string out;
    // Both calls answer 0 on success, and the query is resolved only when its preparation
    // succeeded.
    if (PrepareTextLink(q) == 0 && ResolveTextLink(q, kShortStringMax, out) == 0) {
      const std::string name = GetDelimitedField(out, 0, 1);
      if (!name.empty()) {
        text = TShortString(name);
        return;
      }
    }
  }
  // A link that cannot be resolved shows its key text.
  GetElementComponentText(element, text);
}

void GetElementSecondComponentText(TEntityAddress element, TShortString& text) {
  text_slots::ComponentText(element, text_slots::kElementKind, text);
}

bool CopyDrawingLinkToElement(TEntityRecord& element, std::string_view kind, TShortString& text) {
  text = TShortString();
  TDbLink link;
  // `text` stays empty unless the link was both found in the drawing and written to the element.
  if (!ReadDrawingDbLink(kind, false, link) || !WriteEntityDbLink(element, link, kind)) return false;
  text = link.key;
  return true;
}

void AttachDefaultComponentLinks(TEntityRecord& element, TShortString& text1, TShortString& text2) {
  text1 = TShortString();
  text2 = TShortString();
  // The drawing's own links are kept among its attributes, so without an attribute chain there is
  // nothing to copy.
  if (!ViewState().LinkNewEntities() || IsNilAddress(DrawingSettings().AttributeHead())) return;
  // The answers are not needed: a kind that has no link leaves its text empty, and the other kind
  // is still tried.
  CopyDrawingLinkToElement(element, MessageText(text_slots::kRoomKind), text1);
  CopyDrawingLinkToElement(element, MessageText(text_slots::kElementKind), text2);
  CopyQuantityDbLinkToEntity(element);
}

void SelectDefaultComponentKind() { CataloguePort().SelectComponentKind(MessageText(text_slots::kRoomKind)); }

void RotateQuadBy(TVec3 (&points)[4], TMat4& matrix, float x) {
  // Built before the loop because the pivot is the first point, which the loop transforms too. The
  // matrix goes back to the caller, who can turn other geometry in the same way.
  matrix = MakeRotationAbout(points[0], 2, x);
  for (TVec3& p : points) p = TransformPoint(p, matrix);
}

// Turns the points from angle `b` to angle `a`: from 0.5 to 1.5 they turn by 1.0.
void RotateQuad(TVec3 (&points)[4], TMat4& matrix, float a, float b) { RotateQuadBy(points, matrix, a - b); }

// Keeps a label from standing upside down. The angle must be the direction from `p` to `q`,
// because the replacement is computed from the points alone, as the direction from `q` back to
// `p`.
void MakeAngleReadable(float& angle, const TVec3& p, const TVec3& q) {
  double a = std::fmod(static_cast<double>(angle), text_slots::kTwoPi);
  // The remainder keeps the sign of the angle, so -0.5 becomes about 5.78 before it is compared.
  if (a < 0) a += text_slots::kTwoPi;
  angle = static_cast<float>(a);
  if (a > std::numbers::pi / 2 && a < 3 * std::numbers::pi / 2) {
    // With `p` at (0, 0) and `q` at (-10, 10) the direction is 135 degrees and the result -45, so
    // the new angle can be negative.
    angle = static_cast<float>(std::atan2(p.y - q.y, p.x - q.x));
  }
}

// Turns the label's corner points, now standing at angle `x`, about the first of them until they
// lie along the nearest edge, and returns the new text angle. A result of 0 can mean a level edge,
// or that no straight edge was found and the points were left alone.
float AlignLabelToNearestEdge(const TEntityRecord& element, const TVec3& point, TPathCursor& pathInfo,
                              TVec3 (&points)[4], float x) {
  std::int16_t index = 0;
  float distance = 0;
  if (!NearestPolylineSegment(element, point, pathInfo, index, distance)) return 0;
  // An arc has no single direction to align with.
  if (IsArcSegment(pathInfo)) return 0;
  float angle = static_cast<float>(std::atan2(pathInfo.nextPnt.y - pathInfo.pnt.y, pathInfo.nextPnt.x - pathInfo.pnt.x));
  MakeAngleReadable(angle, pathInfo.pnt, pathInfo.nextPnt);
  TMat4 matrix;
  RotateQuad(points, matrix, angle, x);
  return angle;
}

}  // namespace kv
