/*
 * Runs the image menu, through which picture files are loaded into numbered slots, placed, moved,
 * inverted, removed and drawn at chosen scales. As in the collage, Step goes by the state number
 * and reads the answer to the last request from TImageMenuState. A new picture stays in an unused
 * slot until its place is given, and leaving early drops it again. A move changes the real slot
 * while the cursor travels, sharing ImageMoveFigure with the echo object, so it must end by
 * storing new corners or by AbandonMove. Functions at the end handle scale sets, labels and box
 * sizes, some of them also for the collage.
 */
#include "render/images/image_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/tolerance.h"
#include "platform/dialogs/message_box.h"
#include "render/images/bmp_scale_menu.h"
#include "render/images/collage_mode.h"
#include "render/images/image_output.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/rectification.h"
#include "render/ports/links.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {
namespace {
namespace image_menu {

// The codes in each row must be consecutive: Key works out the slot number from the distance to
// kF2.
enum : std::int16_t {
  kF1 = kKeyF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = kKeyShiftF1, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

constexpr int kMenuNumber = 751;
constexpr std::int16_t kStateMenu = 1;
// Also covers the time the file dialog is open; the slot being loaded is s.slot.
constexpr std::int16_t kStateLoad = 2;
constexpr std::int16_t kStatePlace = 3;
constexpr std::int16_t kStateStore = 4;
constexpr std::int16_t kStateMovePick = 6;
constexpr std::int16_t kStateMoveDrag = 7;
constexpr std::int16_t kStateMoveStore = 8;
constexpr std::int16_t kStateCollage = 10;
constexpr std::int16_t kStateScaling = 12;
constexpr std::int16_t kStateReadList = 22;
constexpr std::int16_t kStateWriteList = 23;
constexpr std::int16_t kStatePictureScale = 24;

constexpr std::int16_t kPicturePathSlot = 21;
// The image list (photo set-up file): its folder, filter and the titles for reading and writing.
constexpr std::int16_t kImageListPathSlot = 20;
constexpr int kImageListFilter = 2142;
constexpr int kImageListReadTitle = 2076;
constexpr int kImageListWriteTitle = 2077;
constexpr int kImageListUnreadable = 2078;
constexpr int kImageListReadLabel = 3993;
constexpr int kImageListWriteLabel = 3994;
constexpr int kImageListUnwritable = 2079;
constexpr std::uint16_t kRefreshDrawing = kRefreshViewWindow | kRefreshRegenerate | kRefreshScreenRequest;
constexpr std::uint16_t kRefreshMoved = 0x40 | 0x100;
constexpr int kBoxCaption = 1000;  // string table: the caption of the program's boxes
// Point input: a click of button code 5 gives a point too.
constexpr std::uint8_t kPointOptions = 5;
// The scale index that the labels are built around and that a picture scale applies to.
constexpr int kScaleReference = 9;

// Lasts from one Step to the next. The request blocks must be here because their answers are read
// in a later Step than the one that asked.
struct TImageMenuState {
  std::int16_t state;
  // Counts from 1. It names the slot being loaded or removed; a move takes its slot from
  // ImageMoveFigure instead.
  std::int16_t slot;
  TShortString name;
  TShortString fullName;
  TVec3 insertion, picked, boxOrigin, boxSize;
  // grip is the picked point measured from the picture's lower-left corner; movedFrom and movedTo
  // are that corner before and after the move.
  TVec3 grip, movedFrom, movedTo;
  std::int32_t width, height;
  // liveMove is kept here as well as in the move figure, because the figure is cleared after each
  // move and the choice should last.
  std::uint8_t usePalette, inverted, monochrome, liveMove;
  float ratio;
  TPointRequest point;
  TOpenFileRequest file;
  TRealRequest real;
  // Owned by this state and present only while the scaling object runs; FreeScaling releases it
  // after a normal end and on cancel.
  TBmpScaleMenu* scaling;
};

void FreeScaling(TImageMenuState& s) {
  delete s.scaling;
  // Cleared so that a second call finds null, for which delete does nothing.
  s.scaling = nullptr;
}

// The rubber band that moves a picture: the slot hangs at the cursor by the grip; its outline goes
// with it in exclusive-or, and with the live flag the picture is drawn at every step.
class TImageMoveEcho final : public TEchoObject {
 public:
  void Start(const TVec3& grip, const TVec3& size) {
    grip_ = grip;
    size_ = size;
    frame_ = std::make_unique<TEditFrame>();
    frame_->SetShowGrips(false);
    // Registered last, when the grip, size and frame that DrawEcho uses are in place.
    SetEchoObject(this);
  }
  void Stop() {
    HideCrosshair();
    // Released before the frame is dropped, so the registered object still has its frame up to
    // this point.
    ReleaseEchoObject(this);
    // Another kind of echo set in the meantime is left as it is.
    if (Sys().echoKind == kEchoObject) Sys().echoKind = 0;
    frame_.reset();
  }
  void DrawEcho(const TVec3& point, bool showing) override {
    if (!frame_) return;
    // The old frame must go before the slot moves and the picture is drawn: an exclusive-or frame
    // is removed by drawing it again over the same pixels.
    frame_->Hide();
    if (!showing) return;
    const TImageMoveFigure& figure = ImageMoveFigure();
    TImageSlot* slot = ImageSlots().Slot(figure.slot);
    if (!slot) return;
    // Writes to the real slot, not to a copy. With the grip at (2, 1), a size of 10 x 6 and the
    // cursor at (20, 8), the corners become (18, 7) and (28, 13).
    slot->lowerLeft = MakeVec(point.x - grip_.x, point.y - grip_.y, 0);
    slot->upperRight = MakeVec(slot->lowerLeft.x + size_.x, slot->lowerLeft.y + size_.y, 0);
    if (figure.live) DrawImageSlot(ImageSlots(), figure.slot);
    frame_->SetCorners(slot->lowerLeft, slot->upperRight);
    // Shown after the picture, which would otherwise cover it.
    frame_->Show();
  }

