/*
 * Answers the display's requests for wall outlines by handing them to the outline code. The state
 * of a walk lives inside the display's own block of bytes: a begin call builds it there, fills it
 * and applies the view's switches, and each later step finds it again in the same block. A step
 * therefore needs a begin on that block first.
 */
#include "walls/outline/wall_display_port.h"

#include <new>

#include "display/ports/walls.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/opening_symbols.h"
#include "walls/outline/wall_outline.h"

namespace kv {

namespace {

static_assert(sizeof(TWallOutlineState) <= sizeof(TWallOutlineWalk::bytes), "the walk block holds the outline state");
static_assert(alignof(TWallOutlineState) <= alignof(TWallOutlineWalk), "the walk block is aligned for the state");

// The launder is needed because the block is declared as bytes and the state was put there by
// placement new.
TWallOutlineState& StateOf(TWallOutlineWalk& walk) {
  return *std::launder(reinterpret_cast<TWallOutlineState*>(walk.bytes));
}

// The view's wall word sets the symbol and profile switches and asks for the layer lines; the
// other switches stay as the start set them.
void ApplyViewSwitches(const TEntityRecord& wall, std::uint16_t wallFlags, TWallOutlineState& state) {
  SetOutlineSwitchesFromWallFlags(state, wallFlags);
  if ((wallFlags & kWallFlagLayers) != 0) EnableWallLayers(wall, state);
}

class TWallDisplay final : public TWallDisplayPort {
 public:
  bool BeginWallOutline(const TEntityRecord& wall, std::uint16_t wallFlags, TWallOutlineWalk& walk) override {
    TWallOutlineState& state = *new (walk.bytes) TWallOutlineState();
    // The kv:: is needed: inside the class the bare name finds this method and hides the free
    // function.
    kv::BeginWallOutline(wall, state);
    // This comes after the begin call, whose own settings would otherwise replace the view's
    // switches.
    ApplyViewSwitches(wall, wallFlags, state);
    return true;
  }
  bool BeginOpeningOutline(const TEntityRecord& wall, TEntityAddress opening, std::uint16_t wallFlags,
                           TWallOutlineWalk& walk) override {
    TWallOutlineState& state = *new (walk.bytes) TWallOutlineState();
    kv::BeginOpeningOutline(wall, state, opening);
    ApplyViewSwitches(wall, wallFlags, state);
    return true;
  }
  bool NextWallOutlineSegment(const TEntityRecord& wall, TWallOutlineWalk& walk, TEntityRecord& record) override {
    return kv::NextWallOutlineSegment(wall, StateOf(walk), record, 0);
  }
  bool OpeningPlanSymbol(const TEntityRecord& opening, TEntityRecord& insert) override {
    const TWallOutlineState defaults;
    return PlaceOpeningPlanSymbol(opening, defaults, insert);
  }
  bool OpeningProfile(const TEntityRecord& opening, TEntityRecord& polygon) override {
    return GetOpeningProfilePolygon(opening, polygon);
  }
};

}  // namespace

void InstallWallDisplay() {
  // The port is installed by address, so the object has to outlive this call.
  static TWallDisplay display;
  InstallPort<TWallDisplayPort>(&display);
}

}  // namespace kv
