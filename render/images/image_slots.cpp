/*
 * Ties the picture slots held in memory to the drawing's attributes and to the screen. Opening a
 * drawing runs ReadImageAttributes, which fills the slot table from attributes and files; edits
 * change the table, and WriteImageAttributes carries it back. Drawing turns a slot's corners into
 * device pixels and hands them on with the slot's file name and colour flags. SlotIndices keeps a
 * cached palette copy of a loaded picture, and a hash of the program palette tells when it is
 * stale. Most functions take the table as an argument, while the installed ports work on the one
 * that ImageSlots returns.
 */
#include "render/images/image_slots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/ports/render.h"
#include "database/records/attributes.h"
#include "display/pipeline/device_mapping.h"
#include "engine/ports/render.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "render/images/image_output.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {

// These four numbers go to LoadResourceText; the legacy name number below goes to MessageText,
// which is a separate lookup.
constexpr int kSlotCaptionText = 1000;
constexpr int kAskConvertPof = 64880;
constexpr int kPofMissing = 64881;
constexpr int kAskConvertPofWarning = 64882;
// The old drawings' slot attributes are named by the texts of these messages (3 a slot).
constexpr int kLegacyNameMessage = 3066;

// The program's one table. ImageSlotWindowRect and the two ports reach it through ImageSlots, so a
// table passed elsewhere as an argument does not affect them.
TImageSlotTable imageSlotTable;