 private:
  TVec3 grip_{}, size_{};
  std::unique_ptr<TEditFrame> frame_;
};

TImageMoveEcho& MoveEcho() {
  // A static object, because its address stays registered between steps, after the function that
  // started it has returned.
  static TImageMoveEcho echo;
  return echo;
}

void ClearMoveFigure() {
  ImageMoveFigure() = TImageMoveFigure{};
}

// The window drawn afresh after the slots changed. A regeneration repaints only without the display
// list; with it the list is replayed, which draws the slots as they are now and leaves no
// exclusive-or frame behind.
void RefreshPictures() {
  RefreshScreen(IsDisplayListActive() ? static_cast<std::uint16_t>(kRefreshDrawing | kRefreshRedraw) : kRefreshDrawing);
}

// With options 0 the plain point request is used, otherwise the extended one; both leave their
// answer in s.point for the next Step.
std::int16_t AskPoint(TImageMenuState& s, std::uint8_t options) {
  std::int16_t result = 0;
  if (options)
    RequestGetPointEx(kKeepDisplayMode, options, s.point, result);
  else
    RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t ShowMenu(TImageMenuState& s) {
  s.state = kStateMenu;
  const TImageSlotTable& slots = ImageSlots();
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetToggleKeyLabel(1, Msg(4038), ImageDisplayOn(), true);
  // Slot n sits on key n + 1, so slot 1 is on F2 and Key subtracts the same offset. The label
  // messages must be numbered in slot order, as slot 3 takes the first number plus 2.
  for (int n = 1; n <= kImageSlots; ++n)
    SetToggleKeyLabel(n + 1, static_cast<std::int16_t>(Msg(3988) + n - 1), slots.Slot(n)->used, true);
  // Moving and scaling are offered only while images are shown, and Key checks the same condition.
  if (ImageDisplayOn()) {
    SetKeyLabel(10, Msg(3992), true);
    SetKeyLabel(12, Msg(3482), true);
  }
  // Labels above 10 belong to the shifted keys: 16 is Shift F6 and 17 is Shift F7.
  SetKeyLabel(16, Msg(kImageListReadLabel), true);
  SetKeyLabel(17, Msg(kImageListWriteLabel), true);
  // On a device that cannot stretch, the palette choice follows the system setting each time the
  // menu is shown.
  if (!DeviceCanStretch()) s.usePalette = Sys().paletteAdjust;
  ShowExitKey();
  ShowPromptMessage(Msg(1974));
  return AskPoint(s, 0);
}

std::int16_t AskPictureFile(TImageMenuState& s) {
  s.state = kStateLoad;
  return AskPictureFileName(s.name, s.fullName, kPicturePathSlot, Msg(6778), s.file);
}

std::int16_t AskPlacing(TImageMenuState& s) {
  s.state = kStatePlace;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(Msg(1975));
  // While a picture is being placed, F2 inverts it instead of standing for slot 1, and only for
  // monochrome pictures.
  if (s.monochrome) SetToggleKeyLabel(2, Msg(4193), s.inverted != 0, true);
  ShowExitKey();
  SetRubberBandOutline(s.boxOrigin, s.boxOrigin, s.boxSize, ImageTables().settings.colours[kOutlineColour]);
  return AskPoint(s, 0);
}

void ForgetLoadedPicture(TImageMenuState& s) {
  TImageSlot* slot = ImageSlots().Slot(s.slot);
  // A placed slot is left alone; this clears only what was loaded and never put in the drawing.
  if (!slot || slot->used) return;
  slot->fileName.clear();
  slot->picture.reset();
  slot->indices.clear();
  slot->streamed = false;
}

// Back from the file dialog: the picture is loaded into the slot (kept unused until it is placed)
// and sized so that it covers as many screen pixels as it has pixels at the current zoom.
std::int16_t PictureChosen(TImageMenuState& s) {
  // Giving up the dialog leaves the slot as it was.
  if (s.file.status != 0) return ShowMenu(s);
  const std::string full(s.fullName.View());
  KeepPictureFolder(kPicturePathSlot, full);
  TImageSlotTable& slots = ImageSlots();
  TImageSlot* slot = slots.Slot(s.slot);
  // The pixels and indexes of an earlier picture go first, so a failed load cannot leave them
  // behind under the new choice.
  slot->picture.reset();
  slot->indices.clear();
  std::string error;
  s.width = s.height = 0;
  if (!DefineImageSlot(slots, s.slot, full, false, false, false, error)) {
    slot->used = false;
    if (!error.empty()) MessageBoxPort().ShowMessageBox(error, LoadResourceText(kBoxCaption), platform::kMbOk);
  } else {
    // Loaded but not yet in the drawing: the mark stays off while the user looks for a place, so
    // that ForgetLoadedPicture can still drop the picture.
    slot->used = false;
    bool mono = false;
    if (slot->streamed) {
      // A POF picture is streamed from its file at every drawing: its size is its header's.
      if (GetImageFileInfo(full, s.width, s.height, mono) != 0) s.width = s.height = 0;
    } else if (slot->picture) {
      s.width = slot->picture->image.width;
      s.height = slot->picture->image.height;
      mono = slot->picture->monochrome;
    }
    s.monochrome = mono ? 1 : 0;
    slot->monochrome = mono;
  }
  // Failed loads and unreadable headers both end here, since each leaves the size at 0.
  if (s.width <= 0 || s.height <= 0) {
    ShowInfoMessage(Msg(2074));
    s.width = s.height = 0;
    ForgetLoadedPicture(s);
    return ShowMenu(s);
  }
  const float zoom = ZoomTable().CurrentFactor();
  // Drawing units per screen pixel. At a zoom of 4 this is 0.25, so a picture 200 pixels wide gets
  // a box 50 units wide; a zoom of 0 or less counts as 1.
  const float pixelSize = zoom > 0 ? 1.0f / zoom : 1.0f;
  SetScaleSetDivisor(pixelSize);
  s.boxOrigin = TVec3{};
  s.boxSize = PictureBoxSize(s.width, s.height, pixelSize);
  // Every new picture starts uninverted, whatever was chosen for the last one.
  s.inverted = 0;
  return AskPlacing(s);
}

void StorePicture(TImageMenuState& s) {
  TImageSlotTable& slots = ImageSlots();
  const TVec3 upperRight = MakeVec(s.insertion.x + s.boxSize.x, s.insertion.y + s.boxSize.y, 0);
  // The file and corners are set before drawing, which works from the slot. Inversion is passed on
  // only for a monochrome picture.
  SetImageSlotFile(slots, s.slot, s.fullName.View(), s.usePalette != 0, false, s.monochrome && s.inverted);
  SetImageSlotCorners(slots, s.slot, s.insertion, upperRight);
  DrawImageSlot(slots, s.slot);
  // Placing a picture also switches the display of images on, which makes moving and scaling
  // available in the menu.
  SetImageDisplay(true);
  WriteImageAttributes(slots, s.slot);
  QueueOfficeImportNotice(s.fullName.View());
}

std::int16_t AskMovePick(TImageMenuState& s) {
  s.state = kStateMovePick;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(Msg(1978));
  ShowExitKey();
  return AskPoint(s, kPointOptions);
}

std::int16_t AskMoveTarget(TImageMenuState& s) {
  s.state = kStateMoveDrag;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(Msg(1975));
  ShowExitKey();
  // Relies on MovePicked having put a valid slot number in the figure; the pointer is not tested
  // here.
  const TImageSlot& slot = *ImageSlots().Slot(ImageMoveFigure().slot);
  // Corner, size and grip are taken before the echo starts, because DrawEcho overwrites the slot's
  // corners.
  s.movedFrom = slot.lowerLeft;
  s.boxOrigin = TVec3{};
  s.boxSize = MakeVec(slot.upperRight.x - slot.lowerLeft.x, slot.upperRight.y - slot.lowerLeft.y, 0);
  // Keeps the picked spot under the cursor: a picture at (10, 10) picked at (12, 11) gets the grip
  // (2, 1).
  s.grip = MakeVec(s.picked.x - slot.lowerLeft.x, s.picked.y - slot.lowerLeft.y, 0);
  MoveEcho().Start(s.grip, s.boxSize);
  return AskPoint(s, kPointOptions);
}

// The move ends without a new place: the slot goes back where it was.
void AbandonMove(TImageMenuState& s) {
  // The echo is stopped first, so it no longer writes to the corners restored below.
  MoveEcho().Stop();
  TImageSlot* slot = ImageSlots().Slot(ImageMoveFigure().slot);
  if (slot) {
    slot->lowerLeft = s.movedFrom;
    slot->upperRight = MakeVec(s.movedFrom.x + s.boxSize.x, s.movedFrom.y + s.boxSize.y, 0);
    RefreshScreen(kRefreshMoved);
  }
  // Cleared last, since the slot number above comes from the figure.
  ClearMoveFigure();
}

std::int16_t MovePicked(TImageMenuState& s) {
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.key == kF1) {
      // The switch can be flipped as often as wanted before a picture is picked; other keys end
      // the move.
      s.liveMove = s.liveMove ? 0 : 1;
      ImageMoveFigure().live = s.liveMove != 0;
      return AskMovePick(s);
    }
    ClearMoveFigure();
    return ShowMenu(s);
  }
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], 0);
  int n = 0;
  // A click beside the pictures goes back to the menu without changing a slot.
  if (!ImageSlotAt(ImageSlots(), p, n)) {
    ClearMoveFigure();
    return ShowMenu(s);
  }
  ImageMoveFigure().live = s.liveMove != 0;
  ImageMoveFigure().slot = static_cast<std::int16_t>(n);
  s.picked = p;
  return AskMoveTarget(s);
}

