/*
 * Runs the copy and the paste as two modes, each a set of enter, step and cancel handlers that
 * share one state record. The copy repeats a selection request. For a selection made, the filter
 * is walked twice through the ordinary entity drawing, once to gather extents and once to record
 * the picture. The paste settles slot, file, size and view on entry, then asks for a point; the
 * slot is filled only when that point arrives. Both work through program-wide state: the copy puts
 * the device mapping back afterwards, while the paste leaves its fitted view standing.
 */
#include "output/clipboard/clipboard_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "output/clipboard/kv_clipboard.h"
#include "platform/desktop/clipboard.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/pictures/bmp_file.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {
namespace {
namespace clipboard_modes {

constexpr int kCopyMenu = 24;
constexpr std::int16_t kCopyPrompt = 359;
constexpr std::int16_t kNoFreeSlot = Msg(6783);
constexpr std::int16_t kNothingToPaste = Msg(6785);
constexpr std::int16_t kPasteNotWritten = Msg(6786);
constexpr std::int16_t kPictureScalesOn = Msg(2328);
constexpr std::int16_t kOutlineColour = 15;
constexpr std::int16_t kBoldWidth = 3, kNormalWidth = 1;
// A path longer than this is refused; the slot decides whether the drawing can keep it.
constexpr std::size_t kPastedNameMax = 259;

bool TextLike(const TEntityRecord& e) {
  return e.type == TEntityType::chars || e.type == TEntityType::disTxt || e.type == TEntityType::wallDim;
}

// Texts keep their Windows font number in WinFontNum, both dimension types in WinFont; zero means
// the record is already in a vector font.
bool InWindowsFont(const TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::chars: return e.WinFontNum != 0;
    case TEntityType::disTxt:
    case TEntityType::wallDim: return e.WinFont != 0;
    default: return false;
  }
}

// Visitor for WalkConverting. The constant answer 0 keeps the walk going to the last entity of the
// filter.
int DrawForClipboard(TEntityRecord& entity, void*) {
  DrawEntity(entity, kDrawDraw, false);
  return 0;
}

// Both passes convert the texts: the extents must be those of what the second pass draws.
int WalkConverting(TEntityVisitor visitor, TEntityFilter& filter, void* data) {
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    // Only this copy is converted and drawn. The record as read must stay intact, because
    // NextFilteredEntity takes it to find the following entity.
    TEntityRecord drawn = r;
    ConvertTextToVectorFont(drawn);
    if (const int answer = visitor(drawn, data)) return answer;
  }
  return 0;
}

// ---- 3010 ----

struct TCopyState {
  // 1 while the copy goes on; 0 makes the next AskSelection leave the mode.
  std::int32_t step;
  // Filter and polygon are passed by address to the selection request, and its answer is read in a
  // later step, so they live in the state and not on a handler's stack.
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
};

// The filter is set up anew before each request, so one selection does not narrow the next.
std::int16_t AskSelection(TCopyState& s) {
  SetMenuNumber(kCopyMenu);
  if (s.step == 0) return kModeLeave;
  ClearKeyMenu();
  ShowExitKey();
  InitEntityFilterAllLayers(s.filter);
  std::int16_t result = kModeLeave;
  RequestSelection(kCopyPrompt, &s.filter, &s.polygon, s.selection, result);
  return result;
}

std::int16_t CopyEnter(TCopyState& s) {
  s.step = 1;
  return AskSelection(s);
}

// A finished copy leads back to the question, so one run can copy several selections. An answer
// that is neither a selection nor the back key only repeats the question.
std::int16_t CopyStep(TCopyState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    CopySelectionToClipboard(s.filter);
  } else if (s.selection.resultKey == kBackKey) {
    s.step = 0;
  }
  return AskSelection(s);
}

void CopyCancel(TCopyState& s) { s.step = 0; }

// ---- 3021 ----

struct TPasteState {
  std::int32_t step;
  std::int32_t pixelsWide, pixelsHigh;
  // The size is in drawing units, not pixels, and must be known before AskPoint uses it for the
  // outline.
  TVec3 point, size;
  std::int16_t slot;
  char fileName[kPastedNameMax + 1];
  TPointRequest input;
};

// Replaces each one-byte colour index by three colour bytes: 1200 indexes of a 40 by 30 picture
// become 3600 bytes. A 24-bit picture passes through unchanged.
platform::TBmpImage TrueColour(const platform::TBmpImage& image) {
  if (image.bitsPerPixel == 24) return image;
  platform::TBmpImage out;
  out.width = image.width;
  out.height = image.height;
  out.bitsPerPixel = 24;
  out.pixels.reserve(image.pixels.size() * 3);
  for (const std::uint8_t index : image.pixels) {
    // Starts as black, which is what an index beyond the palette stays in pictures of more than
    // one bit.
    std::array<std::uint8_t, 3> rgb{};
    // Black and white are only the fallback for a one-bit picture; a palette entry for the index
    // replaces them on the next line.
    if (image.bitsPerPixel == 1) {
      rgb = index != 0 ? std::array<std::uint8_t, 3>{255, 255, 255} : std::array<std::uint8_t, 3>{0, 0, 0};
    }
    if (index < image.palette.size()) rgb = image.palette[index];
    out.pixels.insert(out.pixels.end(), rgb.begin(), rgb.end());
  }
  return out;
}