// The buffer holds 15 characters and a terminator; the longest name made here, such as "IMG4-LL",
// needs 7. A longer format would be cut without notice.
std::string SlotAttributeName(const char* format, int n) {
  char name[16];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Part 0 is the file name, 1 the lower-left corner, 2 the colour flags. Slot 2's corner is
// therefore message 3066 + 3 * 1 + 1 = 3070.
std::string LegacyAttributeName(int n, int part) { return MessageText(Msg(kLegacyNameMessage + 3 * (n - 1) + part)); }

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which
// accented letters give where char is signed.
std::string UpperText(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// Letter case does not matter, so "plan.Pof" counts as a POF name.
bool IsPofName(std::string_view name) { return UpperText(name).find(".POF") != std::string::npos; }

TVec3 Flat(const TVec3& p) { return MakeVec(p.x, p.y, 0); }

std::uint64_t PaletteStamp() {
  // FNV-1a over the program palette's colours: a changed palette makes the indices again.
  std::uint64_t h = 1469598103934665603ULL;
  // The order of the entries enters the hash as well as their colours, so swapping two different
  // entries also changes the stamp. The multiplication wraps at 64 bits, as the hash expects.
  for (const TRgb& c : ColourPalette().entries)
    for (std::uint8_t v : {c.red, c.green, c.blue}) h = (h ^ v) * 1099511628211ULL;
  return h;
}

// Searches the attribute list that hangs on the drawing itself. On success the record is the one
// to change and hand back to WriteDrawingAttribute.
bool FindDrawingAttribute(std::string_view name, TAttributeRecord& record) {
  return FindAttribute(DrawingSettings().AttributeHead(), name, record);
}

// With exists true the record must come from FindDrawingAttribute, as it is rewritten in place.
// Otherwise it joins the drawing's list, and both ends of the list are stored back because adding
// can move them.
bool WriteDrawingAttribute(TAttributeRecord& record, bool exists) {
  if (exists) return WriteAttribute(record);
  TDrawingSettings& settings = DrawingSettings();
  TEntityAddress head = settings.AttributeHead();
  TEntityAddress tail = settings.AttributeTail();
  const bool added = AddAttribute(record, head, tail);
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
  return added;
}

// A name that is not in the list is simply passed over, so callers delete without looking first.
// The list ends are stored back here too, since the record removed may have been the first or the
// last.
void DeleteDrawingAttribute(std::string_view name) {
  TAttributeRecord record;
  if (!FindDrawingAttribute(name, record)) return;
  TDrawingSettings& settings = DrawingSettings();
  TEntityAddress head = settings.AttributeHead();
  TEntityAddress tail = settings.AttributeTail();
  DeleteAttribute(record, head, tail);
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
}

// Sets all three switches, so flags of 0 clears them. Flags of 5 gives palette and inverted
// without transparent; WriteImageAttributes packs the same bits.
void SetColourFlags(TImageSlot& slot, std::int16_t flags) {
  slot.usePalette = (flags & 1) != 0;
  slot.transparent = (flags & 2) != 0;
  slot.inverted = (flags & 4) != 0;
}

// An attribute of another type counts as missing. On false the point is left alone, so a caller's
// earlier value serves as the default; the integer and string readers below keep the same rule.
bool ReadPointAttribute(std::string_view name, TVec3& point) {
  TAttributeRecord record;
  if (!FindDrawingAttribute(name, record) || record.typ != kAttrPoint) return false;
  point = record.Pnt;
  return true;
}

bool ReadIntegerAttribute(std::string_view name, std::int16_t& value) {
  TAttributeRecord record;
  if (!FindDrawingAttribute(name, record) || record.typ != kAttrInteger) return false;
  value = record.Int;
  return true;
}

bool ReadStringAttribute(std::string_view name, std::string& value) {
  TAttributeRecord record;
  if (!FindDrawingAttribute(name, record) || record.typ != kAttrString) return false;
  value = record.str.Str();
  return true;
}

// The text arrives as UTF-8 and is converted for the ANSI message box; the caption from the
// resources is passed as it comes.
void ShowLoadError(const std::string& text) {
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(text), LoadResourceText(kSlotCaptionText),
                                  platform::kMbOk | platform::kMbIconError);
}

// The picture of the slot's file, loaded into the slot; false with the loader's message.
bool LoadSlotPicture(TImageSlot& slot, std::string& error) {
  // Loading goes into a fresh object, so a failure leaves the slot's present picture and indices
  // untouched.
  auto picture = std::make_shared<platform::TPicture>();
  if (!LoadImageFile(slot.fileName, *picture, error)) return false;
  slot.monochrome = picture->monochrome;
  // Emptying the indices makes SlotIndices build them again; its palette and inversion checks
  // alone would not notice a new picture.
  slot.indices.clear();
  // A picture without width counts as loaded, but the slot then holds none. The monochrome flag
  // has to be read before this line, because the pointer is moved away here.
  slot.picture = picture->image.width > 0 ? std::move(picture) : nullptr;
  return true;
}

// A file found as given, or in the home directory.
bool FindSlotFile(const std::string& name, std::string& found) {
  if (platform::FileExists(name)) {
    found = name;
    return true;
  }
  // The name is appended directly, so the home directory has to end with its separator.
  const std::string home = HomeDirectory() + name;
  if (platform::FileExists(home)) {
    found = home;
    return true;
  }
  return false;
}

// A name for the bitmap of a converted POF file that takes no other file's place.
std::string FreeBitmapName(const std::string& pofName) {
  // Takes off the four characters of the extension, so the name must end in one of that length.
  // PLAN.POF gives PLAN.BMP, then PLAN_1.BMP, PLAN_2.BMP and so on while those exist.
  const std::string stem = pofName.substr(0, pofName.size() - 4);
  std::string name = stem + ".BMP";
  for (int i = 1; platform::FileExists(name) && i < 10000; ++i) name = stem + "_" + std::to_string(i) + ".BMP";
  return name;
}

// Moves one slot from the legacy attributes to the IMG family once its bitmap exists. Each legacy
// value is read before its attribute is deleted. The legacy set has no upper-right corner, so the
// slot keeps the one it had.
void ConvertLegacySlot(TImageSlotTable& slots, int n, const std::string& bitmapName) {
  TImageSlot& slot = *slots.Slot(n);
  slot.fileName = bitmapName;
  slot.streamed = false;
  DeleteDrawingAttribute(LegacyAttributeName(n, 0));
  TVec3 corner{};
  if (ReadPointAttribute(LegacyAttributeName(n, 1), corner)) {
    slot.lowerLeft = corner;
    DeleteDrawingAttribute(LegacyAttributeName(n, 1));
  }
  // Clears the switches first, so that a drawing without the legacy flags attribute does not
  // inherit old ones.
  SetColourFlags(slot, 0);
  std::int16_t flags = 0;
  if (ReadIntegerAttribute(LegacyAttributeName(n, 2), flags)) {
    SetColourFlags(slot, flags);
    DeleteDrawingAttribute(LegacyAttributeName(n, 2));
  }
  // Has to come before WriteImageAttributes, which deletes the attributes of a slot that is not
  // used. The slot counts as used even if the load below fails, so its name and corners are still
  // written.
  slot.used = true;
  std::string error;
  LoadSlotPicture(slot, error);
  WriteImageAttributes(slots, n);
}

// ---- the services of the lower folders ----------------------------------------------------------

class TSlotExtents final : public TRasterImagePort {
 public:
  void ExtendExtentsByImages(bool& first, TVec3& min, TVec3& max) override {
    ImageSlotsExtents(ImageSlots(), first, min, max);
  }
  // Installing this port replaces the extents service; the pick switch is still answered by the
  // default port.
  bool PixelImagePickSwitch() override { return DefaultPort<TRasterImagePort>().PixelImagePickSwitch(); }
};

class TSlotAreas final : public TImageSlotAreaPort {
 public:
  // The rectangle is filled in just when the slot is used and images are shown.
  // ImageSlotWindowRect hands back height before width, while TIntRect takes width first.
  bool ImageSlotArea(int slot, TIntRect& rect) override {
    std::int32_t x = 0, y = 0, height = 0, width = 0;
    bool used = false;
    if (!ImageSlotWindowRect(slot, x, y, used, height, width) || !used || !ImageDisplayOn()) return false;
    rect = TIntRect{x, y, width, height};
    return true;
  }
};

}  // namespace