std::int16_t MoveTargetGiven(TImageMenuState& s) {
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.key == kShiftF10) {
      AbandonMove(s);
      return ShowMenu(s);
    }
    // Asks again without AskMoveTarget, which would take the corners the echo has already shifted
    // as the starting place and lose the one to go back to.
    return AskPoint(s, kPointOptions);
  }
  MoveEcho().Stop();
  // Taking off the grip turns the cursor position into the lower-left corner, by the same sum as
  // in DrawEcho.
  s.movedTo = MakeVec(s.point.point[0] - s.grip.x, s.point.point[1] - s.grip.y, 0);
  s.state = kStateMoveStore;
  return kModeStay;
}

std::int16_t AskPictureScale(TImageMenuState& s) {
  s.state = kStatePictureScale;
  const float factor = ZoomFactorForScale(ZoomTable(), kScaleReference);
  // Offers the present scale as the answer: a factor of 0.05 is shown as 20, and a factor of 0 as
  // 1.
  s.ratio = factor != 0 ? 1.0f / factor : 1.0f;
  std::int16_t result = 0;
  RequestGetReal(&s.ratio, 10, Msg(2563), 0, s.real, result);
  return result;
}

std::int16_t PictureScaleGiven(TImageMenuState& s) {
  // Turns away infinity, NaN, negative numbers and values so near 0 that their inverse would be
  // huge.
  if (std::isfinite(s.ratio) && s.ratio > 1e-6f) {
    ApplyPictureScale(1.0f / s.ratio);
    ShowInfoMessage(Msg(2565));
    UpdateScaleStatus();
  } else {
    ShowInfoMessage(Msg(2564));
  }
  return ShowMenu(s);
}

