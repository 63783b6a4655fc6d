#pragma once
// The bird's-eye inset: the device side of the bird's-eye window. A rectangle of the drawing
// window shows the whole display-list recording, fitted and framed, with the current view's window
// outlined in it; a click in it answers a window of the view's size around the clicked point.
// It draws through a viewport of its own in the display-list driver, so it needs the display list:
// without one every request answers kBirdsEyeUnserved and nothing is drawn.
//
// Request 1 replays the recording into a new rectangle and keeps its picture; 6 (after a repaint)
// and 2 (the view moved within the recording) put the kept picture back and draw the outline over
// it, and replay only when the drawing or the list's space changed since the picture was taken.
// The requests come as records of fixed sizes (the placement in the shell fills them); each answers
// a status, 0 when done, never an exception.
#include <cstddef>
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kBirdsEyeShow = 1;
inline constexpr std::int16_t kBirdsEyeUpdate = 2;
inline constexpr std::int16_t kBirdsEyeEvent = 3;
inline constexpr std::int16_t kBirdsEyeQuery = 4;
inline constexpr std::int16_t kBirdsEyeClose = 5;
inline constexpr std::int16_t kBirdsEyeRefresh = 6;

inline constexpr std::int32_t kBirdsEyeDone = 0;
inline constexpr std::int32_t kBirdsEyeNotShown = -1;
inline constexpr std::int32_t kBirdsEyeUnserved = -1000;
inline constexpr std::int32_t kBirdsEyeBadRequest = -1001;

#pragma pack(push, 1)
// The rectangle in device pixels: left, bottom (the smaller y), right, top.
struct TBirdsEyeRect {
  std::int16_t left = 0, bottom = 0, right = 0, top = 0;
};
// 1: the view window's world width and height, the view area (left, bottom, right, top), the two
// words the system variables' flag picks, the rectangle, and whether to show.
struct TBirdsEyeShowRecord {
  float viewWindow[2] = {};
  std::int16_t viewArea[4] = {};
  std::int16_t extra[2] = {};
  TBirdsEyeRect rect;
  std::uint8_t shown = 0;
  std::uint8_t reserved = 0;
};
// 2: as 1 without the flag's words, and one word of the system variables (the view serial).
struct TBirdsEyeUpdateRecord {
  float viewWindow[2] = {};
  std::int16_t viewArea[4] = {};
  TBirdsEyeRect rect;
  std::int16_t word = 0;
};
// 3: a pointer event in (device pixels, the button, the last key); out the window to zoom to
// (display-list coordinates, point1 the smaller corner), two label words and eight flags, the first
// set when the window is given.
struct TBirdsEyeEventRecord {
  std::int16_t x = 0, y = 0, button = 0, keyCode = 0;
  std::int16_t point1[2] = {};
  std::int16_t point2[2] = {};
  std::int16_t words[2] = {};
  std::uint8_t flags[8] = {};
};
// 4: whether the window is shown, answered in shown.
struct TBirdsEyeQueryRecord {
  float viewWindow[2] = {};
  std::int16_t viewArea[4] = {};
  TBirdsEyeRect rect;
  std::uint8_t shown = 0;
  std::uint8_t reserved = 0;
};
// 5: nothing.
struct TBirdsEyeCloseRecord {
  std::int16_t reserved = 0;
};
// 6: the view window (world minimum and maximum corners) and the rectangle.
struct TBirdsEyeRefreshRecord {
  float viewWindow[4] = {};
  TBirdsEyeRect rect;
  std::int16_t reserved = 0;
};
#pragma pack(pop)

static_assert(sizeof(TBirdsEyeShowRecord) == 30);
static_assert(sizeof(TBirdsEyeUpdateRecord) == 26);
static_assert(sizeof(TBirdsEyeEventRecord) == 28);
static_assert(sizeof(TBirdsEyeQueryRecord) == 26);
static_assert(sizeof(TBirdsEyeCloseRecord) == 2);
static_assert(sizeof(TBirdsEyeRefreshRecord) == 26);

// One request: the record's bytes, of the request's size; another size answers kBirdsEyeBadRequest.
std::int32_t BirdsEyeInsetRequest(std::int16_t code, void* record, std::size_t size);
// The inset can run: the display list is on.
bool BirdsEyeInsetAvailable();
bool BirdsEyeInsetShown();

}  // namespace kv