TImageSlotTable& ImageSlots() { return imageSlotTable; }

// Assigning a fresh table also drops this table's hold on pictures loaded earlier. The result is
// true in every case.
bool AllocImageSlots() {
  imageSlotTable = TImageSlotTable{};
  return true;
}

void FreeImageSlots() {
  for (TImageSlot& slot : imageSlotTable.slots) {
    slot.picture.reset();
    slot.indices = {};
  }
  imageSlotTable = TImageSlotTable{};
}

// Unlike FreeImageSlots, this leaves the corners, the station point, the selection mask and the
// image scale as they were.
void ClearImageSlots(TImageSlotTable& slots) {
  for (TImageSlot& slot : slots.slots) {
    slot.used = false;
    slot.streamed = false;
    slot.fileName.clear();
    slot.screenX = slot.screenY = 1;
    slot.pofZoom = 1;
    slot.stationSet = false;
    slot.referenceCount = 0;
    slot.markerShown = slot.markerSaved = false;
    slot.monochrome = slot.transparent = slot.inverted = false;
    slot.imagePlaneSet = false;
    slot.usePalette = false;
    slot.picture.reset();
    slot.indices.clear();
  }
}

bool ImageDisplayOn() { return ViewState().ImageDisplay(); }
void SetImageDisplay(bool on) { ViewState().SetImageDisplay(on); }
void SetImageScale(TImageSlotTable& slots, float scale) { slots.imageScale = scale; }

// A slot can be unused and still carry a name, for instance after ReadImageAttributes did not find
// its file; it counts as free.
int FirstFreeImageSlot(const TImageSlotTable& slots) {
  for (int n = 1; n <= kImageSlots; ++n) {
    const TImageSlot& slot = *slots.Slot(n);
    if (!slot.used || slot.fileName.empty()) return n;
  }
  return -1;
}

// Changes the table alone: no file is opened, no attribute is written, and the slot's picture and
// corners stay as they were. DefineImageSlot looks after the picture.
void SetImageSlotFile(TImageSlotTable& slots, int n, std::string_view name, bool usePalette, bool transparent,
                      bool inverted) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  slot->used = true;
  slot->fileName = std::string(name);
  slot->usePalette = usePalette;
  slot->transparent = transparent;
  slot->inverted = inverted;
}

// Does not write the attributes; the slot reaches the drawing through SetImageSlotCorners or
// StoreImageSlot afterwards.
bool DefineImageSlot(TImageSlotTable& slots, int n, std::string_view name, bool usePalette, bool transparent,
                     bool inverted, std::string& error) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return false;
  std::string stored;
  // Asked before anything changes, so a name that is refused leaves the slot as it was. The short
  // form serves as a test here; the slot keeps the name as given, and WriteImageAttributes works
  // the short form out again.
  if (!StorableImageName(name, Sys().drawingName.View(), stored, error)) return false;
  SetImageSlotFile(slots, n, name, usePalette, transparent, inverted);
  slot->streamed = IsPofName(name);
  if (slot->streamed) {
    slot->picture.reset();
    std::int32_t w = 0, h = 0;
    bool mono = false;
    // A result of 0 means the header could be read. Otherwise the POF slot is still defined and
    // keeps its former monochrome flag.
    if (GetImageFileInfo(name, w, h, mono) == 0) slot->monochrome = mono;
    return true;
  }
  if (!LoadSlotPicture(*slot, error)) {
    slot->used = false;
    slot->fileName.clear();
    return false;
  }
  return true;
}

