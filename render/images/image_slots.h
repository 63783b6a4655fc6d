#pragma once
// The four raster image slots of the drawing: pictures (scanned plans, photographs) lying on the
// drawing plane, each with its file, the rectangle it covers in drawing coordinates and how it is
// coloured on the screen. The slots live in memory; what survives is the drawing's IMG attribute
// family ("IMG%d" file name, "IMG%d-LL" and "IMG%d-UR" corners, "IMG%d-FL" flags: bit 0 picture
// palette, bit 1 transparent, bit 2 inverted), from which the slots are rebuilt when a drawing is
// opened. Slots are numbered 1 to 4; every operation ignores another number.
//
// Beside its picture a slot keeps an 8-bit copy in the program palette's indices, made when the
// picture is loaded and again when the palette changes, so that a repaint only stretches indices.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/vectors.h"
#include "platform/pictures/picture_files.h"

namespace kv {

inline constexpr int kImageSlots = 4;
inline constexpr int kSlotReferencePoints = 10;
// Characters of a file name the drawing keeps.
inline constexpr int kStoredImageNameMax = 80;
inline constexpr int kSlotMarkerSide = 9;

struct TSlotReferencePoint {
  std::int32_t pixelX = 0, pixelY = 0;
  TVec3 image{};  // where the point lies on the picture, drawing coordinates
  TVec3 world{};  // where it lies in the building
};

struct TImageSlot {
  bool used = false;
  // The slot shows a POF file read from disk at every drawing (old drawings not converted).
  bool streamed = false;
  std::string fileName;
  bool usePalette = false;
  // Lower-left corner on the device at the last drawing.
  std::int32_t screenX = 1, screenY = 1;
  std::int16_t pofZoom = 1;
  TVec3 lowerLeft{}, upperRight{};
  // The photograph's station point and its reference points (measuring in the picture).
  bool stationSet = false;
  TVec3 station{};
  std::int16_t referenceCount = 0;
  std::array<TSlotReferencePoint, kSlotReferencePoints> references{};
  bool pointsComplete = false;
  // The rectification: the object plane a x + b y + c z = d, its dependent axis (1 x, 2 y, 3 z),
  // the projective picture-to-plane mapping H0..H7 and one further value.
  std::array<float, 4> objectPlane{};
  std::int16_t dependentAxis = 0;
  std::array<float, 8> planeMapping{};
  float rectificationExtra = 0;
  // The small marker box the photo commands show over the picture, and the pixels under it.
  TVec3 markerCorner{};
  bool markerShown = false, markerSaved = false;
  std::array<std::uint8_t, kSlotMarkerSide * kSlotMarkerSide> markerPixels{};
  bool monochrome = false, transparent = false, inverted = false;
  bool imagePlaneSet = false;
  TPlane imagePlane{};
  // The loaded picture; none for a streamed slot or one whose picture could not be loaded.
  std::shared_ptr<const platform::TPicture> picture;
  // The picture in program-palette indices (rows from the top), with the palette it was made for.
  std::vector<std::uint8_t> indices;
  std::uint64_t indexPalette = 0;
  bool indexInverted = false;
};

struct TImageSlotTable {
  std::array<TImageSlot, kImageSlots> slots{};
  // Bit n selects slot n for the photo commands.
  std::uint16_t selectedMask = 0;
  // The raster-image scale the placing commands set (drawing units a picture pixel covers).
  float imageScale = 1;
  TImageSlot* Slot(int n) { return n >= 1 && n <= kImageSlots ? &slots[std::size_t(n - 1)] : nullptr; }
  const TImageSlot* Slot(int n) const {
    return n >= 1 && n <= kImageSlots ? &slots[std::size_t(n - 1)] : nullptr;
  }
};

// The program's table (made at start, zero-filled).
TImageSlotTable& ImageSlots();
bool AllocImageSlots();
// Frees every picture, then the table's contents.
void FreeImageSlots();
// Every slot unused with an empty name, screen position (1, 1), POF zoom 1, no station, no
// reference points, marker hidden, the colour flags cleared; the picture reference dropped.
void ClearImageSlots(TImageSlotTable& slots);

// The image display switch of the view state: 1 while the slots are drawn.
bool ImageDisplayOn();
void SetImageDisplay(bool on);
// The raster-image scale of the placing commands.
void SetImageScale(TImageSlotTable& slots, float scale);

// The first slot that is unused or has an empty name; -1 when all four are taken.
int FirstFreeImageSlot(const TImageSlotTable& slots);
inline int FindFreeImageSlot(const TImageSlotTable& slots) { return FirstFreeImageSlot(slots); }
// Marks the slot used with the file and its three colour flags.
void SetImageSlotFile(TImageSlotTable& slots, int n, std::string_view name, bool usePalette, bool transparent,
                      bool inverted);
// The same, and the picture loaded (LoadImageFile) when the name is no POF file; false with the
// message in error when the picture cannot be loaded (the slot then stays unused) or the name is too
// long to be kept with the drawing (StorableImageName).
bool DefineImageSlot(TImageSlotTable& slots, int n, std::string_view name, bool usePalette, bool transparent,
                     bool inverted, std::string& error);
// Both corners with z 0; the reference points' image points move with the lower-left corner; the
// attributes are written.
void SetImageSlotCorners(TImageSlotTable& slots, int n, const TVec3& lowerLeft, const TVec3& upperRight);
// Single coordinates (the scaling menu): code 1 x and y of the lower-left corner, 2 all of the
// upper-right, 3 all of the lower-left, 4 x and y of the upper-right, 5..8 lower-left x, y,
// upper-right x, y.
void SetImageSlotCornerPart(TImageSlotTable& slots, int n, const TVec3& point, int code);
// The slot's device rectangle for the current view (screen position, width and height).
void UpdateImageSlotScreenRect(TImageSlotTable& slots, int n);
// Writes the slot's attributes, keeping it with the drawing.
bool StoreImageSlot(TImageSlotTable& slots, int n);

// The first used slot whose rectangle (either corner order, bounds included) holds p's x and y.
bool ImageSlotAt(const TImageSlotTable& slots, const TVec3& p, int& n);
int CountSelectedImageSlots(const TImageSlotTable& slots);
// While images are shown: widens min and max by each used slot with a name (first set: the first
// such slot sets them and first is cleared).
void ImageSlotsExtents(const TImageSlotTable& slots, bool& first, TVec3& min, TVec3& max);
// The slot's device rectangle at the last drawing relative to the drawing area's origin; false for
// a slot outside 1..4.
bool ImageSlotWindowRect(int n, std::int32_t& x, std::int32_t& y, bool& used, std::int32_t& height,
                         std::int32_t& width);

// The name as the drawing keeps it: as it stands when it has at most 80 characters, else relative to
// the drawing's folder when that fits; false (and a message in error) when neither fits.
bool StorableImageName(std::string_view name, std::string_view drawingFile, std::string& stored, std::string& error);

// The IMG family of slot n (an unused slot has its attributes deleted); false when the drawing has
// no room for them.
bool WriteImageAttributes(const TImageSlotTable& slots, int n);
void DeleteImageAttributes(int n);
// Rebuilds the slots from the open drawing's attributes, converting old POF slots when the user
// agrees (see the drawing's legacy attributes); pictures that cannot be loaded are reported in an
// error box and leave their slot unused.
void ReadImageAttributes(TImageSlotTable& slots);
// The old drawings' POF slots become bitmap files and the IMG family; the bitmap is written beside
// the POF file, under a free name when that of the POF with ".BMP" is taken.
void ConvertPofToBmp(TImageSlotTable& slots);

// The 8-bit copy of a loaded slot for the program palette as it is now (made again when the
// palette or the inverted flag changed since it was made); empty without a picture.
const std::vector<std::uint8_t>& SlotIndices(TImageSlot& slot);
// The program palette's index nearest to each of the 32,768 colours of 5 bits a channel.
const std::vector<std::uint8_t>& ProgramColourTable();

// The repaint's part: every slot while images are shown (outlines in views other than the plan).
void DrawImageSlots(TImageSlotTable& slots);
void DrawImageSlot(TImageSlotTable& slots, int n);

// The render folder's services for the lower folders: extents, the slots' event areas, the POF
// previews, the slots' reading at opening and their freeing at the end.
void InstallImageSlotServices();

}  // namespace kv
