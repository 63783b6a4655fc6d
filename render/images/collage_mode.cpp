/*
 * Runs a state machine that puts pictures and painted spots straight onto the output window. Enter
 * resets the state and shows the menu; after that Step goes by the state number, takes the answer
 * the last request left in TCollageState, acts on it and issues the next request. Pictures go from
 * the file dialog through sizing and placing to DrawCollagePicture and back to placing, so one
 * picture can be set down repeatedly. The brush asks for a half size, then loops between a point
 * and PaintSpot. A request needs its state number set beforehand, since Step has no other record
 * of what was asked.
 */
#include "render/images/collage_mode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/device_mapping.h"
#include "engine/commands/toggle_commands.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/pixel_rows.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/tolerance.h"
#include "platform/pictures/picture_files.h"
#include "render/images/image_menu.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {
namespace collage {

enum : std::int16_t {
  kF1 = kKeyF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF10 = kBackKey,
};
constexpr std::int16_t kPageUp = 329;
constexpr std::int16_t kPageDown = 337;
constexpr std::int16_t kNextColourKey = 543;
constexpr std::int16_t kPreviousColourKey = 544;

constexpr int kMenuNumber = 865;
constexpr int kFileMenuNumber = 751;
// The image menu keeps its picture folder under another slot, so the two remember their folders
// apart.
constexpr std::int16_t kPicturePathSlot = 24;
constexpr std::uint8_t kPointOptions = 5;
// The scale index that zoom step 1 maps to (10 - 1), where SizeBox leaves the box at its plain
// pixel size.
constexpr int kReferenceStep = 9;

constexpr std::int16_t kStateMenu = 1;
constexpr std::int16_t kStateFile = 2;
// Waits for the point of the picture; kStatePlace then does the drawing in a step of its own.
constexpr std::int16_t kStateSize = 3;
constexpr std::int16_t kStatePlace = 4;
constexpr std::int16_t kStateOutput = 10;
constexpr std::int16_t kStateBrush = 21;
constexpr std::int16_t kStatePaint = 22;

// Everything that must last from one Step to the next, including the request blocks: they are read
// only in the Step after the one that issued them, so they cannot be locals.
struct TCollageState {
  std::int16_t state;
  std::int32_t zoom;
  TShortString name;
  TShortString fullName;
  // Both are 0 when the file's size could not be read; PlaceAnswer then goes back to the file
  // dialog.
  std::int32_t width, height;
  std::uint8_t monochrome;
  TVec3 place, boxOrigin, boxSize;
  std::uint8_t usePalette, transparent, inverted, mirror;
  std::int16_t brush;
  std::uint8_t erase;
  TPointRequest point;
  TOpenFileRequest file;
  TIntegerRequest integer;
};

// As the slots name them: ".POF" anywhere in the name, in any case.
bool IsPofFile(std::string_view name) {
  std::string upper(name);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // letters above 127 have where char is signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".POF") != std::string::npos;
}

std::int16_t AskPoint(TCollageState& s) {
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, kPointOptions, s.point, result);
  return result;
}