void SetImageSlotCorners(TImageSlotTable& slots, int n, const TVec3& lowerLeft, const TVec3& upperRight) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  // The shift must be taken before the corner is overwritten. Moving the corner from (10, 20) to
  // (15, 20) gives (5, 0), which the loop below adds to each reference point's place on the
  // picture; z and the world points stay.
  const TVec3 d = MakeVec(lowerLeft.x - slot->lowerLeft.x, lowerLeft.y - slot->lowerLeft.y, 0);
  slot->lowerLeft = Flat(lowerLeft);
  slot->upperRight = Flat(upperRight);
  WriteImageAttributes(slots, n);
  for (int i = 0; i < slot->referenceCount && i < kSlotReferencePoints; ++i) {
    TVec3& p = slot->references[std::size_t(i)].image;
    p = MakeVec(p.x + d.x, p.y + d.y, p.z);
  }
}

void SetImageSlotCornerPart(TImageSlotTable& slots, int n, const TVec3& point, int code) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  // The top bit of a byte-sized code is masked off, so 0x85 acts as 5. Codes 1 and 4 keep the
  // corner's z, while 2 and 3 take the point's z too. Nothing is written to the drawing here.
  switch (code & 0x7F) {
    case 1: slot->lowerLeft.x = point.x; slot->lowerLeft.y = point.y; break;
    case 2: slot->upperRight = point; break;
    case 3: slot->lowerLeft = point; break;
    case 4: slot->upperRight.x = point.x; slot->upperRight.y = point.y; break;
    case 5: slot->lowerLeft.x = point.x; break;
    case 6: slot->lowerLeft.y = point.y; break;
    case 7: slot->upperRight.x = point.x; break;
    case 8: slot->upperRight.y = point.y; break;
    default: break;
  }
}

void UpdateImageSlotScreenRect(TImageSlotTable& slots, int n) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->used) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WorldToDevice(slot->lowerLeft.x, slot->lowerLeft.y, x1, y1);
  WorldToDevice(slot->upperRight.x, slot->upperRight.y, x2, y2);
  const double aspect = PixelAspect();
  y1 *= aspect;
  y2 *= aspect;
  // Taking the smaller coordinate makes the result independent of which corner is which. Device x
  // of 100.4 and 300.6 gives position 100 and width 200.
  slot->screenX = static_cast<std::int32_t>(std::lround(std::min(x1, x2)));
  slot->screenY = static_cast<std::int32_t>(std::lround(std::min(y1, y2)));
  // The size goes into the shared print state, not into the slot, so it belongs to whichever slot
  // was updated last and must be used before the next update.
  ImagePrintState().screenWidth = static_cast<std::int32_t>(std::lround(std::fabs(x2 - x1)));
  ImagePrintState().screenHeight = static_cast<std::int32_t>(std::lround(std::fabs(y2 - y1)));
}

bool StoreImageSlot(TImageSlotTable& slots, int n) { return WriteImageAttributes(slots, n); }

bool ImageSlotAt(const TImageSlotTable& slots, const TVec3& p, int& n) {
  // Where pictures overlap, the lowest slot number wins. On false n is not changed.
  for (int i = 1; i <= kImageSlots; ++i) {
    const TImageSlot& s = *slots.Slot(i);
    if (!s.used) continue;
    const float x1 = std::min(s.lowerLeft.x, s.upperRight.x), x2 = std::max(s.lowerLeft.x, s.upperRight.x);
    const float y1 = std::min(s.lowerLeft.y, s.upperRight.y), y2 = std::max(s.lowerLeft.y, s.upperRight.y);
    if (p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2) {
      n = i;
      return true;
    }
  }
  return false;
}

// A mask of 6 has bits 1 and 2 set and so selects slots 1 and 2. Bits left on for unused slots are
// not counted, and bit 0 belongs to no slot.
int CountSelectedImageSlots(const TImageSlotTable& slots) {
  int count = 0;
  for (int n = 1; n <= kImageSlots; ++n)
    if (slots.Slot(n)->used && (slots.selectedMask & (1u << n)) != 0) ++count;
  return count;
}

