#pragma once
// The bird's-eye window's placement: whether it is shown and where its rectangle lies on the
// screen (device pixels, y upward: left, bottom, right, top), kept in vxad.cfg ([ROOT] BIRDEYE and
// BIRDEYE_LEFT .. BIRDEYE_TOP), fitted to the screen area, and handed to the bird's-eye inset of
// the display with the view data in its requests.
//
// The record is allocated at start-up (AllocBirdEye); nothing happens while it is absent. Every
// request answers the inset's status (0 done; -1, -1000 or -1001 failures) and never throws, so
// that a device without the window neither stops the shutdown nor loses the placement.
#include <cstdint>

#include "display/views/birds_eye_inset.h"

namespace kv {

struct TBirdEye {
  bool shown = false;
  std::int16_t left = 1;
  std::int16_t bottom = 1;
  std::int16_t right = 10;
  std::int16_t top = 10;
};

// False when memory is exhausted.
bool AllocBirdEye();
void FreeBirdEye();
// nullptr before AllocBirdEye.
TBirdEye* BirdEyeRecord();

// Not shown; the four sides as stored when all four read, else fitted to the screen from those
// that read and the defaults (1, 1, 10, 10) for the rest. An unreadable file is no error.
void LoadBirdEyePlacement();
// BIRDEYE and the four sides written to vxad.cfg (every other key kept), then the window closed;
// a file that cannot be written only closes it.
void SaveBirdEyePlacement();

// Inside the screen area (bounds included) with left < right and bottom < top.
bool RectInsideScreen(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top);
// Moved onto the screen where it sticks out; replaced by a small rectangle around the middle of the
// view area when it still does not fit.
void FitRectToScreen(std::int16_t& left, std::int16_t& bottom, std::int16_t& right, std::int16_t& top);
// The rectangle, fitted when it is not inside the screen, into the record.
void PlaceBirdEye(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top);
// While shown: (x, y) in the rectangle, bounds included.
bool IsInBirdEye(std::int16_t x, std::int16_t y);

// shown := BIRDEYE of vxad.cfg (false when it cannot be read); then request 1.
std::int32_t ShowBirdEye();
std::int32_t UpdateBirdEye();
std::int32_t RefreshBirdEye();
// The inset's shown state into shown.
std::int32_t QueryBirdEye(bool& shown);
// A pointer event; the answer in the record (flags[0]: a zoom window in point1, point2).
std::int32_t BirdEyeEvent(TBirdsEyeEventRecord& event);
std::int32_t CloseBirdEye();

// The operations of the function-key relay (mode 1091). Each answers false (does nothing) while
// the record is absent. The window is the inset over the drawing window: it takes no keys and no
// window of its own, so hiding it while the main window asks for corners is only a question of
// its state, and a click in it is its one event.
bool BirdOpen();
void BirdClose();
bool BirdShow();
// shown := 0, then the window's shown state.
bool BirdHide(std::uint8_t& shown);
struct TBirdEventExchange {
  // in: the key index (KeyIndexOfCode), the input position, the last key code and extra word; a
  // click in the window at the position when `click` is set
  std::int32_t keyIndex = 0;
  std::int16_t x = 0, y = 0, keyCode = 0, extra = 0;
  bool click = false;
  // out: the zoom window's corners (world), the key label request and the event flags (zoom,
  // close, key wanted, clear key menu, label a key, repaint key menu)
  double point1[2] = {}, point2[2] = {};
  std::int16_t label[5] = {};
  std::uint8_t flags[6] = {};
};
bool BirdNextEvent(TBirdEventExchange& event);

// The menu's switch: BIRDEYE written with the new state, and the window shown or closed.
void SetBirdEyeShown(bool shown);

// The ports the engine and the display ask: the window's area and shown state, and the redraw's
// update and refresh.
void InstallBirdsEyeServices();
void RemoveBirdsEyeServices();

}  // namespace kv
