#pragma once
// The construction entities of the photo commands: geometry built from points measured in the
// photographs of the image slots. Every figure is made once in the building (world coordinates)
// and once more on every picture on which its vertices are known, so that it can be compared with
// each photograph. Entities go to the current layer unless a layer is given, are drawn at once, and
// each batch is closed as one group; an entity the store refuses (a locked layer) is reported and
// not drawn.
#include <array>
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"
#include "render/images/image_slots.h"

namespace kv {

inline constexpr int kPhotoVertexMax = kMaxPolygonVertices;
// The info text of three arc points in one line.
inline constexpr std::int16_t kCollinearArcMessage = 2206;
// Bit 15 of a selection-set word: every entity counts, not only the set's.
inline constexpr std::uint16_t kAnySelectionSet = 0x8000;

// The vertices of a figure on one picture: flag k is set when vertex k is known there.
struct TSlotVertexList {
  std::array<TVec3, kPhotoVertexMax> vertices{};
  std::array<std::uint8_t, kPhotoVertexMax> known{};
};
using TSlotVertexLists = std::array<TSlotVertexList, kImageSlots>;

// ---- Points and lines --------------------------------------------------------------------------

// A point entity at p in the colour, joined to selection set `set` when set > 0. A nil layer is the
// current one.
bool AddConstructionPoint(const TVec3& p, TEntityAddress layer, std::int16_t colour, int set);
bool AddConstructionPointDefault(const TVec3& p, TEntityAddress layer, std::int16_t colour);
// The layer holds a point entity exactly at p (in selection set setFlags unless its bit 15 is set).
bool ConstructionPointExistsAt(const TVec3& p, TEntityAddress layer, std::uint16_t setFlags);
// Each such point is taken off the screen and deleted; points merely near p stay.
int DeleteConstructionPointsAt(const TVec3& p, TEntityAddress layer, std::uint16_t setFlags);
// A line (twoD) or a 3D line from p to q.
bool AddConstructionLine(bool twoD, const TVec3& p, const TVec3& q, int set, TEntityAddress layer);
bool AddConstructionLineDefault(bool twoD, const TVec3& p, const TVec3& q, TEntityAddress layer);
bool AddLineEntity(bool twoD, const TVec3& p, const TVec3& q, TEntityRecord& record, int set, TEntityAddress layer);
// Every line and 3D line of the layer (in the set unless bit 15) taken off the screen and deleted.
int DeleteConstructionLines(TEntityAddress layer, std::uint16_t setFlags);
// A polygon of n vertices, edge k visible when edgeFlags[k] is set (all visible without flags).
bool AddPolygonEntity(int n, const TVec3* vertices, const std::uint8_t* edgeFlags, TEntityAddress layer);
// A text at p in the drawing's text settings, its base and height those of the drawing.
bool AddConstructionText(std::string_view text, const TVec3& p);

// Points at p and at vertex k (from 0) of every slot list that knows it.
void AddVertexPoints(const TVec3& p, int k, const TSlotVertexLists& lists, std::int16_t colour);
// For k >= 1: a line between vertices k - 1 and k of every slot list that knows both.
void AddListLines(int k, const TSlotVertexLists& lists, TEntityAddress layer);
// A 3D line between the first two points, and a line between the first two vertices of every slot
// list that knows both.
void AddLoopLines(const TSlotVertexLists& lists, const TVec3* points);

// ---- Shapes ------------------------------------------------------------------------------------

// The figure of n - 1 vertices (the last entry repeats the first); nothing unless n > 3. Kind 0 a
// polygon, 1 triangle faces only, 2 a closed chain of 3D lines, 3 and 4 triangle faces; the
// pictures get their loops (kinds 0 and 2) or their triangles (3, 4).
void AddVertexListShape(int kind, int n, const TVec3* vertices, const TSlotVertexLists& lists);
// Per slot list: a polygon when its first n - 1 vertices are all known, else lines between known
// neighbours (and the closing one).
void AddLoopsOfLists(int n, const TSlotVertexLists& lists);
// Per slot list: the triangle of vertices a, b, c as a polygon when all three are known, else the
// lines of its visible edges whose ends are known.
void AddTriangleOfLists(const int (&triangle)[3], const std::uint8_t (&edgeFlags)[3], const TSlotVertexLists& lists);

// The corners of a band of the given width along p -> q, laid by the band mode (1 left of the
// axis, 3 right of it, else centred): p + o1, p - o2, q + o1, q - o2.
void RectangleCorners(const TVec3& p, const TVec3& q, TVec3& c1, TVec3& c2, TVec3& c3, TVec3& c4, float width,
                      std::int16_t bandMode);
// A slab of the outline (n - 1 vertices, the last repeating the first) and the thickness point.
bool AddSlabFromOutline(int n, const TVec3* vertices, const TVec3& thickness);

// An arc (kind 4) or full circle (kind 5) through the three points: mode 0 one 3D arc, 1 a polygon,
// 2 3D lines; then on every picture that knows the three points and whose slot has a station, the
// arc as that picture sees it (a 3D arc whose frame the picture's map carries on). Collinear
// points show message 2206 and make nothing; false then.
bool AddArcThroughPoints(int kind, int mode, const TVec3 (&points)[3], const TSlotVertexLists& lists);
bool IsValidArcRecord(const TEntityRecord& arc, int kind);

// The picture's view of three world points: the affine map that carries them onto the slot list's
// first three vertices, seen from the slot's station. false without a station, with the station in
// the points' plane, or with either triple in one line.
bool ProjectThroughStation(const TVec3 (&planePoints)[3], const TSlotVertexList& slotList, const TVec3& station,
                           TMat4& projection);
// The same for slot n's station (false when the slot has none).
bool SeenFromStation(const TVec3 (&planePoints)[3], const TSlotVertexList& slotList, int n, TMat4& projection);
// The frame of a text in the plane of three points: origin at the first, x towards the second, the
// normal by the right-hand rule. false for points in one line.
bool PlaceTextOnPlane(const TVec3 (&planePoints)[3], TMat4& frame);

}  // namespace kv