// With images switched off, first, min and max come back unchanged, so a caller can go on
// gathering extents from other objects with the same three values.
void ImageSlotsExtents(const TImageSlotTable& slots, bool& first, TVec3& min, TVec3& max) {
  if (!ImageDisplayOn()) return;
  for (const TImageSlot& s : slots.slots) {
    if (!s.used || s.fileName.empty()) continue;
    if (first) {
      min = s.lowerLeft;
      max = s.upperRight;
      first = false;
      continue;
    }
    for (const TVec3* p : {&s.lowerLeft, &s.upperRight}) {
      min = MakeVec(std::min(min.x, p->x), std::min(min.y, p->y), std::min(min.z, p->z));
      max = MakeVec(std::max(max.x, p->x), std::max(max.y, p->y), std::max(max.z, p->z));
    }
  }
}

// Worked out from the corners and the mapping in force now, not from the stored screenX and
// screenY. An unused slot still gets a rectangle and true, so callers must look at used as well.
bool ImageSlotWindowRect(int n, std::int32_t& x, std::int32_t& y, bool& used, std::int32_t& height,
                         std::int32_t& width) {
  const TImageSlot* slot = ImageSlots().Slot(n);
  if (!slot) return false;
  used = slot->used;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WorldToDevice(slot->lowerLeft.x, slot->lowerLeft.y, x1, y1);
  WorldToDevice(slot->upperRight.x, slot->upperRight.y, x2, y2);
  const double aspect = PixelAspect();
  const TOutputWindow window = GetOutputWindowRect();
  // Relative to the drawing area's top-left corner, y downwards, as the event regions count.
  x = static_cast<std::int32_t>(std::lround(std::min(x1, x2))) - window.x1;
  // Device y grows upwards, so the larger y is the top edge. With window.y2 = 600, an aspect of 1
  // and device y of 100 and 400, the result is y = 200 and height 300.
  y = window.y2 - static_cast<std::int32_t>(std::lround(std::max(y1, y2) * aspect));
  width = static_cast<std::int32_t>(std::lround(std::fabs(x2 - x1)));
  height = static_cast<std::int32_t>(std::lround(std::fabs(y2 - y1) * aspect));
  return true;
}

bool StorableImageName(std::string_view name, std::string_view drawingFile, std::string& stored, std::string& error) {
  // Exactly 80 characters still fit. The length is counted in bytes, so accented letters in UTF-8
  // take more than one.
  if (name.size() <= kStoredImageNameMax) {
    stored = std::string(name);
    return true;
  }
  if (!drawingFile.empty()) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(std::string(drawingFile)).parent_path();
    // Compares the two paths as text without touching the disk. A picture in the photos folder
    // beside the drawing becomes "photos/a.jpg", with forward slashes from generic_string.
    const fs::path relative = fs::path(std::string(name)).lexically_relative(folder);
    const std::string text = relative.generic_string();
    // The relative path is empty when the two share no root, and a leading ".." means the picture
    // lies outside the drawing's folder; both are refused.
    if (!relative.empty() && text.size() <= kStoredImageNameMax && text.rfind("..", 0) != 0) {
      stored = text;
      return true;
    }
  }
  error = "Jméno obrázku je delší než 80 znaků a výkres by ho neuchoval: " + std::string(name);
  return false;
}

// Brings the four attributes in line with the slot, rewriting those that exist and adding the
// others. An unused slot counts as a success once its attributes are gone.
bool WriteImageAttributes(const TImageSlotTable& slots, int n) {
  const TImageSlot* slot = slots.Slot(n);
  if (!slot) return false;
  const std::string names[4] = {SlotAttributeName("IMG%d", n), SlotAttributeName("IMG%d-LL", n),
                                SlotAttributeName("IMG%d-UR", n), SlotAttributeName("IMG%d-FL", n)};
  if (!slot->used) {
    DeleteImageAttributes(n);
    return true;
  }
  std::string stored, error;
  if (!StorableImageName(slot->fileName, Sys().drawingName.View(), stored, error)) stored = slot->fileName;
  bool ok = true;
  const TAttributeKind kinds[4] = {kAttrString, kAttrPoint, kAttrPoint, kAttrInteger};
  for (int i = 0; i < 4; ++i) {
    TAttributeRecord record;
    // A record with the right name but another type cannot be rewritten in place. It is deleted
    // and a new one is started, and InitAttribute comes first so that nothing of the old record
    // remains.
    const bool exists = FindDrawingAttribute(names[i], record) && record.typ == kinds[i];
    if (!exists) {
      DeleteDrawingAttribute(names[i]);
      InitAttribute(record, kinds[i]);
      AssignShortString(record.name, kAttributeNameMax, names[i]);
    }
    switch (i) {
      case 0: AssignShortString(record.str, kAttributeStringMax, stored.substr(0, kStoredImageNameMax)); break;
      case 1: record.Pnt = slot->lowerLeft; break;
      case 2: record.Pnt = slot->upperRight; break;
      default:
        record.Int = static_cast<std::int16_t>((slot->usePalette ? 1 : 0) + (slot->transparent ? 2 : 0) +
                                               (slot->inverted ? 4 : 0));
    }
    // The &= calls the writer for every attribute, so one failure does not stop the rest but still
    // turns the result false.
    ok &= WriteDrawingAttribute(record, exists);
  }
  return ok;
}

