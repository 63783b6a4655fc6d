#pragma once
// The parameters of the 2D generation, kept in the drawing as settings blobs 15 (62 bytes) and 16
// (40 bytes), version 1, read and written together. The record is held as the blobs' own bytes, so
// that what a drawing stores comes back byte for byte (the spare bytes and the spare strings
// included); the fields are read and set through the accessors by their offsets.
//
// Blob 15: 0 ContourSymbols, 1 HatchAreas, 2 HatchAlongWall, 3 TableProfile, 4 WallLayers,
// 5 IntoDrawing, 6 CutTest (bytes 0 or 255), 7 spare; 8 CutHeight (f32); 12 Colour, 14 LineType,
// 16 Width (i16); 18 LineTypeFactor, 22 Overshoot (f32); 26 WindowFolder, 36 DoorFolder, 46 a
// spare folder (string[9] each: a length byte, up to 8 characters, padded to 10 bytes);
// 56 HatchScale (f32); 60 FillWalls (0 or 255); 61 spare.
// Blob 16: four string[9]: the door plan-symbol, window plan-symbol and wall layer-symbol folders
// and a spare one.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/drawing/id_blobs.h"
#include "database/store/byte_image.h"

namespace kv {

inline constexpr int kGenerationSettingsBlob = 15;
inline constexpr int kGenerationFoldersBlob = 16;
inline constexpr int kGenerationSettingsSize = 62;
inline constexpr int kGenerationFoldersSize = 40;
inline constexpr int kGenerationFolderMax = 8;

namespace generation_at {
inline constexpr int kContourSymbols = 0;
inline constexpr int kHatchAreas = 1;
inline constexpr int kHatchAlongWall = 2;
inline constexpr int kTableProfile = 3;
inline constexpr int kWallLayers = 4;
inline constexpr int kIntoDrawing = 5;
inline constexpr int kCutTest = 6;
inline constexpr int kCutHeight = 8;
inline constexpr int kColour = 12;
inline constexpr int kLineType = 14;
inline constexpr int kWidth = 16;
inline constexpr int kLineTypeFactor = 18;
inline constexpr int kOvershoot = 22;
inline constexpr int kWindowFolder = 26;
inline constexpr int kDoorFolder = 36;
inline constexpr int kSpareFolder = 46;
inline constexpr int kHatchScale = 56;
inline constexpr int kFillWalls = 60;
}  // namespace generation_at

struct TGenerate2DSettings {
  TByteImage<kGenerationSettingsSize> image;
  TByteImage<kGenerationFoldersSize> folders;

  bool Flag(int at) const { return image.Byte(at) != 0; }
  void SetFlag(int at, bool on) { image.SetByte(at, on ? 255 : 0); }
  bool Toggle(int at) {
    SetFlag(at, !Flag(at));
    return Flag(at);
  }

  float CutHeight() const { return image.Real(generation_at::kCutHeight); }
  void SetCutHeight(float v) { image.SetReal(generation_at::kCutHeight, v); }
  std::int16_t Colour() const { return image.Short(generation_at::kColour); }
  std::int16_t LineType() const { return image.Short(generation_at::kLineType); }
  std::int16_t Width() const { return image.Short(generation_at::kWidth); }
  float LineTypeFactor() const { return image.Real(generation_at::kLineTypeFactor); }
  float Overshoot() const { return image.Real(generation_at::kOvershoot); }
  void SetStyle(std::int16_t colour, std::int16_t lineType, std::int16_t width, float factor, float overshoot);
  float HatchScale() const { return image.Real(generation_at::kHatchScale); }
  void SetHatchScale(float v) { image.SetReal(generation_at::kHatchScale, v); }

  // The string[9] at the offset of blob 15, or folder 1..4 of blob 16.
  std::string Text(int at) const;
  void SetText(int at, std::string_view text);
  std::string Folder(int n) const;
  void SetFolder(int n, std::string_view text);
};

// The defaults of a drawing that has never run the generation: the current entity style's
// line-type factor and overshoot, one metre of cut height.
TGenerate2DSettings DefaultGenerate2DSettings();
// Both blobs with version 1, else the defaults.
TGenerate2DSettings LoadGenerate2DSettings();
// Both blobs; false when the drawing refused one.
bool StoreGenerate2DSettings(const TGenerate2DSettings& settings);

}  // namespace kv