std::int16_t ShowMenu(TCollageState& s) {
  s.state = kStateMenu;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(Msg(2193));
  SetKeyLabel(1, Msg(4106), true);
  SetKeyLabel(2, Msg(4107), true);
  SetKeyLabel(4, Msg(4132), true);
  SetKeyLabel(5, Msg(4133), true);
  ShowExitKey();
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskFile(TCollageState& s) {
  s.state = kStateFile;
  return AskPictureFileName(s.name, s.fullName, kPicturePathSlot, Msg(1976), s.file);
}

// The box the picture covers at the zoom step, in drawing units; false without a scale index.
bool SizeBox(TCollageState& s) {
  const TZoomTable& table = ZoomTable();
  // Without a current zoom step there is no scale to size the box by, so AskPlace reports it and
  // returns to the menu.
  if (table.Step() == 0) return false;
  TVec3 size = PictureBoxSize(s.width, s.height, GeometryState().WorldPixelSize);
  const float stepFactor = table.Factor(ZoomStepScaleIndex(s.zoom));
  const float reference = table.Factor(kReferenceStep);
  if (stepFactor > 0 && reference > 0) {
    // Scales from the reference index to the zoom step's index. At step 1 both indexes are 9 and
    // the size stays; if the step's factor is half the reference factor, the box doubles.
    size.x = size.x / stepFactor * reference;
    size.y = size.y / stepFactor * reference;
  }
  s.boxOrigin = TVec3{};
  s.boxSize = size;
  return true;
}

std::int16_t AskPlace(TCollageState& s) {
  s.state = kStateSize;
  ClearKeyMenu();
  SetMenuNumber(kFileMenuNumber);
  // With an unreadable size no outline or prompt is set, but a point is still asked for and its
  // answer reopens the file dialog.
  if (s.width > 0 && s.height > 0) {
    if (!SizeBox(s)) {
      ShowInfoMessage(Msg(2074));
      return ShowMenu(s);
    }
    ShowPromptMessage(Msg(1975));
    SetRubberBandOutline(s.boxOrigin, s.boxOrigin, s.boxSize, ImageTables().settings.colours[kOutlineColour]);
  }
  // The key for the palette is offered for colour pictures and the one for inversion for
  // monochrome ones; PlaceAnswer must ignore the same keys in the same cases.
  if (!s.monochrome) SetToggleKeyLabel(1, Msg(4012), s.usePalette != 0, true);
  SetToggleKeyLabel(6, Msg(4108), s.transparent != 0, true);
  SetToggleKeyLabel(7, Msg(4114), s.mirror != 0, true);
  if (s.monochrome) SetToggleKeyLabel(8, Msg(4193), s.inverted != 0, true);
  ShowExitKey();
  return AskPoint(s);
}

std::int16_t FileChosen(TCollageState& s) {
  if (s.file.status != 0) {
    // Shift F10 or no key at all gives up and returns to the menu; after another key the dialog
    // opens again.
    if (s.file.key == kShiftF10 || s.file.key == 0) return ShowMenu(s);
    return AskFile(s);
  }
  const std::string full(s.fullName.View());
  KeepPictureFolder(kPicturePathSlot, full);
  bool mono = false;
  if (GetImageFileInfo(full, s.width, s.height, mono) != 0) s.width = s.height = 0;
  s.monochrome = mono ? 1 : 0;
  return AskPlace(s);
}

// The message for "off" must be numbered directly after the one for "on", because it is found by
// adding 1.
void Toggle(std::uint8_t& flag, std::int16_t onMessage) {
  flag = flag ? 0 : 1;
  ShowInfoMessage(flag ? onMessage : static_cast<std::int16_t>(onMessage + 1));
}

std::int16_t PlaceAnswer(TCollageState& s) {
  if (s.width <= 0 || s.height <= 0) return AskFile(s);
  if (s.point.kind != kPointKeyEnded) {
    s.place = MakeVec(s.point.point[0], s.point.point[1], 0);
    // Keeps the point and returns first; the next Step finds kStatePlace and draws.
    s.state = kStatePlace;
    return kModeStay;
  }
  switch (s.point.key) {
    case kPageDown:
    // The new step takes effect through AskPlace below, which works the outline out again before
    // the next point.
    case kPageUp: s.zoom = NextZoomStep(s.zoom, s.point.key == kPageDown); break;
    case kF1:
      if (!s.monochrome) Toggle(s.usePalette, Msg(2597));
      break;
    case kF6: Toggle(s.transparent, Msg(2599)); break;
    case kF7: Toggle(s.mirror, Msg(2601)); break;
    case kF8:
      if (s.monochrome) Toggle(s.inverted, Msg(2603));
      break;
    case kShiftF10: return AskFile(s);
    default: break;
  }
  return AskPlace(s);
}

std::int16_t Place(TCollageState& s) {
  double x = 0, y = 0;
  WorldToDevice(s.place.x, s.place.y, x, y);
  // Device rows are corrected for pixels that are not square; PictureBoxSize divides by the same
  // aspect, so outline and picture agree.
  y *= PixelAspect();
  DrawCollagePicture(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s.fullName.View(),
                     static_cast<std::int16_t>(s.zoom), s.mirror != 0, s.inverted != 0, s.transparent != 0,
                     s.usePalette != 0);
  // Asks for the next place with the same file, zoom and switches.
  return AskPlace(s);
}

std::int16_t AskBrush(TCollageState& s) {
  s.state = kStateBrush;
  ClearMenuShowExitKey();
  std::int16_t result = 0;
  // The answer is written straight into s.brush, which keeps its value for the next time the brush
  // is chosen.
  RequestGetInteger(&s.brush, 2, Msg(2353), 1, s.integer, result);
  return result;
}

std::int16_t AskPaintPoint(TCollageState& s) {
  s.state = kStatePaint;
  ClearMenuShowExitKey();
  ShowPromptMessage(Msg(2354));
  return AskPoint(s);
}

std::int16_t PaintAnswer(TCollageState& s) {
  if (s.point.kind == kPointKeyEnded) {
    switch (s.point.key) {
      case kNextColourKey: StepLayerColour(true); break;
      case kPreviousColourKey: StepLayerColour(false); break;
      case kShiftF10: return ShowMenu(s);
      default: break;
    }
    return AskPaintPoint(s);
  }
  double x = 0, y = 0;
  WorldToDevice(s.point.point[0], s.point.point[1], x, y);
  y *= PixelAspect();
  // Erasing paints index 0. Otherwise the low byte of the entity colour counts: 0x104 paints 4.
  const auto colour = static_cast<std::uint8_t>(s.erase ? 0 : CurrentEntityStyle().color & 0xFF);
  PaintSpot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s.brush, colour, GetOutputWindowRect());
  return AskPaintPoint(s);
}

