#pragma once
// What the 3D commands share: the working heights, the mapping of what a projected view picked
// into the model, the storing of a new entity as a group of its own, the segment count input, the
// validity of curved solids, the heights line of a new element and the keys every command knows.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kViewDefinitionMode = 1001;
inline constexpr std::int16_t kGlobalCommandMode = 6;
// Menu keys of the shared conventions (functionKey of a point request).
inline constexpr std::int16_t kViewDefinitionKey = 19;  // Shift+F9
inline constexpr std::int16_t kFrameBackKey = 20;       // Shift+F10
inline constexpr std::int16_t kViewDefinitionLabel = Msg(4377);
inline constexpr std::int16_t kSegmentCountPrompt = Msg(5011);
inline constexpr std::int16_t kSegmentCountDigits = 4;
inline constexpr std::int16_t kCylinderRefused = Msg(5547);
inline constexpr std::int16_t kConeRefused = Msg(5563);
inline constexpr std::int16_t kArcRefused = Msg(5546);
inline constexpr std::int16_t kTorusRefused = Msg(5565);
inline constexpr std::int16_t kDomeRefused = Msg(5564);
inline constexpr std::int16_t kRevolutionRefused = Msg(5725);
inline constexpr std::int16_t kLowestHeightText = Msg(5742);
inline constexpr std::int16_t kHighestHeightText = Msg(5743);

// The lower and upper working planes of the drawing.
struct TWorkingHeights {
  float base = 0, top = 0;
};
TWorkingHeights WorkingHeights();

// What a projected view (kinds 1 and 5 to 8) picked is stored through the inverse of the view's
// matrix: points with their translation, placement matrices by post-multiplication. The views keep
// the identity as the inverse of a singular matrix, so such a view stores what was picked. In any
// other view the mapping leaves everything as it is.
class ProjectedPointMapping {
 public:
  ProjectedPointMapping();
  bool Active() const { return active_; }
  TVec3 Point(const TVec3& p) const;
  void Points(TVec3* points, int count) const;
  void Matrix(TMat4& modmat) const;

 private:
  bool active_ = false;
  TMat4 inverse_{};
};

// Stores the record on the current layer with the current style as one undo step with the label:
// the layer's group closed before and after, so that the entity is a group of its own; on success
// the element heights shown when asked, the drawing's default database link copied when new
// entities get it, the entity drawn and journalled; a refused store is reported. True when stored.
bool StoreNew3DEntity(TEntityRecord& record, std::int16_t label, bool showHeights);
// The same, the new entity drawn by the caller's routine rather than as the view shows it.
using TNewEntityDraw = void (*)(const TEntityRecord& record);
bool StoreNew3DEntityDrawnBy(TEntityRecord& record, std::int16_t label, TNewEntityDraw draw);
// The same without closing the layer's group: the entity joins the group the command keeps open
// (the 3D lines of one chain), which the command closes itself.
bool StoreNew3DEntityInGroup(TEntityRecord& record, std::int16_t label);
// The same as StoreNew3DEntity without the elements heights and without the default database link:
// the construction points of the 3D point marker and of the intersection point.
bool StoreNew3DEntityUnlinked(TEntityRecord& record, std::int16_t label);

// The segment count as an integer of at most four digits into the caller's word (prompt 5011).
void AskSegmentCount(std::int16_t& count, TIntegerRequest& block, std::int16_t& result);
// After the input: the count raised to the least segment count or lowered to 36, and kept as the
// view state's segment count.
void SegmentCountAnswered(std::int16_t& count);

// The curved solids' size test: cylinders (16) need |rad|, |len| and |eang - bang| above 0 and more
// than three segments (else 5547), cones (17) rad and the apex offset's length above 0 and the
// angles apart (else 5563), truncated cones (24) both radii above 0 and the angles apart (5563),
// 3D arcs (13) rad above 0, the angles apart and more than three segments (5546), tori (19) both
// radii above 0, the tube thinner than the main radius and both angle pairs apart (5565), domes (20)
// rad above 0 and both angle pairs apart (5564), surfaces of revolution (26) the angles apart and
// both segment counts above three (5725, on the prompt line). A refused solid's message is shown;
// other types pass.
bool CurvedSolidValid(const TEntityRecord& record);

// The lowest and the highest z of the element on the info line (messages 5742 and 5743).
void ShowElementHeights(const TEntityRecord& record);

// Mode 1001 (the 3D view definition) or mode 6 with the key (a global command) as the next mode.
void CallViewDefinition(std::int16_t& result);
void CallGlobalCommand(std::int16_t key, std::int16_t& block, std::int16_t& result);

// A toggle of a 3D command: flips the flag and shows message on or off on the info line.
void ToggleSwitch(bool& flag, std::int16_t on, std::int16_t off);

}  // namespace kv
