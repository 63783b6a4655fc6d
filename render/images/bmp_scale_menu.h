#pragma once
// The image scaling object the raster image menu runs as a command object (mode 1098): it changes a
// placed picture's size and place by dragging the grips of a frame around it, by a typed width and
// height at a chosen drawing scale, or by mapping a reference rectangle inside the picture onto a
// rectangle in the drawing (scale and turn; the slot keeps the axis-parallel box of the result).
#include <cstdint>
#include <memory>

#include "engine/core/command_objects.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/vectors.h"

namespace kv {

// The frame's corners after dragging grip `grip` (1..8) to point p: corner grips keep the aspect
// ratio a (height over width), edge grips stretch one side; no side gets shorter than minSize.
void DragFrameCorners(int grip, const TVec3& p, float aspect, float minSize, TVec3& lowerLeft,
                      TVec3& upperRight);
// The similarity that maps the picture rectangle's first corner onto the drawing rectangle's and
// the picture's diagonal onto the drawing's, applied to the slot's corners: the axis-parallel box
// of the two results. false, and nothing changed, for a reference diagonal shorter than 1e-6.
bool MapReferenceRectangle(const TVec3& picture1, const TVec3& picture2, const TVec3& drawing1,
                           const TVec3& drawing2, TVec3& lowerLeft, TVec3& upperRight);
// The slot's new upper-right corner for a typed width and height at a picked scale: false, and the
// corner left, when the scale correction or the scale's zoom factor is 0 (or the result is no
// number).
bool TypedUpperRight(const TVec3& lowerLeft, float width, float height, float scaleCorrection, float zoom,
                     float pickedZoom, float pixelSize, TVec3& upperRight);

class TBmpScaleMenu final : public TCustomMenu {
 public:
  TBmpScaleMenu();
  ~TBmpScaleMenu() override;

  void Start() override;
  void HandleEvent() override;
  std::int16_t NextMode() override { return op == 0 ? kModeLeave : next_; }
  void DrawEcho(const TVec3& point, bool showing) override;

  std::int16_t Slot() const { return slot_; }
  std::uint8_t GripCode() const { return grip_; }
  float Aspect() const { return aspect_; }

 private:
  void Issue();
  void HandlePoint(const TVec3& p);
  void KeyAnswer(std::int16_t key, std::int16_t returnStep);
  void AskPoint(std::int16_t prompt, bool echo);
  void AskPointText(const char* prompt, bool echo);
  void TakeAspect();
  void ShowFrame(TEditFrame& frame, const TVec3& a, const TVec3& b, bool grips);
  void HideFrame(std::unique_ptr<TEditFrame>& frame);
  void EndGripDrag(const TVec3& p);
  void StoreTypedSize();
  void StoreReferenceMapping();
  void Changed();

  std::int16_t returnStep_ = 0;
  std::int16_t globalCommand_ = 0;
  std::int16_t scaleIndex_ = 0;
  TEditFrame* current_ = nullptr;
  std::unique_ptr<TEditFrame> pictureFrame_, drawingFrame_;
  // The current frame's corners, as the echo moves them.
  TVec3 frameLow_{}, frameHigh_{};
  std::uint8_t grip_ = 0;
  std::int16_t referenceSlot_ = 0;
  std::int16_t slot_ = -1;
  TVec3 picture1_{}, picture2_{}, drawing1_{}, drawing2_{};
  float width_ = 0, height_ = 0;
  float pickedZoom_ = 0;
  float aspect_ = 1;
  std::int16_t key_ = 0;
  TPointRequest point_;
  TLengthRequest length_;
  TScalePickRequest scalePick_;
  std::int16_t next_ = kModeLeave;
};

}  // namespace kv