std::int16_t AskPoint(TPasteState& s) {
  ClearKeyMenu();
  ShowExitKey();
  SetRubberBandOutline(TVec3{}, TVec3{}, s.size, kOutlineColour);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// The three refusals come before any change to scales or view, so a refused paste leaves both as
// they were. The slot is only looked up here; PasteStep defines it.
std::int16_t PasteEnter(TPasteState& s) {
  s.step = 0;
  TImageSlotTable& slots = ImageSlots();
  const int slot = FindFreeImageSlot(slots);
  if (slot < 0) {
    ShowInfoMessage(kNoFreeSlot);
    return kModeLeave;
  }
  platform::TBmpImage image;
  if (!platform::Clipboard().ReadClipboardBitmap(image)) {
    ShowInfoMessage(kNothingToPaste);
    return kModeLeave;
  }
  image = TrueColour(image);
  const std::string bytes = platform::EncodeBmp(image);
  const std::string name = PastedPictureFileName(GetPath(kPastedPicturePath), slot);
  if (name.size() > kPastedNameMax || bytes.empty() || !platform::WriteWholeFile(name, bytes)) {
    ShowInfoMessage(kPasteNotWritten);
    return kModeLeave;
  }
  // std::string::copy writes no closing zero, so it is added by hand; the length check above
  // leaves room for it, 259 characters in an array of 260.
  name.copy(s.fileName, name.size());
  s.fileName[name.size()] = 0;
  s.slot = static_cast<std::int16_t>(slot);
  s.pixelsWide = image.width;
  s.pixelsHigh = image.height;
  // The drawing's display mode is its zoom-scale set word. While the picture scales are in force
  // a picture pixel covers a screen pixel of the current view; with the drawing's own scales the
  // picture scales are switched on first and the standing image scale is kept.
  if (ZoomScaleSet() != 0) {
    // The factor is screen pixels per drawing unit. At factor 2 the image scale becomes 0.5, so 40
    // picture pixels take 20 units and again cover 40 screen pixels.
    const float zoom = ZoomTable().CurrentFactor();
    SetImageScale(slots, zoom > 0 ? 1.0f / zoom : 1.0f);
  } else {
    SwitchZoomScaleSet(1);
    ShowInfoMessage(kPictureScalesOn);
  }
  const float scale = slots.imageScale;
  const double aspect = PixelAspect();
  // The height is divided by the pixel aspect because drawing multiplies by it: at scale 0.5 and
  // aspect 1.25, 30 pixels become 12 units, shown at factor 2 as 12 * 2 * 1.25 = 30 pixels.
  s.size = TVec3{static_cast<float>(s.pixelsWide) * scale,
                 static_cast<float>(s.pixelsHigh * scale / (aspect > 0 ? aspect : 1.0)), 0};
  s.point = TVec3{};
  // This changes the zoom factor, so it must follow the size computation: the image scale belongs
  // to the view the paste started in.
  ChooseScaleForSize(s.size.x, s.size.y);
  UpdateScaleStatus();
  // A regeneration repaints only without the display list; with it the list is replayed in the
  // new view, as the picture commands do.
  constexpr std::uint16_t kRefreshFitted = kRefreshViewWindow | kRefreshRegenerate | kRefreshScreenRequest;
  RefreshScreen(IsDisplayListActive() ? static_cast<std::uint16_t>(kRefreshFitted | kRefreshRedraw) : kRefreshFitted);
  s.step = 1;
  return AskPoint(s);
}

// Any answer other than a point or the back key asks again. The point given becomes the picture's
// lower left corner, with the size from PasteEnter added for the upper right.
std::int16_t PasteStep(TPasteState& s) {
  if (s.input.kind != kPointGiven) {
    if (s.input.key == kBackKey) return kModeLeave;
    return AskPoint(s);
  }
  s.point = TVec3{s.input.point[0], s.input.point[1], 0};
  s.step = 2;
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  if (!DefineImageSlot(slots, s.slot, s.fileName, false, false, false, error)) {
    ShowInfoMessage(kPasteNotWritten);
    s.step = 0;
    return kModeLeave;
  }
  const TVec3 corner{s.point.x + s.size.x, s.point.y + s.size.y, 0};
  SetImageSlotCorners(slots, s.slot, s.point, corner);
  // The slot's screen rectangle, and the picture shown in it at once.
  DrawImageSlot(slots, s.slot);
  SetImageDisplay(true);
  // Stored last, when the slot already has its file name and corners.
  StoreImageSlot(slots, s.slot);
  s.step = 0;
  return kModeLeave;
}

void PasteCancel(TPasteState& s) { s.step = 0; }

}  // namespace clipboard_modes
}  // namespace

