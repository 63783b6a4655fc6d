#pragma once
// Measuring from photographs: a photograph in an image slot is tied to the building by its camera's
// station point and up to ten reference points, each known on the picture (image point) and in the
// building (world point). From four or more of them the rectification maps any point picked on
// the picture onto the photographed plane: the object plane is the least-squares plane of the world
// points, and a projective mapping (eight coefficients, the ninth being 1) carries picture points to
// the plane's two coordinates other than its dependent axis. The photo set-up file keeps the slots
// of a photo project as text.
//
// Every coordinate handed to the solvers and read from a mapping is divided by the rectification
// scale, so that the fits work on numbers near 1 whatever the drawing's units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/vectors.h"
#include "render/images/image_slots.h"

namespace kv {

// Results of the rectifications.
inline constexpr std::int16_t kRectificationDone = 0;
inline constexpr std::int16_t kRectificationNoStation = 1;
inline constexpr std::int16_t kRectificationFewPoints = 2;
// The points lie in one line (or the viewing rays run parallel): no plane or mapping follows.
inline constexpr std::int16_t kRectificationDegenerate = 3;
// The info text of a result 3, for the photo commands that report it.
inline constexpr std::int16_t kRectificationDegenerateMessage = 2019;

// The tag of a photo set-up file's unit line (as that of a point list file).
inline constexpr char kPhotoSetupUnitMark = 21;

// What the photo commands read from the drawing's settings: the rounding of picture measurements
// (0 none, 1 whole millimetres, 2 whole centimetres) and whether files carry a unit line.
struct TPhotoFileOptions {
  std::int16_t rounding = 0;
  bool unitsInFiles = false;
  std::int16_t unitSystem = 0;
};
TPhotoFileOptions CurrentPhotoFileOptions();

float RectificationScale();
void SetRectificationScale(float scale);

void SetSlotStation(TImageSlotTable& slots, int n, const TVec3& point);
// false for a slot outside 1..4 or one that already has ten points.
bool AddSlotReferencePoint(TImageSlotTable& slots, int n, std::int32_t pixelX, std::int32_t pixelY,
                           const TVec3& imagePoint, const TVec3& worldPoint);
// Station, points and their completeness forgotten.
void ClearSlotReferencePoints(TImageSlotTable& slots, int n);
// Some slot other than n has a reference point at exactly this world point.
bool WorldPointInOtherSlots(const TImageSlotTable& slots, const TVec3& point, int n);

// Twice the largest coordinate of the stations and world points of the slots that have both
// (at least 0.5 before doubling).
void ComputeRectificationScale(const TImageSlotTable& slots);
// The slot's object plane and mapping from its reference points: 0 done, 1 no station, 2 fewer
// than four points, 3 the world points or the picture points lie in one line. Anything but 0
// leaves the slot as it was.
std::int16_t ComputeSlotRectification(TImageSlotTable& slots, int n);
// The point seen from several rectified photographs: each slot's station and its picked picture
// point, carried onto that slot's object plane, give a viewing ray; the answer is the point nearest
// to all rays in the least-squares sense. 1 when a slot has no station, 2 when one is not
// rectified, 3 for fewer than two rays or rays that run parallel.
std::int16_t ComputeJointRectification(const TImageSlotTable& slots, const std::vector<int>& slotNumbers,
                                       const std::vector<TVec3>& picks, TVec3& world);
// The image plane of slot n: the least-squares plane of the points (at least three, not in one
// line); 0 done, 3 when no plane follows (the slot then keeps its plane).
std::int16_t SolveImagePlane(TImageSlotTable& slots, int n, int count, const TVec3* points);

// The world point of a point on slot n's picture: through the mapping onto the object plane, then
// along the ray towards the station onto the image plane where the slot has one, rounded by the
// options. false (and the zero point) when the slot is not rectified or the point lies on the
// picture's horizon, where the mapping has no finite answer.
bool MapImagePointToWorld(const TImageSlotTable& slots, int n, const TVec3& picturePoint, TVec3& world,
                          std::int16_t rounding);
bool MapImagePointToWorld(const TImageSlotTable& slots, int n, const TVec3& picturePoint, TVec3& world);
// Whole millimetres (1) or centimetres (2) of a drawing-unit length; another switch leaves it.
float RoundPictureMeasure(float value, std::int16_t rounding);

// The set-up file's text of the used slots (lines ended by CR LF), lengths in the unit of the
// options' unit system when they carry units; settingsName names the image settings file.
std::string PhotoSetupText(const TImageSlotTable& slots, const TPhotoFileOptions& options,
                           std::string_view settingsName);
// Written to a new file renamed over the old one: false, and the old file kept, when it cannot be
// written.
bool WritePhotoSetupFile(const TImageSlotTable& slots, std::string_view fileName);

// What reading a set-up file did besides filling the slots.
struct TPhotoSetupRead {
  bool opened = false;
  std::string missing;       // the pictures that were not found, separated by ", "
  std::string settingsFile;  // the "+" line's file, empty without one
  int slotsRead = 0;
  bool changed = false;      // a slot was finished or dropped
};
// The slots described by the text (at most four; lines beyond a slot's ten points, and a fifth
// slot with its lines, are ignored); a slot is finished (used, its attributes written, its picture
// loaded) only with an existing picture, a "G" line and a "W" line. The slots after the last one
// read become unused and lose their attributes.
TPhotoSetupRead ReadPhotoSetupText(TImageSlotTable& slots, std::string_view text);
// The file read as above; missing pictures are listed before message 3143, the image settings are
// those the file names (the defaults without one, or when it cannot be read), and the drawing is
// repainted when a slot changed. false when the file cannot be read (nothing changes then).
bool ReadPhotoSetupFile(TImageSlotTable& slots, std::string_view fileName);

}  // namespace kv