// Deletes the IMG family alone; legacy attributes and the slot in memory stay.
void DeleteImageAttributes(int n) {
  if (n < 1 || n > kImageSlots) return;
  for (const char* format : {"IMG%d", "IMG%d-LL", "IMG%d-UR", "IMG%d-FL"})
    DeleteDrawingAttribute(SlotAttributeName(format, n));
}

void ConvertPofToBmp(TImageSlotTable& slots) {
  for (int n = 1; n <= kImageSlots; ++n) {
    std::string name, file;
    // Slots that name no POF, or whose file is not found, are passed over. Any later failure also
    // moves on to the next slot and leaves the legacy attributes, so the slot can still be
    // converted another time.
    if (!ReadStringAttribute(LegacyAttributeName(n, 0), name) || !IsPofName(name) || !FindSlotFile(name, file))
      continue;
    std::string bytes, error;
    platform::TPicture picture;
    if (!platform::ReadWholeFile(file, bytes) || !PictureFromPof(bytes, picture, error)) continue;
    platform::TBmpImage bmp;
    bmp.width = picture.image.width;
    bmp.height = picture.image.height;
    bmp.bitsPerPixel = 24;
    bmp.pixels.resize(picture.image.pixels.size());
    // The picture holds blue, green, red and the bitmap image red, green, blue, so the outer two
    // bytes of each pixel change places. Equal buffer sizes rely on rows without padding.
    for (std::size_t i = 0; i + 2 < bmp.pixels.size(); i += 3) {
      bmp.pixels[i] = picture.image.pixels[i + 2];
      bmp.pixels[i + 1] = picture.image.pixels[i + 1];
      bmp.pixels[i + 2] = picture.image.pixels[i];
    }
    const std::string bitmapName = FreeBitmapName(file);
    const std::string encoded = platform::EncodeBmp(bmp);
    // Written beside and renamed into place, so that a failed write leaves no half file.
    if (encoded.empty() || !platform::WriteWholeFile(bitmapName, encoded)) continue;
    // Reached only after the bitmap has been written, because this deletes the attributes that
    // name the POF file. The POF file itself stays on disk.
    ConvertLegacySlot(slots, n, bitmapName);
  }
}

