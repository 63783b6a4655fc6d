/*
 * Copies raw bytes between a caller's buffer and a numbered field of one of five records. A table
 * built at compile time gives each number its record, byte offset and record size, and both load
 * and store check the requested span against it before they touch data. Layer and style fields go
 * through a packed image made from the live record, while settings, view and program bytes are
 * copied in place. A store into the settings or the view must also leave the record addresses
 * there unchanged, and a store into the layer ends by writing the layer back.
 */
#include "macro/vm/vm_system_variables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

using R = TSystemVariableRecord;

struct TSvNumbered {
  std::int16_t k;
  std::int16_t offset;
};

// Numbers on the drawing settings and their byte offsets in the settings' stored image.
constexpr TSvNumbered kSettingsNumbers[] = {
    {14, 152}, {22, 370}, {23, 98}, {24, 227}, {25, 228}, {26, 236}, {27, 148}, {28, 156}, {29, 654},
    {30, 238}, {31, 242}, {32, 246}, {33, 658}, {34, 662}, {35, 196}, {36, 200}, {37, 195}, {38, 258},
    {39, 288}, {40, 372}, {41, 374}, {42, 56}, {43, 362}, {44, 58}, {45, 60}, {46, 62}, {47, 64},
    {48, 86}, {49, 100}, {50, 102}, {51, 142}, {52, 146}, {53, 164}, {54, 166}, {55, 168}, {56, 212},
    {57, 222}, {58, 290}, {59, 292}, {60, 296}, {61, 300}, {62, 363}, {63, 304}, {64, 744}, {65, 740},
    {66, 741}, {67, 742}, {68, 743}, {69, 668}, {70, 672}, {71, 90}, {72, 94}, {75, 250}, {76, 254},
    {77, 732}, {78, 214}, {79, 762}, {80, 764}, {81, 14}, {82, 16}, {83, 262}, {84, 268}, {85, 272},
    {86, 276}, {87, 278}, {88, 282}, {90, 930}, {107, 745}, {108, 746}, {109, 748}, {110, 750},
    {115, 680}, {116, 716}, {117, 720}, {118, 666}, {119, 676}, {120, 678}, {121, 682}, {122, 683},
    {123, 780}, {124, 782}, {125, 786}, {126, 790}, {127, 761}, {128, 126}, {133, 79}, {134, 88},
    {135, 46}, {136, 924}, {139, 82}, {140, 690}, {141, 702}, {147, 964}, {148, 966}, {149, 967},
    {150, 980}, {151, 982}, {152, 984}, {153, 986}, {154, 990}, {155, 1006}, {156, 1010}, {157, 1011},
    {158, 1012}, {159, 1014}, {160, 1016}, {161, 8}, {162, 38}, {163, 42}, {164, 306}, {165, 628},
    {166, 957}, {167, 958}, {168, 630}, {169, 652}, {170, 703}, {171, 264}, {172, 894}, {173, 954},
    {174, 136}, {175, 138}, {176, 194}, {177, 218}, {178, 358}, {179, 364}, {180, 366}, {181, 684},
    {182, 728}, {183, 730}, {184, 760}, {185, 768}, {186, 779}, {187, 896}, {188, 912}, {189, 931},
    {190, 944}, {191, 968}, {192, 994},
};
// Numbers on the view state; 73 and 100, 74 and 101 name the same fields.
constexpr TSvNumbered kViewNumbers[] = {
    {73, 4}, {74, 6}, {92, 104}, {93, 108}, {94, 244}, {95, 250}, {96, 254}, {97, 256}, {98, 382},
    {99, 420}, {100, 4}, {101, 6}, {102, 9}, {103, 11}, {104, 13}, {105, 14}, {129, 395}, {130, 434},
    {131, 435}, {132, 521}, {137, 536}, {138, 46}, {193, 164},
};
// The position in this list fixes the storage: entry i occupies the four bytes from 4 * i, so 146,
// at index 12, starts at byte 48 of 52. Reordering the list moves the variables, and adding a
// number needs a larger programState, or the assertion below fails.
constexpr std::int16_t kProgramNumbers[] = {15, 16, 89, 106, 111, 112, 113, 114, 142, 143, 144, 145, 146};
constexpr int kProgramStateSize = static_cast<int>(std::size(kProgramNumbers)) * 4;
static_assert(kProgramStateSize == sizeof(TVmRegisters::programState));