// Sets 5 and 6 are sets 1 and 2 with the bit that ApplyPictureScale adds, so from them the key
// goes back to the plain set. From 1 or 2 it moves to the reference scale and asks for a picture
// scale.
std::int16_t SwitchScaleSet(TImageMenuState& s) {
  switch (ZoomScaleSet()) {
    case 5:
      UseScaleSet1();
      UpdateScaleStatus();
      ShowInfoMessage(Msg(2626));
      break;
    case 6:
      UseScaleSet2();
      UpdateScaleStatus();
      ShowInfoMessage(Msg(2614));
      break;
    case 1:
    case 2: {
      TZoomTable& table = ZoomTable();
      if (table.Factor(kScaleReference) <= 0) break;
      // Read before the step changes, because WindowCentre depends on the current factor; the view
      // is then centred on the same point at the new scale.
      const TVec3 centre = WindowCentre();
      table.SetStep(kScaleReference);
      table.SetCurrentFactor(table.Factor(kScaleReference));
      CentreViewAt(centre.x, centre.y);
      RefreshPictures();
      UpdateScaleStatus();
      return AskPictureScale(s);
    }
    default: break;
  }
  return ShowMenu(s);
}

std::int16_t AskImageList(TImageMenuState& s, std::int16_t state) {
  // The state also tells ImageListChosen whether to read or write, so it must stay unchanged until
  // the dialog returns.
  s.state = state;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  s.name = TShortString();
  s.fullName = TShortString();
  s.file = TOpenFileRequest{};
  FileDialogKind() = state == kStateReadList ? kFileDialogKindOpen : kFileDialogKindSave;
  std::int16_t result = 0;
  RequestOpenFile(&s.name, kImageListPathSlot, Msg(kImageListFilter),
                  state == kStateReadList ? Msg(kImageListReadTitle) : Msg(kImageListWriteTitle), 0, 0, &s.fullName, 1,
                  s.file, result);
  return result;
}

