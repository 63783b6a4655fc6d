#pragma once
// Two display aids of the editing commands. The highlight shows chosen entities in the highlight
// colour and line type and keeps them in selection set 10, so that all of them can be switched
// back at once. The edit frame is a rectangle with eight grips (four corners, four edge middles)
// that a command shows around what it edits and asks which grip the user pressed.
//
// Everything is drawn through the display's ports: the entities in the screen context
// (TEchoDrawPort::DrawEntityInMode), the frame in exclusive-or world lines, so drawing it twice
// takes it off the screen again.
#include <array>
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kHighlightSelectionSet = 10;

// on: with mark the entity joins set 10; its normal look is erased and it is drawn highlighted.
// Off: with mark it leaves set 10; its highlighted look is erased and, with redraw, it is drawn
// again in its normal look. The record's set word follows the marking.
void DrawEntityHighlight(bool on, TEntityRecord& record, bool mark, bool redraw);
// Every member of set 10: it leaves the set with unmark, its highlighted look is erased with
// eraseHighlight, and it is drawn in its normal look with drawNormal.
void WalkHighlightSet(bool unmark, bool drawNormal, bool eraseHighlight);
// WalkHighlightSet erasing the highlight, between the display's begin and end of drawing.
void RedrawSelectionHighlight(bool unmark, bool drawNormal);
// Set 10 emptied without drawing.
void ForgetHighlight();

// The drawing setting that is 1 while an edit frame exists.
inline constexpr int kEditFrameSettingAt = 1398;

// Grip codes: corners 1 upper left, 2 upper right, 3 lower left, 4 lower right; edge middles 5
// left, 6 upper, 7 right, 8 lower (with the first corner the lower left); 0 no grip.
class TEditFrame {
 public:
  static constexpr int kGripCount = 8;

  // Create: grips 3 pixels, shown, the frame not drawn; the drawing setting is saved and set to 1.
  TEditFrame();
  // Destroy: hidden, the setting restored.
  ~TEditFrame();
  TEditFrame(const TEditFrame&) = delete;
  TEditFrame& operator=(const TEditFrame&) = delete;

  // Draws it in exclusive-or and flips the drawn flag.
  void Toggle();
  void Show();
  void Hide();
  // The grips are tried in order 0 to 7; the first within (grip size + 2) pixels of the point in
  // x, y and z wins: its code, and the point moved onto it. 0 when none.
  int HitGrip(TVec3& point) const;
  void SetCorners(const TVec3& corner1, const TVec3& corner2);
  void SetShowGrips(bool on);

  bool Drawn() const { return drawn_; }
  const TVec3& Grip(int i) const { return grips_[static_cast<std::size_t>(i)]; }

 private:
  void ComputeGrips();

  std::uint8_t savedSetting_ = 0;
  std::array<TVec3, kGripCount + 1> grips_{};  // the ninth closes the outline
  std::int16_t gripSize_ = 3;                  // half size, pixels
  TVec3 corner1_{}, corner2_{};
  bool drawn_ = false;
  bool showGrips_ = true;
};

}  // namespace kv
