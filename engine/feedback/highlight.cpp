/*
 * Shows entities in a highlighted look and draws an editing frame with grips, both through the
 * display ports. Entity highlighting erases one look and draws the other, and a selection set
 * remembers the marked entities so that a later walk can restore them together. The frame works
 * differently: it is drawn in exclusive-or, so one toggle serves for both showing and hiding. Its
 * corners and grip visibility may therefore change only while it is off the screen, and the
 * setters hide it first and show it again afterwards.
 */
#include "engine/feedback/highlight.h"

#include <cmath>

#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/feedback/hit_tests.h"
#include "engine/ports/display.h"

namespace kv {
namespace {

constexpr std::int16_t kEraseMode = 0;
constexpr std::int16_t kDrawMode = 1;
constexpr std::int16_t kFrameColour = 1;
constexpr std::int16_t kHighlightXorMode = -1;
// Grip codes by grip number.
constexpr int kGripCodes[TEditFrame::kGripCount] = {3, 5, 1, 6, 2, 7, 4, 8};

TDisplayContext HighlightContext() {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::screen);
  return context;
}

// Entities outside every layer (sub-contours, members drawn alone) get no pick identifier.
void DrawLook(TDisplayContext& context, const TEntityRecord& record, bool highlighted, std::int16_t mode) {
  // Set on each call, so one context can serve for both looks in turn.
  context.highlight = highlighted ? 1 : 0;
  EchoDrawPort().DrawEntityInMode(context, record, mode, !IsNilAddress(record.layer));
}

double FramePixel() { return CursorViewPort().CursorView().pixelSize; }

}  // namespace

// The old look is erased before the new one is drawn, because the two share the same places and a
// later erase would damage the new picture. Without mark only the picture changes and the set
// stays as it is.
void DrawEntityHighlight(bool on, TEntityRecord& record, bool mark, bool redraw) {
  TDisplayContext context = HighlightContext();
  if (on) {
    if (mark) AddToSelectionSet(kHighlightSelectionSet, record);
    DrawLook(context, record, false, kEraseMode);
    context.drawContents = 1;
    DrawLook(context, record, true, kDrawMode);
    return;
  }
  if (mark) RemoveFromSelectionSet(kHighlightSelectionSet, record);
  context.drawContents = 1;
  DrawLook(context, record, true, kEraseMode);
  if (redraw) DrawLook(context, record, false, kDrawMode);
}

void WalkHighlightSet(bool unmark, bool drawNormal, bool eraseHighlight) {
  if (!unmark && !drawNormal && !eraseHighlight) return;
  TDisplayContext context = HighlightContext();
  context.drawContents = 1;
  ForEachSelectionMember(kHighlightSelectionSet, [&](TEntityRecord& record) {
    // The member leaves the set while the set is being walked, so the walk has to tolerate removal
    // of its current member. The record itself is still used for drawing afterwards.
    if (unmark) RemoveFromSelectionSet(kHighlightSelectionSet, record);
    if (eraseHighlight) DrawLook(context, record, true, kEraseMode);
    if (drawNormal) DrawLook(context, record, false, kDrawMode);
    return true;
  });
}

void RedrawSelectionHighlight(bool unmark, bool drawNormal) {
  EchoDrawPort().BeginDraw();
  WalkHighlightSet(unmark, drawNormal, true);
  EchoDrawPort().EndDraw();
}

void ForgetHighlight() { WalkHighlightSet(true, false, false); }

// ---- Edit frame ----------------------------------------------------------------------------------

TEditFrame::TEditFrame() {
  // Frames that overlap in time must be destroyed in reverse order: a second frame saves the 1 of
  // the first and puts it back, and the first then restores the original value.
  savedSetting_ = DrawingSettings().Byte(kEditFrameSettingAt);
  DrawingSettings().SetByte(kEditFrameSettingAt, 1);
  ComputeGrips();
}

TEditFrame::~TEditFrame() {
  Hide();
  DrawingSettings().SetByte(kEditFrameSettingAt, savedSetting_);
}