// Back from the image list's file dialog: the slots are read from the file, or written to it.
std::int16_t ImageListChosen(TImageMenuState& s) {
  // A dialog that was given up or returned no name goes back to the menu without touching the
  // slots.
  if (s.file.status == 0 && !s.fullName.Empty()) {
    const std::string full(s.fullName.View());
    if (s.state == kStateReadList) {
      if (!ReadPhotoSetupFile(ImageSlots(), full)) ShowInfoMessage(Msg(kImageListUnreadable));
    } else if (!WritePhotoSetupFile(ImageSlots(), full)) {
      ShowInfoMessage(Msg(kImageListUnwritable));
    }
  }
  return ShowMenu(s);
}

std::int16_t Key(TImageMenuState& s) {
  const std::int16_t key = s.point.key;
  switch (key) {
    case kF1:
      SetImageDisplay(!ImageDisplayOn());
      ShowInfoMessage(ImageDisplayOn() ? Msg(2608) : Msg(2609));
      RefreshPictures();
      break;
    case kF2:
    case kF3:
    case kF4:
    case kF5: {
      // F2 gives 1, F3 gives 2 and F5 gives 4.
      s.slot = static_cast<std::int16_t>(key - kF2 + 1);
      TImageSlot* slot = ImageSlots().Slot(s.slot);
      if (!slot->used) return AskPictureFile(s);
      // On a slot in use the same key removes the picture: the mark goes off before the refresh,
      // so the redrawn window no longer counts it.
      slot->used = false;
      DeleteImageAttributes(s.slot);
      RefreshPictures();
      break;
    }
    case kF10:
      if (ImageDisplayOn()) return AskMovePick(s);
      break;
    case kShiftF2:
      if (ImageDisplayOn()) {
        s.state = kStateScaling;
        // Must outlive this call, as it runs until the Step for kStateScaling frees it.
        s.scaling = new TBmpScaleMenu();
        std::int16_t result = 0;
        s.scaling->RequestRun(result);
        return result;
      }
      break;
    case kShiftF3: return SwitchScaleSet(s);
    case kShiftF4: s.state = kStateCollage; return kCollageMode;
    case kShiftF6: return AskImageList(s, kStateReadList);
    case kShiftF7: return AskImageList(s, kStateWriteList);
    case kShiftF10: return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

// A fresh state starts with no picture loaded and liveMove off, and clears any slot number in the
// shared move figure.
std::int16_t Enter(TImageMenuState& s) {
  s = TImageMenuState{};
  s.slot = 1;
  ClearMoveFigure();
  return ShowMenu(s);
}

std::int16_t Step(TImageMenuState& s) {
  switch (s.state) {
    case kStateMenu:
      if (s.point.kind == kPointKeyEnded) return Key(s);
      return ShowMenu(s);
    case kStateLoad: return PictureChosen(s);
    case kStatePlace:
      if (s.point.kind == kPointKeyEnded) {
        if (s.point.key == kF2 && s.monochrome) {
          s.inverted = s.inverted ? 0 : 1;
          return AskPlacing(s);
        }
        if (s.point.key == kShiftF10) {
          ForgetLoadedPicture(s);
          return ShowMenu(s);
        }
        return AskPlacing(s);
      }
      s.insertion = MakeVec(s.point.point[0], s.point.point[1], 0);
      // The point is saved and StorePicture runs in the next Step.
      s.state = kStateStore;
      return kModeStay;
    case kStateStore:
      StorePicture(s);
      return ShowMenu(s);
    case kStateMovePick: return MovePicked(s);
    case kStateMoveDrag: return MoveTargetGiven(s);
    case kStateMoveStore:
      // Must run before ClearMoveFigure, which forgets the slot number.
      SetImageSlotCorners(ImageSlots(), ImageMoveFigure().slot, s.movedTo,
                          MakeVec(s.movedTo.x + s.boxSize.x, s.movedTo.y + s.boxSize.y, 0));
      RefreshScreen(kRefreshMoved);
      ClearMoveFigure();
      return ShowMenu(s);
    case kStateScaling:
      // The object's exclusive-or frames may have been drawn over a repaint it asked for: the
      // window is drawn afresh, so no frame is left behind.
      FreeScaling(s);
      RefreshPictures();
      return ShowMenu(s);
    // After the collage the menu leaves as well instead of being shown again.
    case kStateCollage: return kModeLeave;
    case kStatePictureScale: return PictureScaleGiven(s);
    case kStateReadList:
    case kStateWriteList: return ImageListChosen(s);
    default: return ShowMenu(s);
  }
}

// Undoes what an interrupted state has left half done: a dragged picture goes back to its old
// place and a picture not yet placed is dropped. The other calls do no harm when there is nothing
// to release.
void Cancel(TImageMenuState& s) {
  if (s.state == kStateMoveDrag) AbandonMove(s);
  if (s.state == kStatePlace) ForgetLoadedPicture(s);
  FreeScaling(s);
  ClearMoveFigure();
  s.state = 0;
}

}  // namespace image_menu
}  // namespace

