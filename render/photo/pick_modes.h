#pragma once
// Points of the building measured on the photographs: mode 3002 takes one pick on every selected
// photograph and meets their viewing rays (the joint pick); mode 3006 takes one pick on a single
// photograph whose image plane is known and carries it onto that plane (the single pick). Both
// fill the caller's result block and end.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/modes/mode_requests.h"
#include "geometry/vectors.h"
#include "render/images/image_slots.h"

namespace kv {

inline constexpr std::int16_t kJointPickMode = 3002;
inline constexpr std::int16_t kSinglePickMode = 3006;
inline constexpr std::int16_t kImagePlaneMode = 3007;

// Answer kinds of a pick.
inline constexpr std::uint8_t kPickComputed = 0;
inline constexpr std::uint8_t kPickRunning = 1;
inline constexpr std::uint8_t kPickKey = 2;

struct TPhotoPick {
  std::int16_t slot = 0;
  TVec3 image{};
  std::uint8_t picked = 0;
};

// The picks of one point on the photographs, one per selected photograph.
struct TPhotoPickRecord {
  std::int16_t count = 0;
  std::array<TPhotoPick, kImageSlots> picks{};
};

// The texts that guide the picks, one per selected photograph.
using TPickPrompts = std::array<std::array<char, 256>, kImageSlots>;

// What a pick hands back.
struct TPickResult {
  std::uint8_t kind = kPickRunning;
  std::int16_t key = 0;
  std::uint8_t valid = 0;
  TVec3 world{};
  std::uint16_t mask = 0;
  TPhotoPickRecord record;
  TPickPrompts prompts{};
};

void SetPickPrompt(TPickPrompts& prompts, int k, const std::string& text);
std::string PickPrompt(const TPickPrompts& prompts, int k);

// Requests for the caller's mode: the next mode in `result`, the block it gets.
void RequestJointPick(TPickResult& block, std::int16_t& result);
void RequestSinglePick(TPickResult& block, std::int16_t& result);
// The single pick with `single`, else the joint pick; answers the next mode.
std::int16_t RequestPhotoPick(TPickResult& block, bool single);
// A point or a key, the display mode kept; answers the next mode.
std::int16_t AskPhotoPoint(TPointRequest& point);
// Mode 3007 with the caller's selected-slot mask.
void RequestReferencePointMode(std::uint16_t& mask, std::int16_t& result);

void RegisterPickModes();

}  // namespace kv