void TEditFrame::ComputeGrips() {
  const TVec3& c1 = corner1_;
  const TVec3& c2 = corner2_;
  // Both corners on the first corner's side take its height (a stale height would keep HitGrip
  // from finding the upper-left grip of a frame above the ground).
  grips_[0] = {c1.x, c1.y, c1.z};
  grips_[2] = {c1.x, c2.y, c1.z};
  grips_[4] = {c2.x, c2.y, c2.z};
  grips_[6] = {c2.x, c1.y, c2.z};
  // Even grips are corners and odd ones the middles between their neighbours; for grip 7 the
  // modulo wraps 8 to 0. Corners (0, 0) and (10, 6) give grip 1 at (0, 3) and grip 7 at (5, 0).
  for (int i = 1; i < kGripCount; i += 2) {
    grips_[static_cast<std::size_t>(i)] =
        MidPoint(grips_[static_cast<std::size_t>(i - 1)], grips_[static_cast<std::size_t>((i + 1) % kGripCount)]);
  }
  grips_[kGripCount] = grips_[0];
}

void TEditFrame::Toggle() {
  drawn_ = !drawn_;
  TEchoDrawPort& port = EchoDrawPort();
  port.BeginDraw();
  for (int i = 0; i < kGripCount; i += 2) {
    const TVec3& a = grips_[static_cast<std::size_t>(i)];
    const TVec3& b = grips_[static_cast<std::size_t>(i + 2)];
    port.DrawWorldLine(kFrameColour, kHighlightXorMode, a.x, a.y, b.x, b.y);
  }
  if (showGrips_) {
    const double h = gripSize_ * FramePixel();
    // Stops before the ninth entry, which repeats grip 0: drawing that square twice would take it
    // off the screen again.
    for (int i = 0; i < kGripCount; ++i) {
      const TVec3& g = grips_[static_cast<std::size_t>(i)];
      port.DrawWorldLine(kFrameColour, kHighlightXorMode, g.x - h, g.y - h, g.x + h, g.y - h);
      port.DrawWorldLine(kFrameColour, kHighlightXorMode, g.x + h, g.y - h, g.x + h, g.y + h);
      port.DrawWorldLine(kFrameColour, kHighlightXorMode, g.x + h, g.y + h, g.x - h, g.y + h);
      port.DrawWorldLine(kFrameColour, kHighlightXorMode, g.x - h, g.y + h, g.x - h, g.y - h);
    }
  }
  port.EndDraw();
}

void TEditFrame::Show() {
  if (!drawn_) Toggle();
}

void TEditFrame::Hide() {
  if (drawn_) Toggle();
}

// Neither the drawn flag nor the grip visibility is consulted. With a pixel of 0.1 the tolerance
// is (3 + 2) * 0.1 = 0.5. Where grips lie close together the lowest number wins, and on a miss the
// point is left unchanged.
int TEditFrame::HitGrip(TVec3& point) const {
  const double tolerance = (gripSize_ + 2) * FramePixel();
  for (int i = 0; i < kGripCount; ++i) {
    const TVec3& g = grips_[static_cast<std::size_t>(i)];
    if (std::fabs(double{g.x} - point.x) <= tolerance && std::fabs(double{g.y} - point.y) <= tolerance &&
        std::fabs(double{g.z} - point.z) <= tolerance) {
      point = g;
      return kGripCodes[i];
    }
  }
  return 0;
}

void TEditFrame::SetCorners(const TVec3& corner1, const TVec3& corner2) {
  const bool wasDrawn = drawn_;
  // Must run while the old grips are still stored, since erasing repeats exactly those strokes.
  Hide();
  corner1_ = corner1;
  corner2_ = corner2;
  ComputeGrips();
  if (wasDrawn) Show();
}

void TEditFrame::SetShowGrips(bool on) {
  if (on == showGrips_) return;
  const bool wasDrawn = drawn_;
  Hide();
  showGrips_ = on;
  if (wasDrawn) Show();
}

}  // namespace kv