std::int16_t AskPictureFileName(TShortString& name, TShortString& fullName, std::int16_t pathSlot,
                                std::int16_t title, TOpenFileRequest& block) {
  ClearKeyMenu();
  SetMenuNumber(image_menu::kMenuNumber);
  // The names are emptied so that no earlier choice is left in them. The block belongs to the
  // caller, who reads its status in a later step.
  name = TShortString();
  fullName = TShortString();
  std::int16_t result = 0;
  RequestOpenFile(&name, pathSlot, Msg(6777), title, 0, 0, &fullName, 1, block, result);
  return result;
}

void KeepPictureFolder(std::int16_t pathSlot, std::string_view fullName) {
  const std::size_t slash = fullName.find_last_of("/\\");
  // Keeps the separator, so "pics/a.bmp" stores "pics/"; a name without a folder leaves the stored
  // path alone.
  if (slash != std::string_view::npos) SetPath(pathSlot, fullName.substr(0, slash + 1));
}

TImageMoveFigure& ImageMoveFigure() {
  // A single figure shared by the menu and its echo object, which has no access to the menu's
  // state.
  static TImageMoveFigure figure;
  return figure;
}

float ZoomFactorForScale(const TZoomTable& table, int index) {
  const float entry = table.InverseScale(index);
  // An entry of 64 gives 0.5. For an index that is no step, or an empty entry, the current factor
  // with its correction stands in.
  if (TZoomTable::IsStep(index) && entry != 0) return 32.0f / entry;
  return static_cast<float>(table.CurrentFactor() * ZoomScaleCorrection());
}