// Works in two passes: the first looks at the legacy names to settle what happens to POF files,
// the second fills the slots. Conversion writes IMG attributes, so converted slots are picked up
// by the second pass like new ones.
void ReadImageAttributes(TImageSlotTable& slots) {
  bool pofSeen = false, pofFound = false, keepPof = false;
  for (int n = 1; n <= kImageSlots; ++n) {
    std::string name, found;
    if (!ReadStringAttribute(LegacyAttributeName(n, 0), name)) continue;
    const bool exists = FindSlotFile(name, found);
    // A legacy name that is no POF and has no file is skipped. The first other one ends the
    // search, so the user sees at most one question or notice, and a yes covers all slots.
    if (!IsPofName(name) && !exists) continue;
    pofSeen = IsPofName(name);
    pofFound = exists;
    break;
  }
  if (pofSeen && pofFound) {
    const int answer = MessageBoxPort().ShowMessageBox(LoadResourceText(kAskConvertPof) + "\r\n\r\n" + LoadResourceText(kAskConvertPofWarning),
                                                       LoadResourceText(kSlotCaptionText),
                                                       platform::kMbYesNo | platform::kMbIconInformation);
    if (answer == platform::kIdYes) {
      ConvertPofToBmp(slots);
    } else {
      // Lets the second pass fall back on legacy attributes, so the POF files are shown straight
      // from disk and the drawing keeps its old form.
      keepPof = true;
    }
  } else if (pofSeen) {
    MessageBoxPort().ShowMessageBox(LoadResourceText(kPofMissing), LoadResourceText(kSlotCaptionText),
                                    platform::kMbOk | platform::kMbIconInformation);
  }
  // This pass sets used but does not clear it, so the slots must come in unused for the skipped
  // ones to end that way.
  for (int n = 1; n <= kImageSlots; ++n) {
    TImageSlot& slot = *slots.Slot(n);
    std::string name;
    if (ReadStringAttribute(SlotAttributeName("IMG%d", n), name)) {
      // Kept even when the file is not found, so the name stays in the slot although used is not
      // set.
      slot.fileName = name;
      slot.streamed = false;
      std::string file = name;
      if (!platform::FileExists(file) && !Sys().drawingName.View().empty()) {
        // A name kept relative to the drawing's folder.
        const std::filesystem::path relative =
            std::filesystem::path(Sys().drawingName.Str()).parent_path() / std::filesystem::path(name);
        // Joining with an absolute name yields that name alone, so only names that
        // StorableImageName shortened, or that were relative already, are really looked up beside
        // the drawing.
        if (platform::FileExists(relative.string())) file = relative.string();
      }
      if (!platform::FileExists(file)) continue;
      slot.fileName = file;
      slot.picture.reset();
      std::string error;
      const bool pof = IsPofName(file);
      if (!pof && !LoadSlotPicture(slot, error)) {
        ShowLoadError(error);
        continue;
      }
      if (pof) {
        std::int32_t w = 0, h = 0;
        bool mono = false;
        // Any result but 0 is a failure and leaves the slot unused. A POF is not loaded here;
        // streamed marks it to be read when drawn.
        if (GetImageFileInfo(file, w, h, mono) != 0) continue;
        slot.monochrome = mono;
        slot.streamed = true;
      }
      slot.used = true;
      ReadPointAttribute(SlotAttributeName("IMG%d-LL", n), slot.lowerLeft);
      ReadPointAttribute(SlotAttributeName("IMG%d-UR", n), slot.upperRight);
      SetColourFlags(slot, 0);
      std::int16_t flags = 0;
      if (ReadIntegerAttribute(SlotAttributeName("IMG%d-FL", n), flags)) SetColourFlags(slot, flags);
    } else if (keepPof && ReadStringAttribute(LegacyAttributeName(n, 0), name)) {
      // Reached when the slot has no IMG name, so the new family takes precedence over the legacy
      // one. The slot's upper-right corner is not set here, as the legacy attributes hold none.
      std::string file = UpperText(name);
      if (!platform::FileExists(file)) file = (HomeDirectory() + file).substr(0, kStoredImageNameMax);
      std::int32_t w = 0, h = 0;
      bool mono = false;
      if (GetImageFileInfo(file, w, h, mono) != 0) continue;
      slot.fileName = file;
      slot.monochrome = mono;
      ReadPointAttribute(LegacyAttributeName(n, 1), slot.lowerLeft);
      std::int16_t flags = 0;
      SetColourFlags(slot, 0);
      if (ReadIntegerAttribute(LegacyAttributeName(n, 2), flags)) SetColourFlags(slot, flags);
      slot.used = true;
      slot.streamed = true;
    }
  }
}

