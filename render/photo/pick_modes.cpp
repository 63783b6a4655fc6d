/*
 * Runs the two modes that turn picks on photographs into a world point, and the requests that
 * start them. Each mode asks for a point, checks which image slot it hits, and asks again after a
 * refused pick. The joint mode gathers picks on different slots until enough exist and then
 * intersects their rays; the single mode maps its one pick straight away. Progress and answer both
 * live in the caller's result block, while the mode's own state holds just the point request.
 */
#include "render/photo/pick_modes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "render/photo/photo_settings.h"
#include "render/photo/rectification.h"
#include "render/photo/slot_markers.h"

namespace kv {
namespace {
namespace pick_modes_unit {

constexpr std::int16_t kBesidePhotos = 2008;
constexpr std::int16_t kPickedAlready = 1971;
constexpr std::int16_t kNotSelected = 2411;
constexpr std::int16_t kTooFewSelected = 2360;
constexpr std::int16_t kNoImagePlane = 2573;

struct TPickState {
  TPointRequest point;
};

// Slot n is bit n of the mask, so slot 3 is tested with 8.
bool Selected(const TImageSlotTable& slots, int n) { return (slots.selectedMask & (1u << n)) != 0; }

// The prompt is chosen by k, the number of picks already made, not by the slot, since the user may
// pick the photographs in any order.
std::int16_t AskPoint(TPickState& s, const TPickResult& r, int k) {
  ShowInputLine(PickPrompt(r.prompts, k));
  return AskPhotoPoint(s.point);
}

// The rays of the picks so far meet in the world point (at least two picks).
void Compute(TPickResult& r) {
  // The two lists run in parallel: numbers[i] names the slot on which picks[i] was made.
  std::vector<int> numbers;
  std::vector<TVec3> picks;
  for (int k = 0; k < r.record.count; ++k) {
    const TPhotoPick& p = r.record.picks[std::size_t(k)];
    if (!p.picked) continue;
    numbers.push_back(p.slot);
    picks.push_back(p.image);
  }
  TVec3 world{};
  // A failed computation still ends as kPickComputed, with valid 0 and a zero world point, so
  // callers must test valid before using the point.
  r.valid = ComputeJointRectification(ImageSlots(), numbers, picks, world) == kRectificationDone ? 1 : 0;
  r.world = r.valid ? world : TVec3{};
  r.kind = kPickComputed;
}

std::int16_t JointEnter(TPickState& s, TPickResult* r) {
  if (!r) return kModeLeave;
  r->kind = kPickRunning;
  // A count above 0 resumes with the picks already in the block, so a caller can handle a key and
  // request the mode again without losing them.
  if (r->record.count == 0) r->record.picks = {};
  if (CountSelectedImageSlots(ImageSlots()) < 2) {
    ShowInfoMessage(Msg(kTooFewSelected));
    return kModeLeave;
  }
  return AskPoint(s, *r, r->record.count);
}

std::int16_t JointStep(TPickState& s, TPickResult* r) {
  if (!r) return kModeLeave;
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) {
    // With two or more picks the back key closes the measurement early and computes. With fewer,
    // it is handed to the caller like other keys.
    if (s.point.key == kBackKey && r->record.count >= 2) {
      Compute(*r);
      return kModeLeave;
    }
    r->kind = kPickKey;
    r->key = s.point.key;
    return kModeLeave;
  }
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], 0);
  int n = 0;
  if (!ImageSlotAt(slots, p, n)) {
    ShowInfoMessage(Msg(kBesidePhotos));
    return AskPoint(s, *r, r->record.count);
  }
  // Only the first count entries are searched; a second pick on one slot would add no independent
  // ray.
  const auto& picks = r->record.picks;
  const bool twice = std::any_of(picks.begin(), picks.begin() + r->record.count,
                                 [n](const TPhotoPick& q) { return q.picked && q.slot == n; });
  if (twice) {
    ShowInfoMessage(Msg(kPickedAlready));
    return AskPoint(s, *r, r->record.count);
  }
  if (!Selected(slots, n)) {
    ShowInfoMessage(Msg(kNotSelected));
    return AskPoint(s, *r, r->record.count);
  }
  // The next free entry is the one at index count, which is raised only after the entry is filled.
  TPhotoPick& pick = r->record.picks[std::size_t(r->record.count)];
  pick.slot = static_cast<std::int16_t>(n);
  pick.image = p;
  pick.picked = 1;
  ++r->record.count;
  MoveSlotMarkerBox(p, slots, n);
  ShowDefaultInfoMessage();
  // Computes without a further key once each selected slot has its pick: with three selected, the
  // third pick ends the mode. The cap is the size of the picks array.
  if (r->record.count >= std::min(CountSelectedImageSlots(slots), kImageSlots)) {
    Compute(*r);
    return kModeLeave;
  }
  return AskPoint(s, *r, r->record.count);
}