bool ConvertTextToVectorFont(TEntityRecord& entity) {
  using namespace clipboard_modes;
  // The conversion clears the Windows font number, so a second call on the same record stops here
  // and changes nothing.
  if (!TextLike(entity) || !InWindowsFont(entity)) return false;
  TLogFont font;
  const bool known = ReadLogFontAttribute(entity, font);
  // Radians, about 0.262 for an italic font. Without a readable font attribute the slant is 0;
  // either way it replaces the slant the record had.
  const float slant = known && font.italic != 0 ? static_cast<float>(kItalicSlantDegrees * Pi / 180.0) : 0.0f;
  // Stays negative for weights other than 400 and 700, and when no font attribute was read; the
  // record then keeps its own line width.
  std::int16_t width = -1;
  if (known && font.weight == 700) width = kBoldWidth;
  if (known && font.weight == 400) width = kNormalWidth;
  const TShortString roman("Roman");
  switch (entity.type) {
    case TEntityType::chars:
      entity.font = roman;
      entity.WinFontNum = 0;
      entity.slant = slant;
      if (width > 0) entity.width = width;
      break;
    case TEntityType::disTxt:
      entity.dmfont = roman;
      entity.WinFont = 0;
      entity.dmslnt = slant;
      if (width > 0) entity.dmtxtwt = width;
      break;
    // Only wall dimensions get here, since TextLike has let through just three types.
    default:
      entity.Font = roman;
      entity.WinFont = 0;
      entity.TextSlant = slant;
      if (width > 0) entity.TextWeight = width;
      break;
  }
  return true;
}

int WalkFilterWithConversion(TEntityVisitor visitor, TEntityFilter& filter, void* data) {
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    // The visitor gets a copy it may change freely; the walk goes on from the untouched record.
    TEntityRecord given = r;
    if (Sys().outputRedirect == kRedirectDwf) ConvertTextToVectorFont(given);
    if (const int answer = visitor(given, data)) return answer;
  }
  return 0;
}

bool CopySelectionToClipboard(TEntityFilter& filter) {
  using namespace clipboard_modes;
  TKvClipboard clipboard;
  TClipboardLineTarget target(clipboard);
  SetBitmapTarget(&target);
  // The lines are mapped to the drawing window's pixels as the current view shows them, whatever
  // mapping was standing: with the display list on, the view's mapping leads into the list's own
  // space, many times the screen's size, and every line would be cut at the 16-bit edge.
  const TDeviceMapping standing = DeviceMapping();
  UpdateViewWindow();
  const TRect16 window = Sys().screenAreas[kAreaDrawingWindow];
  SetDeviceWindow(window.left, window.top, window.right, window.bottom);
  UseViewWorldWindow();
  TSystemVariables& s = Sys();
  // The first pass only measures: no metafile is open yet, and the target gathers the extents the
  // picture will need.
  s.outputRedirect = kRedirectMonoBitmap;
  WalkConverting(DrawForClipboard, filter, nullptr);
  // With empty extents the metafile is never begun, which is what keeps the clipboard's former
  // content.
  const bool drawn = !clipboard.ExtentsEmpty();
  if (drawn) {
    s.outputRedirect = kRedirectColourBitmap;
    clipboard.BeginClipboardMetafile();
    WalkConverting(DrawForClipboard, filter, nullptr);
    clipboard.EndClipboardMetafile();
  }
  // Output goes back to the screen whatever the redirect was on entry.
  s.outputRedirect = kRedirectScreen;
  // The target and its clipboard are locals of this function, so the pointer must be withdrawn
  // before they go out of scope.
  SetBitmapTarget(nullptr);
  DeviceMapping() = standing;
  return drawn;
}

// For the folder "pics\" and slot 2 the name is "pics/CLPBRD02.BMP", and "pics/CLPBRD02_1.BMP" if
// the first exists. An empty folder gives a bare file name.
std::string PastedPictureFileName(const std::string& folder, int slot) {
  // Paths end in the stored "\" of their slot.
  std::string base = folder;
  std::replace(base.begin(), base.end(), '\\', '/');
  if (!base.empty() && base.back() != '/') base += '/';
  base += "CLPBRD0" + std::to_string(slot);
  std::string name = base + ".BMP";
  for (int k = 1; platform::FileExists(name) && k < 10000; ++k) name = base + "_" + std::to_string(k) + ".BMP";
  return name;
}

void RegisterClipboardModes() {
  using namespace clipboard_modes;
  RegisterMode(kClipboardCopyMode, DefineMode<TCopyState, void>(CopyEnter, CopyStep, CopyCancel));
  RegisterMode(kClipboardPasteMode, DefineMode<TPasteState, void>(PasteEnter, PasteStep, PasteCancel));
  // Hands the conversion over as a function pointer, so the vector output has it only once this
  // registration has run.
  SetVectorOutputConversion(ConvertTextToVectorFont);
}

}  // namespace kv
