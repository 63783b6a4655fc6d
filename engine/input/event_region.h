#pragma once
// A node of the screen-element layer's region tree: one rectangular screen region, the element
// filter its id selects and, for the item elements, the items under the pointer.
#include <cstdint>

namespace kv {

// Item codes are what a click on the item posts as a key; 0 is no item.
struct TItemElementData {
  std::int16_t current = 0;
  std::int16_t hot = 0;      // under the pointer
  std::int16_t pressed = 0;  // under the pointer when button 1 went down
};

// Option bits.
inline constexpr std::uint16_t kRegionRunsFilter = 1;
inline constexpr std::uint16_t kRegionRunsCallback = 2;
// State bits.
inline constexpr std::uint16_t kRegionVisible = 1;
inline constexpr std::uint16_t kRegionHoverable = 2;
inline constexpr std::uint16_t kRegionFocusable = 4;
inline constexpr std::uint16_t kRegionCaptures = 256;

// The ids that select an element filter.
inline constexpr std::int16_t kRegionItemArea = 1;
inline constexpr std::int16_t kRegionDrawingArea = 3;
inline constexpr std::int16_t kRegionSideArea = 4;
inline constexpr std::int16_t kRegionBirdsEye = 9;
inline constexpr std::int16_t kRegionPixelZoom = 11;
inline constexpr std::int16_t kRegionMacroDialog = 12;
inline constexpr std::int16_t kRegionFirstImageSlot = 13;
inline constexpr std::int16_t kRegionLastImageSlot = 16;

struct TEventRegion {
  TEventRegion* parent = nullptr;
  TEventRegion* next = nullptr;  // siblings front to back: the first of a list is the front
  TEventRegion* previous = nullptr;
  TEventRegion* firstChild = nullptr;
  TItemElementData* items = nullptr;  // the item elements' own record
  void (*callback)() = nullptr;
  std::uint16_t options = kRegionRunsFilter;
  std::int16_t id = 0;
  std::uint16_t state = kRegionVisible | kRegionHoverable;
  // x <= px < x + width and y <= py < y + height.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t classMask = 0;
  std::uint16_t extraOptions = 0;  // bit 0: a press starts a rectangle drag echo of sizeX, sizeY
  std::int32_t sizeX = 0;
  std::int32_t sizeY = 0;
  std::uint8_t kind = 0;     // 1 area, 2 container or window
  std::uint8_t pressed = 0;  // item elements: button 1 went down inside and is still held
  // The help page this element stands for (OEM, at most 8 characters); nullptr while none is set,
  // and then the element's container answers for it.
  const char* helpTopic = nullptr;
};

bool RegionContains(const TEventRegion& region, int x, int y);
// Depth-first through `list`, its siblings after it and their children; nullptr when none has it.
TEventRegion* FindRegion(TEventRegion* list, std::int16_t id);

}  // namespace kv