// Labels each step relative to the reference, which itself gets x. With a reference entry of 32
// and x = 1, an entry of 16 is labelled for 2 and one of 64 for 0.5.
void BuildScaleLabels(TZoomTable& table, int reference, float x) {
  const float base = table.InverseScale(reference);
  for (int i = 1; i <= kZoomSteps; ++i) {
    const float entry = table.InverseScale(i);
    // The first empty entry ends the list and avoids a division by zero; the labels after it keep
    // their text.
    if (entry == 0) break;
    std::string label = FormatScaleText(double{base} / entry * x);
    std::replace(label.begin(), label.end(), ':', '/');
    // Padded or cut to a fixed length, because the labels lie side by side in the table and a
    // longer one would run into the next.
    label.resize(kZoomLabelLength, ' ');
    table.SetChars(zoom_at::kLabels + kZoomLabelLength * (i - 1), label.data(), kZoomLabelLength);
  }
}

void UseScaleSet1() {
  SwitchZoomScaleSet(1);
  BuildScaleLabels(ZoomTable(), 9, ZoomFactorForScale(ZoomTable(), 9));
}

void UseScaleSet2() {
  SwitchZoomScaleSet(2);
  BuildScaleLabels(ZoomTable(), 9, ZoomFactorForScale(ZoomTable(), 9));
}

void ApplyPictureScale(float x) {
  // Adds the picture scale bit to the plain set: 1 becomes 5, 2 becomes 6, and 5 or 6 stay as they
  // are.
  SwitchZoomScaleSet(static_cast<std::int16_t>(ZoomScaleSet() | 4));
  BuildScaleLabels(ZoomTable(), 9, x);
}

// Half the window's size in drawing units, added to the view's origin: 800 pixels at a zoom of 2
// with the origin at 100 give 800 / 2 / 2 + 100 = 300.
TVec3 WindowCentre() {
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  const TZoomTable& table = ZoomTable();
  const double zoom = table.CurrentFactor() > 0 ? table.CurrentFactor() : 1.0;
  return MakeVec(static_cast<float>(width / zoom / 2 + table.OriginX()),
                 static_cast<float>(height / zoom / 2 + table.OriginY()), 0);
}

void QueueOfficeImportNotice(std::string_view fileName) {
  TImageOfficeLinkPort& link = ImageOfficeLinkPort();
  if (link.OfficeLinkActive()) link.QueueFileNotice(fileName);
}

// The height is divided by the pixel aspect to make up for the multiplication on the way to device
// rows. At 0.5 units per pixel and an aspect of 2, a picture of 200 x 100 gets a box of 100 x 25.
TVec3 PictureBoxSize(std::int32_t width, std::int32_t height, float pixelSize) {
  const double aspect = PixelAspect();
  return MakeVec(static_cast<float>(width * double{pixelSize}),
                 static_cast<float>(height * double{pixelSize} / aspect), 0);
}

void RegisterImageMenuMode() {
  using namespace image_menu;
  // Cancel is registered too, because this mode can hold a scaling object, a running echo or a
  // picture not yet placed.
  RegisterMode(kImageMenuMode, DefineMode<TImageMenuState, void>(Enter, Step, Cancel));
}

}  // namespace kv