std::int16_t SingleEnter(TPickState& s, TPickResult* r) {
  if (!r) return kModeLeave;
  r->kind = kPickRunning;
  // Unlike the joint pick, nothing is resumed: the record is emptied on each entry.
  r->record = TPhotoPickRecord{};
  return AskPoint(s, *r, 0);
}

std::int16_t SingleStep(TPickState& s, TPickResult* r) {
  if (!r) return kModeLeave;
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) {
    r->kind = kPickKey;
    r->key = s.point.key;
    return kModeLeave;
  }
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], 0);
  int n = 0;
  // The tests must run in this order: n is meaningful only after ImageSlotAt succeeds, and the
  // slot is dereferenced only once it is known to be selected.
  std::int16_t refusal = 0;
  if (!ImageSlotAt(slots, p, n)) {
    refusal = kBesidePhotos;
  } else if (!Selected(slots, n)) {
    refusal = kNotSelected;
  } else if (!slots.Slot(n)->imagePlaneSet) {
    refusal = kNoImagePlane;
  }
  if (refusal) {
    ShowInfoMessage(Msg(refusal));
    return AskPoint(s, *r, 0);
  }
  r->record.picks[0] = TPhotoPick{static_cast<std::int16_t>(n), p, 1};
  // The count stays 0 although entry 0 is filled, so a joint pick that later gets this block
  // clears it and starts afresh.
  r->record.count = 0;
  MoveSlotMarkerBox(p, slots, n);
  ShowDefaultInfoMessage();
  TVec3 world{};
  r->valid = MapImagePointToWorld(slots, n, p, world, PhotoRounding()) ? 1 : 0;
  r->world = world;
  r->kind = kPickComputed;
  return kModeLeave;
}

}  // namespace pick_modes_unit
}  // namespace

void SetPickPrompt(TPickPrompts& prompts, int k, const std::string& text) {
  using namespace pick_modes_unit;
  if (k < 0 || k >= kImageSlots) return;
  auto& slot = prompts[std::size_t(k)];
  // Longer texts are cut to leave room for the closing zero: at most 255 characters fit in the 256
  // bytes, and PickPrompt relies on that zero to find the end.
  const std::size_t n = std::min(text.size(), slot.size() - 1);
  std::memcpy(slot.data(), text.data(), n);
  slot[n] = 0;
}

std::string PickPrompt(const TPickPrompts& prompts, int k) {
  using namespace pick_modes_unit;
  if (k < 0 || k >= kImageSlots) return {};
  return std::string(prompts[std::size_t(k)].data());
}

std::int16_t AskPhotoPoint(TPointRequest& point) {
  // Cleared so that a key or point from the previous request cannot be taken for the new answer.
  point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, point, result);
  return result;
}

std::int16_t RequestPhotoPick(TPickResult& block, bool single) {
  std::int16_t result = kModeLeave;
  if (single) {
    RequestSinglePick(block, result);
  } else {
    RequestJointPick(block, result);
  }
  return result;
}

void RequestJointPick(TPickResult& block, std::int16_t& result) { AimModeRequest(block, kJointPickMode, result); }
void RequestSinglePick(TPickResult& block, std::int16_t& result) { AimModeRequest(block, kSinglePickMode, result); }
void RequestReferencePointMode(std::uint16_t& mask, std::int16_t& result) {
  using namespace pick_modes_unit;
  AimModeRequest(mask, kImagePlaneMode, result);
}

void RegisterPickModes() {
  using namespace pick_modes_unit;
  RegisterMode(kJointPickMode, DefineMode<TPickState, TPickResult*>(JointEnter, JointStep));
  RegisterMode(kSinglePickMode, DefineMode<TPickState, TPickResult*>(SingleEnter, SingleStep));
}

}  // namespace kv