// The layer's numbers 0 to 13 in the macro's layer image.
constexpr std::int16_t kLayerOffsets[14] = {0, 2, 6, 10, 14, 18, 22, 26, 30, 34, 35, 36, 37, 41};
// Offset 0, the style's colour, has no number of its own here; it follows a store to number 0
// instead.
constexpr std::int16_t kStyleOffsets[5] = {2, 4, 6, 8, 12};  // numbers 17 to 21

constexpr int kCurrentLayerColor = 0;
constexpr int kLayerNumbersLast = 13;
constexpr int kSignalSwitchNumber = 43;

// Indexed directly by variable number; an entry that no list fills keeps record none and is
// refused by the span check.
struct TSvTable {
  TSystemVariableField fields[kSystemVariableLast + 1];
};

// Runs at compile time, so a listed number outside the array stops the build instead of writing
// past it. If two lists held the same number, the later loop would win.
constexpr TSvTable SvBuildTable() {
  TSvTable t{};
  for (int k = 0; k <= kLayerNumbersLast; ++k)
    t.fields[k] = {R::layer, kLayerOffsets[k], kMacroLayerImageSize};
  for (int k = 17; k <= 21; ++k) t.fields[k] = {R::style, kStyleOffsets[k - 17], kMacroStyleImageSize};
  for (const TSvNumbered& n : kSettingsNumbers) t.fields[n.k] = {R::settings, n.offset, kDrawingSettingsSize};
  for (const TSvNumbered& n : kViewNumbers) t.fields[n.k] = {R::view, n.offset, kViewStateSize};
  for (std::size_t i = 0; i < std::size(kProgramNumbers); ++i)
    t.fields[kProgramNumbers[i]] = {R::program, static_cast<int>(i) * 4, kProgramStateSize};
  return t;
}
constexpr TSvTable kSvTable = SvBuildTable();

