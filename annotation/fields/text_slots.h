#pragma once
// Element text slots: the label texts of rooms, walls and areas, kept as kind-8 attributes of the
// element named by message 4681 and the slot number, each with its text (80 characters at most),
// position, colour and font parameters. Slots 2 and 3 hold computed fields over the element's
// area and length and are refreshed from them; bit 0 of a slot's state byte locks it. Beside them
// the small label operations of the room and wall commands: the measure info lines, the
// component links of a new element and the turning of a label's frame to the nearest edge.
#include <cstdint>
#include <string_view>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "foundation/text/short_string.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::uint8_t kSlotLocked = 1;  // bit of the slot's state byte

// The attribute name of slot n (message 4681 and n, at most 12 characters).
TShortString ComputedTextSlotName(int n);

bool GetComputedTextAttribute(const TEntityRecord& element, int n, TAttributeRecord& attribute);
// Slot n's text angle; 0 without the slot.
float GetComputedTextAngle(const TEntityRecord& element, int n);
// Slot n's text; empty without the slot.
void GetComputedTextText(const TEntityRecord& element, int n, TShortString& text);

// The text parameters slot n is written with: its own when it exists (the factor from the
// room-label settings of its group), else the room-label settings of its group when the drawing
// has them, else the drawing's text parameters with angle 0 and factor 1.
struct TSlotTextSettings {
  float height = 0, angle = 0, factor = 1, aspect = 1, slant = 0;
  TShortString font;
};
void GetComputedTextSettings(const TEntityRecord& element, int n, TSlotTextSettings& settings);

// Fills a kind-8 attribute as slot n (visible, the text cut to 80 characters) without storing it.
void BuildComputedTextAttribute(TAttributeRecord& attribute, int n, std::string_view text, float angle,
                                std::int16_t colour, const TVec3& position, std::string_view font, float aspect,
                                float slant, float height);
// Replaces slot n of the stored element: the text is a Windows (CP1250) text, written in the
// program's code page; the colour is the element's. False when the element cannot be read or
// written.
bool SetComputedTextAttribute(TEntityAddress element, int n, std::string_view text, float angle,
                              const TVec3& position, std::string_view font, float aspect, float slant, float height);
// Removes slot n and stores the element; false when the element or the slot is missing.
bool DeleteComputedTextAttribute(TEntityAddress element, int n);

// The wall subsystem's call after storing an element; nothing to do.
void EmptyElementHook();

// Fixed values 6 (area) and 7 (length) of the calculator, then slots 2 and 3 that are not locked
// expanded again, for an element on an editable layer. The record is read again from the drawing.
void UpdateComputedTexts(TEntityRecord& element, float length, float area);

// Fixed value 6 := the element's area (7 := its length) and the text expanded; `out` is empty when
// the element has no such measure.
void ExpandWithElementArea(const TEntityRecord& element, const TShortString& text, TShortString& out);
void ExpandWithElementLength(const TEntityRecord& element, const TShortString& text, TShortString& out);

// The diagonal of the frame of the text in the drawing's text parameters of kind 0 at the origin,
// angle 0, with the height.
float TextFrameDiagonal(std::string_view text, float height);

// Info line: message 2795 and the length, two blanks, message 6153, a blank and |area|.
void ShowLengthAndArea(float length, float area);
// Info line: message 6028, the volume, message 6029, the area.
void ShowVolumeAndArea(float area, float volume);

// The key texts of the element's component links: the kind of message 2796, the same resolved
// through its linked table (the record's field named by message 6517, else the key text), the kind
// of message 6065.
void GetElementComponentText(TEntityAddress element, TShortString& text);
void GetElementLinkedComponentText(TEntityAddress element, TShortString& text);
void GetElementSecondComponentText(TEntityAddress element, TShortString& text);

// The drawing's link of the kind given to the element; its key text, empty without the link.
bool CopyDrawingLinkToElement(TEntityRecord& element, std::string_view kind, TShortString& text);
// When new entities get links and the drawing has attributes: the drawing's links of the kinds
// of messages 2796 (text1) and 6065 (text2) given to the element, then the quantity link.
void AttachDefaultComponentLinks(TEntityRecord& element, TShortString& text1, TShortString& text2);
// Makes the kind of message 2796 the current component kind.
void SelectDefaultComponentKind();

// Four points turned about the first by x (RotateQuadBy) or by a - b (RotateQuad); the matrix of
// the turn comes back.
void RotateQuadBy(TVec3 (&points)[4], TMat4& matrix, float x);
void RotateQuad(TVec3 (&points)[4], TMat4& matrix, float a, float b);
// The angle in 0..2pi; one pointing left (strictly between pi/2 and 3pi/2) is replaced by the
// direction from q to p.
void MakeAngleReadable(float& angle, const TVec3& p, const TVec3& q);
// The element's path segment nearest to the point (the first on ties; its cursor in pathInfo):
// when straight, its readable direction, by which minus x the four points are turned, is the
// answer; 0 otherwise.
float AlignLabelToNearestEdge(const TEntityRecord& element, const TVec3& point, TPathCursor& pathInfo,
                              TVec3 (&points)[4], float x);

}  // namespace kv
