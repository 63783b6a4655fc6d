/*
 * Runs the scaling dialogue as a state machine in which op is the current step. Issue asks for
 * what the step needs, and HandleEvent takes the answer, moves op on and calls Issue again, until
 * op 0 leaves. Step 1 branches into three paths: 2, 12, 22 drags a grip; 3, 13, 23, 33 takes a
 * typed size; 4, 14, 24, 34, 44 maps a reference rectangle. Each path ends by storing corners in
 * the chosen slot and calling Changed. While a point is awaited, DrawEcho moves the frame current_
 * points to, starting from the corners ShowFrame or HandlePoint left in frameLow_ and frameHigh_.
 */
#include "render/images/bmp_scale_menu.h"

#include <algorithm>
#include <cmath>

#include "database/drawing/zoom_table.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "geometry/tolerance.h"
#include "platform/text/codepages.h"
#include "render/images/image_slots.h"

namespace kv {
namespace {
namespace bmp_scale {

constexpr int kMenuNumber = 751;
// Multiplied by the world size of a pixel before use, so the limit stays the same on the screen at
// every zoom: at 0.5 drawing units a pixel it is 8 units.
constexpr float kMinimumPixels = 16;
// Compared with the squared length of the diagonal, so a diagonal of up to 0.001 counts as
// degenerate.
constexpr double kDegenerateDiagonal = 1e-6;
// The device settings' scale correction is kept in the configuration's unit.
constexpr float kScaleCorrectionUnit = 0.4725f;

TVec3 Flat(const TVec3& p) { return MakeVec(p.x, p.y, 0); }

// Both results are computed before either is assigned, because high still needs the old a. (4, 2)
// and (0, 0) become (0, 0) and (4, 2); z is dropped.
void Order(TVec3& a, TVec3& b) {
  const TVec3 low = MakeVec(std::min(a.x, b.x), std::min(a.y, b.y), 0);
  const TVec3 high = MakeVec(std::max(a.x, b.x), std::max(a.y, b.y), 0);
  a = low;
  b = high;
}

bool InSlot(std::int16_t slot, const TVec3& p) {
  int n = 0;
  return ImageSlotAt(ImageSlots(), p, n) && n == slot;
}

}  // namespace bmp_scale
}  // namespace

// The side or corner opposite the grip stays fixed. Corner grips read only p.x and derive the
// height from the width, so the minimum m limits their width alone: stopped at 16 wide with a =
// 0.5, the frame is 8 high. Edge grips leave the other direction as it is, and an unknown grip
// changes nothing.
void DragFrameCorners(int grip, const TVec3& p, float a, float m, TVec3& low, TVec3& high) {
  float x1 = low.x, y1 = low.y, x2 = high.x, y2 = high.y;
  switch (grip) {
    case 1: x1 = std::min(p.x, x2 - m); y2 = y1 + (x2 - x1) * a; break;
    case 2: x2 = std::max(p.x, x1 + m); y2 = y1 + (x2 - x1) * a; break;
    case 3: x1 = std::min(p.x, x2 - m); y1 = y2 - (x2 - x1) * a; break;
    case 4: x2 = std::max(p.x, x1 + m); y1 = y2 - (x2 - x1) * a; break;
    case 5: x1 = std::min(p.x, x2 - m); break;
    case 6: y2 = std::max(p.y, y1 + m); break;
    case 7: x2 = std::max(p.x, x1 + m); break;
    case 8: y1 = std::min(p.y, y2 - m); break;
    default: return;
  }
  low = MakeVec(x1, y1, low.z);
  high = MakeVec(x2, y2, high.z);
}

bool MapReferenceRectangle(const TVec3& picture1, const TVec3& picture2, const TVec3& drawing1,
                           const TVec3& drawing2, TVec3& lowerLeft, TVec3& upperRight) {
  TVec3 a = picture1, a2 = picture2, b = drawing1, b2 = drawing2;
  // With both rectangles ordered, their diagonals point up and to the right whichever way the
  // corners were picked, so the picking order cannot turn the mapping.
  bmp_scale::Order(a, a2);
  bmp_scale::Order(b, b2);
  const double dx = a2.x - a.x, dy = a2.y - a.y, ex = b2.x - b.x, ey = b2.y - b.y;
  const double n = dx * dx + dy * dy;
  if (std::fabs(n) <= bmp_scale::kDegenerateDiagonal) return false;
  // t and u are the scaled cosine and sine of the turn that carries diagonal (dx, dy) onto (ex,
  // ey); v and w then bring the first corners together. For (4, 2) onto (2, 4), n = 20, t = 16 /
  // 20 = 0.8 and u = -12 / 20 = -0.6.
  const double t = (dx * ex + dy * ey) / n;
  const double u = (-dx * ey + dy * ex) / n;
  const double v = b.x - a.x * t - a.y * u;
  const double w = b.y - a.y * t + a.x * u;
  const auto map = [&](const TVec3& p) {
    return MakeVec(static_cast<float>(t * p.x + u * p.y + v), static_cast<float>(-u * p.x + t * p.y + w), 0);
  };
  TVec3 low = map(lowerLeft), high = map(upperRight);
  // A turn can swap the corners' order: with t = 0.8, u = -0.6 and no shift, (0, 0)-(1, 10) maps
  // to (0, 0) and (-5.2, 8.6), which is stored as (-5.2, 0)-(0, 8.6).
  bmp_scale::Order(low, high);
  lowerLeft = low;
  upperRight = high;
  return true;
}

bool TypedUpperRight(const TVec3& lowerLeft, float width, float height, float scaleCorrection, float zoom,
                     float pickedZoom, float pixelSize, TVec3& upperRight) {
  if (scaleCorrection == 0 || pickedZoom == 0) return false;
  // k is the drawing length of one typed unit. With zoom 2, picked zoom 4, pixel size 1 and
  // correction 0.5 it is 2 / 4 * 1 / 0.5 = 1, so 100 by 50 from (10, 20) ends at (110, 70).
  const double k = double{zoom} / pickedZoom * pixelSize / scaleCorrection;
  const double x = lowerLeft.x + width * k, y = lowerLeft.y + height * k;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  upperRight = MakeVec(static_cast<float>(x), static_cast<float>(y), 0);
  return true;
}

TBmpScaleMenu::TBmpScaleMenu() = default;

TBmpScaleMenu::~TBmpScaleMenu() {
  if (pictureFrame_) pictureFrame_->Hide();
  if (drawingFrame_) drawingFrame_->Hide();
}

void TBmpScaleMenu::Start() {
  slot_ = -1;
  current_ = nullptr;
  pictureFrame_.reset();
  drawingFrame_.reset();
  aspect_ = 1;
  op = 1;
  Issue();
}

// Taken from the stored corners, and again after every drag, because an edge grip changes the
// proportions: 20 by 10 gives 0.5, and pulling the top to a height of 30 gives 1.5. A slot of no
// width gets 1 instead of a division by zero.
void TBmpScaleMenu::TakeAspect() {
  const TImageSlot* slot = ImageSlots().Slot(slot_);
  if (!slot) return;
  const float w = std::fabs(slot->upperRight.x - slot->lowerLeft.x);
  aspect_ = w != 0 ? std::fabs(slot->upperRight.y - slot->lowerLeft.y) / w : 1.0f;
}

// The frame is hidden before its corners change. Only the current frame's corners are copied for
// the echo, so current_ has to be set before this is called for a frame that will be dragged.
void TBmpScaleMenu::ShowFrame(TEditFrame& frame, const TVec3& a, const TVec3& b, bool grips) {
  frame.Hide();
  frame.SetShowGrips(grips);
  frame.SetCorners(a, b);
  if (&frame == current_) {
    frameLow_ = a;
    frameHigh_ = b;
  }
  frame.Show();
}

void TBmpScaleMenu::HideFrame(std::unique_ptr<TEditFrame>& frame) {
  if (!frame) return;
  frame->Hide();
  // current_ does not own the frame; it is cleared before the frame is freed so that DrawEcho
  // cannot reach a deleted one.
  if (current_ == frame.get()) current_ = nullptr;
  frame.reset();
}

// The answer arrives in point_, and next_ is the mode NextMode returns while op is not 0. An echo
// is asked for only in steps 22, 24 and 44, where a frame follows the cursor.
void TBmpScaleMenu::AskPoint(std::int16_t prompt, bool echo) {
  ShowPromptMessage(prompt);
  if (echo) ShowEchoAtCursor();
  RequestGetPoint(kKeepDisplayMode, point_, next_);
}

void TBmpScaleMenu::AskPointText(const char* prompt, bool echo) {
  SetInputLineText(platform::Utf8ToOem(prompt));
  if (echo) ShowEchoAtCursor();
  RequestGetPoint(kKeepDisplayMode, point_, next_);
}

void TBmpScaleMenu::Issue() {
  const TImageSlot* slot = ImageSlots().Slot(slot_);
  // The steps named here keep the key menu as it stands: 1 builds its own, 33 goes on with that of
  // 23, and 14 to 44 with the one set at step 4.
  if (op != 1 && op != 5 && op != 33 && op != 14 && op != 24 && op != 34 && op != 44) ClearMenuShowExitKey();
  switch (op) {
    case 1:
      ClearKeyMenu();
      SetMenuNumber(bmp_scale::kMenuNumber);
      StatusPort().SetInfoText("");
      SetKeyLabel(1, Msg(4079), true);
      SetKeyLabel(2, Msg(4080), true);
      SetKeyLabel(3, Msg(4112), true);
      ShowExitKey();
      AskPoint(Msg(1974), false);
      return;
    case 2:
    case 3:
    case 4:
      // Only hidden, not freed: the frame object is used again once a picture is picked.
      if (pictureFrame_) pictureFrame_->Hide();
      AskPoint(Msg(1978), false);
      return;
    // Deals with a key that ended a point request. The back key asks the return step again; this
    // cannot recurse further, since KeyAnswer is never given 5 as the return step. Another key is
    // passed on as a global command, after which HandleEvent leaves.
    case 5:
      if (key_ == kBackKey) {
        op = returnStep_;
        Issue();
        return;
      }
      globalCommand_ = key_;
      RequestGlobalCommand(key_, globalCommand_, next_);
      return;
    case 12:
      // The corners come from the slot, not from the echo, so a drag given up with the back key
      // shows the picture's stored frame again.
      if (pictureFrame_ && slot) ShowFrame(*pictureFrame_, slot->lowerLeft, slot->upperRight, true);
      AskPoint(Msg(6779), false);
      return;
    case 22: AskPoint(Msg(3048), true); return;
    case 13: RequestGetLength(&width_, Msg(6827), 1, length_, next_); return;
    case 23: RequestGetLength(&height_, Msg(6828), 1, length_, next_); return;
    case 33:
      ShowPromptMessage(Msg(295));
      RequestScalePick(&scaleIndex_, scalePick_, next_);
      return;
    case 14:
      if (pictureFrame_ && slot) ShowFrame(*pictureFrame_, slot->lowerLeft, slot->upperRight, true);
      AskPointText("VYBER: Prvni roh referencniho obdelnika pro PixlObr", false);
      return;
    case 24:
      if (pictureFrame_) ShowFrame(*pictureFrame_, picture1_, picture1_, false);
      AskPointText("VYBER: Druhy roh referencniho obdelnika pro PixlObr", true);
      return;
    case 34: AskPointText("VÝBĚR: První bod obdélníka ve výkrese.", false); return;
    case 44:
      if (drawingFrame_) ShowFrame(*drawingFrame_, drawing1_, drawing1_, false);
      AskPointText("VÝBĚR: Druhý bod obdélníka ve výkrese.", true);
      return;
    default: op = 0; return;
  }
}

// Only records the key; it is acted on when HandleEvent calls Issue at its end.
void TBmpScaleMenu::KeyAnswer(std::int16_t key, std::int16_t returnStep) {
  key_ = key;
  returnStep_ = returnStep;
  op = 5;
}

void TBmpScaleMenu::HandleEvent() {
  // Whatever came, the rubber band of the step asked before is taken away first.
  TakeEchoBack();
  switch (op) {
    case 1:
      // This step is answered by keys alone; a point or another key leaves op at 1, and the menu
      // is asked again.
      if (point_.kind == kPointKeyEnded) {
        switch (point_.key) {
          case kKeyF1: op = 2; break;
          case kKeyF1 + 1: op = 3; break;
          case kKeyF1 + 2: op = 4; break;
          case kBackKey: op = 0; break;
          default: break;
        }
      }
      break;
    case 5: op = 0; break;
    case 13:
      op = length_.endKey == kBackKey ? 3 : 23;
      break;
    case 23:
      op = length_.endKey == kBackKey ? 13 : 33;
      break;
    case 33:
      if (scalePick_.cancelled) {
        op = 23;
      } else {
        StoreTypedSize();
        op = 1;
      }
      break;
    default:
      if (point_.kind == kPointKeyEnded) {
        // The step the back key returns to, one back along its path; the last value is for step
        // 44. Going from 44 to 34 keeps the picture's reference corners, so only the drawing
        // rectangle is given anew.
        const std::int16_t back = op == 2 || op == 3 || op == 4 ? 1
                                  : op == 12                    ? 2
                                  : op == 22                    ? 12
                                  : op == 14                    ? 4
                                  : op == 24                    ? 14
                                  : op == 34                    ? 24
                                                                : 34;
        KeyAnswer(point_.key, back);
      } else {
        HandlePoint(MakeVec(point_.point[0], point_.point[1], point_.point[2]));
      }
      break;
  }
  // Nothing is asked any more: with op at 0, NextMode returns kModeLeave.
  if (op == 0) {
    HideFrame(pictureFrame_);
    HideFrame(drawingFrame_);
    return;
  }
  Issue();
}

// Returning without changing op makes HandleEvent ask the same step again, which is how a point
// outside the picture is refused. Step 3 differs: a miss there goes back to the menu.
void TBmpScaleMenu::HandlePoint(const TVec3& p) {
  int n = 0;
  switch (op) {
    case 2:
      if (!ImageSlotAt(ImageSlots(), p, n)) return;
      slot_ = static_cast<std::int16_t>(n);
      TakeAspect();
      if (!pictureFrame_) pictureFrame_ = std::make_unique<TEditFrame>();
      current_ = pictureFrame_.get();
      StatusPort().SetInfoText("");
      op = 12;
      return;
    case 3:
      if (!ImageSlotAt(ImageSlots(), p, n)) {
        op = 1;
        return;
      }
      slot_ = static_cast<std::int16_t>(n);
      if (!pictureFrame_) pictureFrame_ = std::make_unique<TEditFrame>();
      current_ = pictureFrame_.get();
      {
        // Shown here because step 13 only asks for a length and draws no frame itself.
        const TImageSlot& slot = *ImageSlots().Slot(slot_);
        ShowFrame(*pictureFrame_, slot.lowerLeft, slot.upperRight, true);
      }
      op = 13;
      return;
    case 4:
      if (!ImageSlotAt(ImageSlots(), p, n)) return;
      slot_ = referenceSlot_ = static_cast<std::int16_t>(n);
      if (!pictureFrame_) pictureFrame_ = std::make_unique<TEditFrame>();
      current_ = pictureFrame_.get();
      op = 14;
      return;
    case 12: {
      TVec3 at = p;
      const int code = pictureFrame_ ? pictureFrame_->HitGrip(at) : 0;
      if (code == 0) {
        ShowInfoMessage(Msg(1057));
        return;
      }
      grip_ = static_cast<std::uint8_t>(code);
      current_ = pictureFrame_.get();
      StatusPort().SetInfoText("");
      op = 22;
      return;
    }
    case 22: EndGripDrag(p); return;
    case 14:
      if (!bmp_scale::InSlot(slot_, p)) return;
      picture1_ = bmp_scale::Flat(p);
      current_ = pictureFrame_.get();
      grip_ = 3;
      op = 24;
      return;
    case 24:
      if (!bmp_scale::InSlot(slot_, p)) return;
      picture2_ = bmp_scale::Flat(p);
      if (pictureFrame_) ShowFrame(*pictureFrame_, picture1_, picture2_, false);
      op = 34;
      return;
    case 34:
      drawing1_ = bmp_scale::Flat(p);
      drawingFrame_ = std::make_unique<TEditFrame>();
      drawingFrame_->SetShowGrips(false);
      current_ = drawingFrame_.get();
      // The echo starts from a frame shrunk to the first corner, not from the corners of the
      // picture's frame.
      frameLow_ = frameHigh_ = drawing1_;
      grip_ = 3;
      op = 44;
      return;
    case 44:
      drawing2_ = bmp_scale::Flat(p);
      HideFrame(pictureFrame_);
      HideFrame(drawingFrame_);
      StoreReferenceMapping();
      op = 1;
      return;
    default: return;
  }
}

// The dragged corners are kept from one call to the next. This adds up no drift, because each grip
// is computed from the point and the side that stays fixed. With showing false the frame is only
// taken away.
void TBmpScaleMenu::DrawEcho(const TVec3& point, bool showing) {
  if (!current_) return;
  current_->Hide();
  if (!showing) return;
  const float m = bmp_scale::kMinimumPixels * GeometryState().WorldPixelSize;
  DragFrameCorners(grip_, point, aspect_, m, frameLow_, frameHigh_);
  current_->SetCorners(frameLow_, frameHigh_);
  current_->Show();
}

void TBmpScaleMenu::EndGripDrag(const TVec3& p) {
  TImageSlotTable& slots = ImageSlots();
  if (!pictureFrame_ || !slots.Slot(slot_)) {
    op = 12;
    return;
  }
  pictureFrame_->Hide();
  const float m = bmp_scale::kMinimumPixels * GeometryState().WorldPixelSize;
  // Computed once more for the point actually given, so the stored size does not depend on where
  // the last echo was drawn.
  DragFrameCorners(grip_, p, aspect_, m, frameLow_, frameHigh_);
  // Part 3 writes the lower-left corner and part 2 the upper-right one.
  SetImageSlotCornerPart(slots, slot_, frameLow_, 3);
  SetImageSlotCornerPart(slots, slot_, frameHigh_, 2);
  TakeAspect();
  Changed();
  op = 12;
}

// Called after the new corners are in the slot, since the picture is drawn and its attributes are
// written from there.
void TBmpScaleMenu::Changed() {
  TImageSlotTable& slots = ImageSlots();
  DrawImageSlot(slots, slot_);
  WriteImageAttributes(slots, slot_);
  RegenerateDrawing();
}

void TBmpScaleMenu::StoreTypedSize() {
  TImageSlotTable& slots = ImageSlots();
  TImageSlot* slot = slots.Slot(slot_);
  if (pictureFrame_) pictureFrame_->Hide();
  if (!slot) return;
  const TZoomTable& table = ZoomTable();
  pickedZoom_ = table.Factor(scaleIndex_);
  // A slot with neither a loaded nor a streamed picture keeps its size, and no message is shown.
  if (!slot->picture && !slot->streamed) return;
  TVec3 upperRight = slot->upperRight;
  if (!TypedUpperRight(slot->lowerLeft, width_, height_, Dev().scaleCorrect * bmp_scale::kScaleCorrectionUnit,
                       table.CurrentFactor(), pickedZoom_, GeometryState().WorldPixelSize, upperRight)) {
    ShowInfoMessage(Msg(2564));
    return;
  }
  // Only the upper-right corner is written, so the picture grows or shrinks from its lower-left
  // corner.
  SetImageSlotCornerPart(slots, slot_, upperRight, 2);
  Changed();
}

void TBmpScaleMenu::StoreReferenceMapping() {
  TImageSlotTable& slots = ImageSlots();
  TImageSlot* slot = slots.Slot(slot_);
  if (!slot) return;
  // The mapping works on copies; a degenerate reference rectangle leaves the slot untouched and
  // nothing is redrawn.
  TVec3 low = slot->lowerLeft, high = slot->upperRight;
  if (!MapReferenceRectangle(picture1_, picture2_, drawing1_, drawing2_, low, high)) return;
  SetImageSlotCornerPart(slots, slot_, low, 3);
  SetImageSlotCornerPart(slots, slot_, high, 2);
  Changed();
}

}  // namespace kv