// These helpers use memcpy because the packed fields are not aligned: the layer's first float, for
// example, starts at byte 2.
void SvPutI16(std::uint8_t* at, std::int16_t v) { std::memcpy(at, &v, 2); }
void SvPutF32(std::uint8_t* at, float v) { std::memcpy(at, &v, 4); }
std::int16_t SvGetI16(const std::uint8_t* at) {
  std::int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
float SvGetF32(const std::uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

// Lays the layer out at the offsets of kLayerOffsets, which must change together with this
// function and SvTakeLayerImage. Float i goes to 2 + 4 * i, so snapdivs.y, at i = 1, lands on byte
// 6, the offset of number 2.
void SvLayerImage(const TLayerRecord& l, std::uint8_t (&b)[kMacroLayerImageSize]) {
  std::memset(b, 0, sizeof b);
  SvPutI16(b + 0, l.color);
  const float xy[8] = {l.snapdivs.x, l.snapdivs.y, l.showdivs.x, l.showdivs.y,
                       l.shw1divs.x, l.shw1divs.y, l.gridorg.x, l.gridorg.y};
  for (int i = 0; i < 8; ++i) SvPutF32(b + 2 + 4 * i, xy[i]);
  b[34] = l.snapgrid ? 1 : 0;
  b[35] = l.showdivsOn ? 1 : 0;
  b[36] = l.shw1divsOn ? 1 : 0;
  const std::int32_t steps = l.angleSteps;
  std::memcpy(b + 37, &steps, 4);
  SvPutF32(b + 41, l.gridRotation);
}

// The inverse of SvLayerImage. It assigns just the fields that have a place in the image, so the
// caller passes the record it has just read and the rest of it survives.
void SvTakeLayerImage(const std::uint8_t (&b)[kMacroLayerImageSize], TLayerRecord& l) {
  l.color = SvGetI16(b + 0);
  float* const xy[8] = {&l.snapdivs.x, &l.snapdivs.y, &l.showdivs.x, &l.showdivs.y,
                        &l.shw1divs.x, &l.shw1divs.y, &l.gridorg.x, &l.gridorg.y};
  for (int i = 0; i < 8; ++i) *xy[i] = SvGetF32(b + 2 + 4 * i);
  // Only the lowest bit of a switch byte counts: storing 3 turns the switch on, storing 2 turns it
  // off.
  l.snapgrid = b[34] & 1;
  l.showdivsOn = b[35] & 1;
  l.shw1divsOn = b[36] & 1;
  std::int32_t steps;
  std::memcpy(&steps, b + 37, 4);
  // The image holds 32 bits and the layer 16, so the value saturates: 40000 is kept as 32767.
  l.angleSteps = static_cast<std::int16_t>(std::clamp<std::int32_t>(steps, -32768, 32767));
  l.gridRotation = SvGetF32(b + 41);
}

void SvStyleImage(const TEntityStyle& s, std::uint8_t (&b)[kMacroStyleImageSize]) {
  SvPutI16(b + 0, s.color);
  SvPutI16(b + 2, s.linetype);
  SvPutI16(b + 4, s.width);
  SvPutI16(b + 6, s.attr);
  SvPutF32(b + 8, s.factor);
  SvPutF32(b + 12, s.ovrshut);
}

void SvTakeStyleImage(const std::uint8_t (&b)[kMacroStyleImageSize], TEntityStyle& s) {
  s.color = SvGetI16(b + 0);
  s.linetype = SvGetI16(b + 2);
  s.width = SvGetI16(b + 4);
  s.attr = SvGetI16(b + 6);
  s.factor = SvGetF32(b + 8);
  s.ovrshut = SvGetF32(b + 12);
}

// False when there is no current layer or it cannot be read; callers must not use the record then.
bool SvReadCurrentLayer(TLayerRecord& layer) {
  const TEntityAddress at = DrawingSettings().CurrentLayer();
  return !IsNilAddress(at) && ReadLayer(at, layer);
}

// The field of k, when the n bytes from it stay within its record.
bool SvSpan(int k, int n, TSystemVariableField& field) {
  field = SystemVariableField(k);
  // n is tested before the subtraction, which therefore cannot overflow as offset + n could for a
  // huge n. In a record of 45 bytes, a field at 41 allows n up to 4: 41 <= 45 - 4 holds, 41 <= 45
  // - 5 does not. An n of 0 passes.
  return field.record != R::none && n >= 0 && field.offset <= field.size - n;
}

}  // namespace

TSystemVariableField SystemVariableField(int k) {
  if (k < 0 || k > kSystemVariableLast) return {};
  return kSvTable.fields[k];
}

bool SystemVariableSpanValid(int k, int n) {
  TSystemVariableField f;
  return SvSpan(k, n, f);
}

bool LoadSystemVariable(int k, int n, std::uint8_t* bytes) {
  TSystemVariableField f;
  if (!SvSpan(k, n, f)) return false;
  // Shared by all the records; with n = 0 the buffer is not touched.
  const auto copy = [&](const std::uint8_t* record) {
    if (n > 0) std::memcpy(bytes, record + f.offset, static_cast<std::size_t>(n));
  };
  switch (f.record) {
    case R::layer: {
      TLayerRecord layer;
      if (!SvReadCurrentLayer(layer)) return false;
      std::uint8_t image[kMacroLayerImageSize];
      SvLayerImage(layer, image);
      copy(image);
      return true;
    }
    case R::style: {
      std::uint8_t image[kMacroStyleImageSize];
      SvStyleImage(CurrentEntityStyle(), image);
      copy(image);
      return true;
    }
    case R::settings: copy(DrawingSettings().bytes); return true;
    case R::view: copy(ViewState().bytes); return true;
    // Addressed from its first byte as one flat run, so a span may cross from one number's slot
    // into the next.
    case R::program: copy(&Sys().vm.programState[0][0]); return true;
    case R::none: break;
  }
  return false;
}

namespace {

// The fields of the settings and the view state that hold record addresses: the current layer, the
// anchors, the drawing's attribute chain, the output layer; the named-view list, the stored view of
// each kind, the face-list and edge-line heads. A store may copy across them only with the bytes
// they hold: a forged address would send the layer, view and attribute walks into any piece of the
// store.
constexpr int kSettingsAddressFields[] = {settings_at::kCurrentLayer, settings_at::kAnchorA, settings_at::kAnchorB,
                                          settings_at::kAttributeHead, settings_at::kAttributeTail,
                                          settings_at::kOutputLayer};
constexpr int kViewAddressFields[] = {240, view_at::kNamedViewFirst, view_at::kNamedViewLast,
                                      view_at::kViewSlotAddresses, view_at::kViewSlotAddresses + 4,
                                      view_at::kViewSlotAddresses + 8, view_at::kViewSlotAddresses + 12, 416};

// Compares only the bytes where the store overlaps a four-byte address; without an overlap the
// inner loop does not run. For a store of 4 bytes at 395 and an address at 396, i runs from 396 to
// 398 and bytes[1] to bytes[3] must equal what the record holds.
template <std::size_t N>
bool KeepsAddresses(const int (&fields)[N], const std::uint8_t* record, int offset, int n, const std::uint8_t* bytes) {
  for (const int at : fields) {
    for (int i = std::max(at, offset); i < std::min(at + 4, offset + n); ++i) {
      if (record[i] != bytes[i - offset]) return false;
    }
  }
  return true;
}

}  // namespace

bool StoreSystemVariable(int k, int n, const std::uint8_t* bytes) {
  TSystemVariableField f;
  if (!SvSpan(k, n, f)) return false;
  // Both address checks come before the copy, so a refused store leaves the settings and the view
  // as they were.
  if (f.record == R::settings && !KeepsAddresses(kSettingsAddressFields, DrawingSettings().bytes, f.offset, n, bytes)) {
    return false;
  }
  if (f.record == R::view && !KeepsAddresses(kViewAddressFields, ViewState().bytes, f.offset, n, bytes)) return false;
  const auto copy = [&](std::uint8_t* record) {
    if (n > 0) std::memcpy(record + f.offset, bytes, static_cast<std::size_t>(n));
  };
  switch (f.record) {
    // A read, patch and write back: the image starts with the layer's present values, so the bytes
    // outside the stored span return unchanged.
    case R::layer: {
      TLayerRecord layer;
      if (!SvReadCurrentLayer(layer)) return false;
      std::uint8_t image[kMacroLayerImageSize];
      SvLayerImage(layer, image);
      copy(image);
      SvTakeLayerImage(image, layer);
      if (k == kCurrentLayerColor) CurrentEntityStyle().color = layer.color;
      return WriteLayer(layer);
    }
    case R::style: {
      std::uint8_t image[kMacroStyleImageSize];
      SvStyleImage(CurrentEntityStyle(), image);
      copy(image);
      // Goes straight into the live style, so nothing has to be written back afterwards.
      SvTakeStyleImage(image, CurrentEntityStyle());
      return true;
    }
    case R::settings:
      copy(DrawingSettings().bytes);
      // The n > 0 test guards bytes[0], since a store of no bytes is valid and may come with an
      // empty buffer.
      if (k == kSignalSwitchNumber && n > 0) DrawingHeader().signalSwitch = bytes[0];
      return true;
    case R::view: copy(ViewState().bytes); return true;
    case R::program: copy(&Sys().vm.programState[0][0]); return true;
    case R::none: break;
  }
  return false;
}

}  // namespace kv