// The table is kept between calls and refilled in place when the palette stamp changes, so a
// reference held by a caller sees the new contents.
const std::vector<std::uint8_t>& ProgramColourTable() {
  static std::vector<std::uint8_t> table;
  static std::uint64_t stamp = 0;
  const std::uint64_t now = PaletteStamp();
  if (table.empty() || stamp != now) {
    table.assign(32768, 0);
    // A device palette size of 0 or less means the whole program palette; the clamp keeps the
    // search inside the entries and leaves at least one.
    const int entries = std::clamp<int>(Sys().devicePaletteSize > 0 ? Sys().devicePaletteSize : kPaletteSize, 1,
                                        kPaletteSize);
    const auto& palette = ColourPalette().entries;
    for (int c = 0; c < 32768; ++c) {
      // Stretches 5 bits to 0..255 so that both ends are exact: 31 gives 255, 0 gives 0, and 16
      // gives 131 after integer division.
      const int r = ((c >> 10) & 31) * 255 / 31, g = ((c >> 5) & 31) * 255 / 31, b = (c & 31) * 255 / 31;
      int best = 0;
      long bestDistance = -1;
      for (int i = 0; i < entries; ++i) {
        const long dr = r - palette[std::size_t(i)].red, dg = g - palette[std::size_t(i)].green,
                   db = b - palette[std::size_t(i)].blue;
        const long distance = dr * dr + dg * dg + db * db;
        // A distance of -1 means no entry has been tried yet. The strict comparison keeps the
        // lowest index among equally near entries, and an exact match ends the search.
        if (bestDistance < 0 || distance < bestDistance) {
          best = i;
          bestDistance = distance;
          if (distance == 0) break;
        }
      }
      table[std::size_t(c)] = static_cast<std::uint8_t>(best);
    }
    stamp = now;
  }
  return table;
}

const std::vector<std::uint8_t>& SlotIndices(TImageSlot& slot) {
  if (!slot.picture) {
    slot.indices.clear();
    return slot.indices;
  }
  const std::uint64_t stamp = PaletteStamp();
  // The copy is reused while both the palette and the inverted flag match those it was made for;
  // LoadSlotPicture empties it for a new picture.
  if (!slot.indices.empty() && slot.indexPalette == stamp && slot.indexInverted == slot.inverted) return slot.indices;
  const std::vector<std::uint8_t>& table = ProgramColourTable();
  const TRgbImage& image = slot.picture->image;
  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  slot.indices.resize(count);
  const std::uint8_t* p = image.pixels.data();
  // Pixels are three bytes in the order blue, green, red. Red 255, green 128, blue 0 becomes 31 *
  // 1024 + 16 * 32 + 0 = 32256, the place to look up in the table.
  for (std::size_t i = 0; i < count; ++i, p += 3)
    slot.indices[i] = table[std::size_t(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3))];
  // An inverted monochrome picture shows its two colours swapped (the device has no exclusive-or
  // raster operation for bitmaps).
  if (slot.inverted && slot.monochrome && count > 0) {
    // Takes the first pixel's index as one colour and the first differing index as the other.
    const std::uint8_t a = slot.indices[0];
    std::uint8_t b = a;
    for (std::uint8_t v : slot.indices)
      if (v != a) {
        b = v;
        break;
      }
    // A picture of a single colour offers no second one, so black's index is used, or white's if
    // the picture is already black.
    if (b == a) b = a == table[0] ? table[32767] : table[0];
    for (std::uint8_t& v : slot.indices) v = v == a ? b : a;
  }
  // Recorded after the swap, so that the next call compares with what the indices now hold.
  slot.indexPalette = stamp;
  slot.indexInverted = slot.inverted;
  return slot.indices;
}

void DrawImageSlot(TImageSlotTable& slots, int n) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->used) return;
  // In any view but the plan the picture is not drawn; its outline stands for it.
  if (ViewState().ViewKind() != 0) {
    DrawImageSlotOutline(slot->lowerLeft, slot->upperRight);
    return;
  }
  // The picture goes past the display list straight onto the window, so it is placed by the window's
  // pixels even while a repaint records the list in its own larger space.
  TViewPixelMapping onScreen;
  // Must run while onScreen exists, as that sets the mapping the rectangle is worked out with. It
  // also leaves width and height in the print state, since the call below passes the position
  // alone.
  UpdateImageSlotScreenRect(slots, n);
  bool mono = slot->monochrome;
  DrawImageFile(slot->screenX, slot->screenY, Sys().devicePaletteSize, n, mono, false, slot->inverted,
                slot->transparent, slot->pofZoom, slot->usePalette, slot->fileName);
}

void DrawImageSlots(TImageSlotTable& slots) {
  if (!ImageDisplayOn()) return;
  // Slots are drawn in rising order, so a higher number comes later and can cover a lower one.
  for (int n = 1; n <= kImageSlots; ++n) DrawImageSlot(slots, n);
}

// The ports are handed over by address, so the objects are static and outlive this call. Calling
// it again installs the same two objects.
void InstallImageSlotServices() {
  static TSlotExtents extents;
  static TSlotAreas areas;
  InstallRasterImagePort(&extents);
  InstallImageSlotAreaPort(&areas);
}

}  // namespace kv