std::int16_t Key(TCollageState& s) {
  switch (s.point.key) {
    case kF1: return AskFile(s);
    // The state is set before the other mode is handed control, so that the Step after it shows
    // the menu.
    case kF2: s.state = kStateOutput; return kScreenPictureMode;
    case kF4:
    case kF5:
      // F4 and F5 share the whole painting path and differ in this flag alone, which PaintAnswer
      // reads for each spot.
      s.erase = s.point.key == kF5 ? 1 : 0;
      return AskBrush(s);
    case kShiftF10: return kModeLeave;
    default: return ShowMenu(s);
  }
}

std::int16_t Enter(TCollageState& s) {
  s = TCollageState{};
  s.zoom = 1;
  s.brush = 1;
  return ShowMenu(s);
}

std::int16_t Step(TCollageState& s) {
  switch (s.state) {
    case kStateMenu:
      if (s.point.kind == kPointKeyEnded) return Key(s);
      return ShowMenu(s);
    case kStateFile: return FileChosen(s);
    case kStateSize: return PlaceAnswer(s);
    case kStatePlace: return Place(s);
    case kStateOutput: return ShowMenu(s);
    case kStateBrush: return AskPaintPoint(s);
    case kStatePaint: return PaintAnswer(s);
    default: return ShowMenu(s);
  }
}

}  // namespace collage
}  // namespace

// Step 9 gives 1, step 1 gives 9, step -2 gives 10 and step -10 gives 18, so the indexes run on
// without a gap although the steps jump from 1 to -2.
int ZoomStepScaleIndex(int z) { return z < 0 ? 8 - z : 10 - z; }

int NextZoomStep(int z, bool enlarge) {
  if (enlarge) {
    // Steps -1, 0 and 1 count as one size, so leaving them jumps to 2 or -2. Coming back does not
    // jump: 2 reduces to 1, and -2 enlarges to -1.
    if (std::abs(z) <= 1) return 2;
    return z < 9 ? z + 1 : z;
  }
  if (std::abs(z) <= 1) return -2;
  return z >= -9 ? z - 1 : z;
}

void PaintSpot(std::int32_t x, std::int32_t y, int h, std::uint8_t colour, const TOutputWindow& window) {
  // A negative half size counts as 0, which paints a single pixel.
  h = std::max(h, 0);
  const std::int32_t x1 = std::max(window.x1, x - h), x2 = std::min(window.x2, x + h);
  // A spot wholly left or right of the window must stop here, or the run length below would be
  // zero or negative before its conversion to an unsigned size.
  if (x2 < x1) return;
  const std::vector<std::uint8_t> run(std::size_t(x2 - x1 + 1), colour);
  for (std::int32_t row = std::max(window.y1, y - h); row <= std::min(window.y2, y + h); ++row)
    PutPixelRun(x1, row, x2, run.data());
}

std::int16_t DrawCollagePicture(std::int32_t x, std::int32_t y, std::string_view fileName, std::int16_t zoom,
                                bool mirror, bool inverted, bool transparent, bool usePalette) {
  bool mono = false;
  if (collage::IsPofFile(fileName))
    return DrawImageFile(x, y, Sys().devicePaletteSize, -1, mono, mirror, inverted, transparent, zoom, usePalette,
                         fileName);
  // Other pictures have no streaming reader: loaded, they are stretched to their size at the step.
  auto picture = std::make_shared<platform::TPicture>();
  std::string error;
  if (!LoadImageFile(fileName, *picture, error) || picture->image.width <= 0) return kImageNotDrawn;
  if (mirror) {
    TRgbImage& image = picture->image;
    for (std::int32_t row = 0; row < image.height; ++row)
      for (std::int32_t col = 0; col < image.width / 2; ++col) {
        const auto left = image.Pixel(col, row);
        image.SetPixel(col, row, image.Pixel(image.width - 1 - col, row));
        image.SetPixel(image.width - 1 - col, row, left);
      }
  }
  const std::int32_t z = StreamZoom(zoom);
  // A positive z multiplies and a negative one divides, rounding down: 3 pixels become 6 at 2 and
  // 1 at -2, while a single pixel becomes 0 at -2 and is not drawn.
  const std::int32_t width = z > 0 ? picture->image.width * z : picture->image.width / -z;
  const std::int32_t height = z > 0 ? picture->image.height * z : picture->image.height / -z;
  if (width <= 0 || height <= 0) return kImageNotDrawn;
  // A table of its own, so the drawing's image slots are left alone and the picture is released on
  // return.
  TImageSlotTable slots;
  TImageSlot& slot = *slots.Slot(1);
  slot.used = true;
  slot.fileName = std::string(fileName);
  slot.monochrome = picture->monochrome;
  slot.inverted = inverted && picture->monochrome;
  slot.transparent = transparent;
  slot.usePalette = usePalette;
  // The move empties picture, so everything read from it must come before this line.
  slot.picture = std::move(picture);
  OutputSlotPicture(slots, 1, x, y, width, height, GetOutputWindowRect());
  return 0;
}

void RegisterCollageMode() {
  using namespace collage;
  RegisterMode(kCollageMode, DefineMode<TCollageState, void>(Enter, Step));
}

}  // namespace kv
