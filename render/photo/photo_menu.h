#pragma once
// Measuring the building from photographs: mode 1084 is the menu of this work (point lists,
// orientation, point measuring, 3D elements, photo set-up files), mode 3000 prepares the photo
// layer with a reference frame, mode 3001 edits the photo settings. Beside them the operations the
// photo modes share: the markers of stations and reference points on the photo layer, the texts
// that guide a pick on several photographs, and a world point as text.
#include <cstdint>
#include <functional>
#include <string>

#include "database/store/entity_address.h"
#include "geometry/vectors.h"
#include "render/images/image_slots.h"
#include "render/photo/pick_modes.h"

namespace kv {

inline constexpr std::int16_t kPhotoMenuMode = 1084;
inline constexpr std::int16_t kPhotoFrameMode = 3000;
inline constexpr std::int16_t kPhotoSettingsMode = 3001;
// The photo layer's name is this message's text.
inline constexpr std::int16_t kPhotoLayerNameMessage = 2184;
// Selection sets of the photo work: lines of an element in progress, and the markers.
inline constexpr int kPhotoTemporarySet = 14;
inline constexpr int kPhotoMarkerSet = 15;

// The photo layer's name (message 2184's text, at most 8 characters), and the layer of that name;
// false when the drawing has none.
std::string PhotoLayerName();
bool FindPhotoLayer(TEntityAddress& layer);

// The construction entities go to the current layer: this makes the photo layer current while
// `make` runs (without a photo layer they go to the current one).
void OnPhotoLayer(const std::function<void()>& make);

// The station's (reference points') markers on the photo layer that no other slot's reference
// point needs are deleted.
void EraseSlotStationMarker(const TImageSlotTable& slots, int n);
void EraseSlotReferenceMarkers(const TImageSlotTable& slots, int n);
// A marker on the photo layer for the station (each reference point) that has none yet.
void DrawSlotStationMarker(const TImageSlotTable& slots, int n);
void DrawSlotReferenceMarkers(const TImageSlotTable& slots, int n);

// The element kinds whose points are picked.
inline constexpr int kPickKindPoint = 1;
inline constexpr int kPickKindPolyline = 2;
inline constexpr int kPickKindLine = 3;
inline constexpr int kPickKindArc = 4;
inline constexpr int kPickKindCircle = 5;
inline constexpr int kPickKindOutline = 6;
inline constexpr int kPickKindText = 7;
inline constexpr int kPickKindMeasure = 11;
inline constexpr int kPickKindSlabHeight = 60;
// One text per selected photograph (in the order of the slots): the element's message for point
// `point` (from 1), on several photographs which photograph it is; answers their number.
int BuildPickPrompts(const TImageSlotTable& slots, int kind, int point, bool single, TPickPrompts& prompts);

// "X: ... Y: ... Z: ..." in the drawing's length unit.
std::string FormatWorldPoint(const TVec3& p);
void ShowWorldPoint(const TVec3& p);

// The corners of the reference frame: kind 1 centred with the width and height, kind 2 from the
// two typed corners (x1, y1) and (x2, y2).
void PhotoFrameCorners(int kind, float width, float height, const float (&typed)[4], TVec3 (&corners)[4]);

void RegisterPhotoMenuModes();

}  // namespace kv
