/*
 * Turns the view state's height modes into actual heights, describes them in the info line and
 * handles the keys that change them. Modes and heights are read afresh on each call, so a change
 * takes effect at the next one. A height key either sets a mode at once or names a value to be
 * typed; the caller then passes that name to AskTypedHeight and, once the input has returned, to
 * StoreTypedHeight.
 */
#include "model3d/primitives/plane_heights.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
namespace plane_heights {

constexpr std::int16_t kBaseText = Msg(5744);
constexpr std::int16_t kTopText = Msg(5745);
constexpr std::int16_t kThicknessText = Msg(5746);
constexpr std::int16_t kWork1Text = Msg(5592);
constexpr std::int16_t kWork2Text = Msg(5594);
constexpr std::int16_t kWallWork1Text = Msg(5747);
constexpr std::int16_t kWallWork2Text = Msg(5748);

// Adds one label and its length. Calls on the same text build up the info line from left to right,
// both parts bounded by the short string's capacity.
void Append(TShortString& text, std::int16_t message, float length) {
  AppendMessageText(text, kShortStringMax, message);
  AppendLength(text, kShortStringMax, length);
}

}  // namespace plane_heights
}  // namespace

float PlaneFaceHeight() {
  const TWorkingHeights h = WorkingHeights();
  // These case numbers have to agree with ShowPlaneHeightsInfo and with PlaneHeightKey, which
  // stores F1 to F4 as 0 to 3.
  switch (ViewState().PlaneHeightMode()) {
    case 0: return h.base;
    case 1: return ViewState().WorkHeight1();
    case 2: return ViewState().WorkHeight2();
    default: return h.top;
  }
}

TSlabExtent SlabExtent(bool otherFromBase) {
  const TWorkingHeights h = WorkingHeights();
  const float t = ViewState().SolidThickness();
  // The thickness is signed and counted from z. With a base of 100 and a top of 3072, mode 1 and a
  // thickness of 300 reach from 100 to 400, while mode 3 gives {100, 2972} and ignores the typed
  // thickness.
  switch (ViewState().SolidHeightMode()) {
    case 1: return {h.base, t};
    case 2: return {h.top, t};
    case 3: return {h.base, h.top - h.base};
    default: return otherFromBase ? TSlabExtent{h.base, h.top - h.base} : TSlabExtent{h.top, t};
  }
}

TWallHeights WallPlaneHeights() {
  // The working heights are passed on as set, without sorting them.
  if (ViewState().WallPlaneHeightMode() == 1) return {ViewState().WorkHeight1(), ViewState().WorkHeight2()};
  const TWorkingHeights h = WorkingHeights();
  return {h.base, h.top};
}

void ShowPlaneHeightsInfo(bool slab) {
  using namespace plane_heights;
  const TViewState& v = ViewState();
  const TWorkingHeights h = WorkingHeights();
  TShortString text;
  if (!slab) {
    switch (v.PlaneHeightMode()) {
      case 0: Append(text, kBaseText, h.base); break;
      case 1: Append(text, kWork1Text, v.WorkHeight1()); break;
      case 2: Append(text, kWork2Text, v.WorkHeight2()); break;
      default: Append(text, kTopText, h.top); break;
    }
  } else {
    switch (v.SolidHeightMode()) {
      case 1:
        Append(text, kBaseText, h.base);
        Append(text, kThicknessText, v.SolidThickness());
        break;
      case 2:
        Append(text, kTopText, h.top);
        Append(text, kThicknessText, v.SolidThickness());
        break;
      default:
        Append(text, kLowestHeightText, h.base);
        Append(text, kHighestHeightText, h.top);
        break;
    }
  }
  ShowInfoText(text.View());
}

void ShowWallHeightsInfo() {
  using namespace plane_heights;
  const TWallHeights w = WallPlaneHeights();
  // The same test as in WallPlaneHeights, so that the labels belong to the values it returned.
  const bool work = ViewState().WallPlaneHeightMode() == 1;
  TShortString text;
  Append(text, work ? kWallWork1Text : kLowestHeightText, w.low);
  Append(text, work ? kWallWork2Text : kHighestHeightText, w.high);
  ShowInfoText(text.View());
}

THeightKey PlaneHeightKey(std::int16_t key, bool slab) {
  TViewState& v = ViewState();
  if (slab) {
    // Slab modes count from 1 and store the key as it is, whereas face modes count from 0 and
    // store key - 1. A result of none leaves the key to the caller's own handling.
    if (key >= 1 && key <= 3) {
      v.SetSolidHeightMode(key);
      ShowPlaneHeightsInfo(true);
      return THeightKey::picked;
    }
    return key == 4 ? THeightKey::thickness : THeightKey::none;
  }
  if (key >= 1 && key <= 4) {
    v.SetPlaneHeightMode(static_cast<std::int16_t>(key - 1));
    ShowPlaneHeightsInfo(false);
    return THeightKey::picked;
  }
  if (key == 14) return THeightKey::workHeight1;
  if (key == 15) return THeightKey::workHeight2;
  return THeightKey::none;
}

void ShowPlaneHeightKeys(bool slab, const std::int16_t (&faceLabels)[4], const std::int16_t (&slabLabels)[3]) {
  const TViewState& v = ViewState();
  if (slab) {
    for (int i = 0; i < 3; ++i) SetToggleKeyLabel(1 + i, slabLabels[i], v.SolidHeightMode() == i + 1, true);
    SetKeyLabel(4, Msg(4829), true);
    return;
  }
  for (int i = 0; i < 4; ++i) SetToggleKeyLabel(1 + i, faceLabels[i], v.PlaneHeightMode() == i, true);
  SetKeyLabel(14, Msg(4438), true);
  SetKeyLabel(15, Msg(4442), true);
}

void AskTypedHeight(THeightKey which, float& typed, TLengthRequest& block, std::int16_t& result) {
  const TViewState& v = ViewState();
  std::int16_t prompt = Msg(5177);
  // The thickness is the starting case, which the two working heights override together with the
  // prompt. `typed` is handed on by address and read by the plane commands in a later step, so it
  // has to outlive this call.
  typed = v.SolidThickness();
  if (which == THeightKey::workHeight1) prompt = Msg(5188), typed = v.WorkHeight1();
  if (which == THeightKey::workHeight2) prompt = Msg(5195), typed = v.WorkHeight2();
  RequestGetLength(&typed, prompt, 0, block, result);
}

void StoreTypedHeight(THeightKey which, float value) {
  TViewState& v = ViewState();
  switch (which) {
    case THeightKey::thickness: v.SetSolidThickness(value); break;
    case THeightKey::workHeight1: v.SetWorkHeight1(value); break;
    case THeightKey::workHeight2: v.SetWorkHeight2(value); break;
    // none and picked carry no typed value, so nothing changes for them.
    default: break;
  }
}

}  // namespace kv
