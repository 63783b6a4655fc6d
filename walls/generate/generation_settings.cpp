/*
 * Carries the parameters of the 2D generation between the drawing's two settings blobs and a
 * record made of the same bytes. A load yields either both stored blobs or a full set of defaults,
 * not a mixture, and a store hands both over in one call. The setters change only the record in
 * memory, so an edit reaches the drawing when StoreGenerate2DSettings is called.
 */
#include "walls/generate/generation_settings.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "database/drawing/drawing_state.h"
#include "walls/outline/outline_state.h"

namespace kv {

namespace {
namespace generation_settings {

constexpr int kTextCapacity = kGenerationFolderMax;
constexpr int kTextStride = 10;

// Clamping keeps every n inside the 40 bytes: folder 3 starts at 20, while 0 falls back to folder
// 1 and 9 to folder 4.
int FolderAt(int n) { return (std::clamp(n, 1, 4) - 1) * kTextStride; }

std::string ToString(const TShortString& s) { return std::string(s.View()); }

}  // namespace generation_settings
}  // namespace

using namespace generation_settings;

void TGenerate2DSettings::SetStyle(std::int16_t colour, std::int16_t lineType, std::int16_t width, float factor,
                                   float overshoot) {
  image.SetShort(generation_at::kColour, colour);
  image.SetShort(generation_at::kLineType, lineType);
  image.SetShort(generation_at::kWidth, width);
  image.SetReal(generation_at::kLineTypeFactor, factor);
  image.SetReal(generation_at::kOvershoot, overshoot);
}

std::string TGenerate2DSettings::Text(int at) const { return ToString(image.String(at, kTextCapacity)); }
void TGenerate2DSettings::SetText(int at, std::string_view text) {
  // Anything past eight characters is dropped here, so "WINDOWS01" is kept as "WINDOWS0".
  image.SetString(at, kTextCapacity, text.substr(0, kTextCapacity));
}
std::string TGenerate2DSettings::Folder(int n) const { return ToString(folders.String(FolderAt(n), kTextCapacity)); }
void TGenerate2DSettings::SetFolder(int n, std::string_view text) {
  folders.SetString(FolderAt(n), kTextCapacity, text.substr(0, kTextCapacity));
}

TGenerate2DSettings DefaultGenerate2DSettings() {
  TGenerate2DSettings s;
  s.SetFlag(generation_at::kContourSymbols, true);
  s.SetFlag(generation_at::kIntoDrawing, true);
  s.SetFlag(generation_at::kCutTest, true);
  s.SetCutHeight(kDefaultCutHeight);
  const TEntityStyle& style = CurrentEntityStyle();
  // Colour, line type and width are fixed, but the other two follow the style current at the time
  // of the call.
  s.SetStyle(1, 3, 1, style.factor, style.ovrshut);
  s.SetHatchScale(1.0f);
  return s;
}

TGenerate2DSettings LoadGenerate2DSettings() {
  TIdBlob<kGenerationSettingsSize> blob15{};
  TIdBlob<kGenerationFoldersSize> blob16{};
  if (!ReadIdBlobs15and16(blob15, blob16)) return DefaultGenerate2DSettings();
  TGenerate2DSettings s;
  // The bytes are taken over unchecked: a flag byte of 1 still reads as set and stays 1 until
  // SetFlag rewrites it.
  std::copy(blob15.begin(), blob15.end(), s.image.bytes);
  std::copy(blob16.begin(), blob16.end(), s.folders.bytes);
  return s;
}

bool StoreGenerate2DSettings(const TGenerate2DSettings& settings) {
  TIdBlob<kGenerationSettingsSize> blob15{};
  TIdBlob<kGenerationFoldersSize> blob16{};
  std::copy(std::begin(settings.image.bytes), std::end(settings.image.bytes), blob15.begin());
  std::copy(std::begin(settings.folders.bytes), std::end(settings.folders.bytes), blob16.begin());
  return WriteIdBlobs15and16(blob15, blob16);
}

}  // namespace kv
