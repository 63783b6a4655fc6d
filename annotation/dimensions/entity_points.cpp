/*
 * Lets the user pick an entity and takes from it the two points a dimension is to measure. Enter
 * checks the caller's block and asks for a point; Step runs when the answer is there and either
 * asks again or hands over the points and leaves. The results go straight into the caller's block
 * and the coordinates and chain it points to, so these must live as long as the mode does.
 * DimensionPointsOfEntity does the geometry and needs no mode.
 */
#include "annotation/dimensions/entity_points.h"

#include <cmath>

#include "annotation/dimensions/linear_dimensions.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace entity_points {

namespace at = settings_at;

// The point request is kept in the mode's state because it is answered after Ask has returned and
// read in the next Step.
struct TEntityPointsState {
  std::int32_t state;
  TPointRequest input;
};

void TakeXY(float* slot, const TVec3& p) {
  slot[0] = p.x;
  slot[1] = p.y;
}

TVec3 OnCircle(const TVec3& centre, double radius, double angle) {
  return MakeVec(static_cast<float>(centre.x + radius * std::cos(angle)),
                 static_cast<float>(centre.y + radius * std::sin(angle)), centre.z);
}

std::int16_t Ask(TEntityPointsState& s, TMode312Request& block) {
  auto& chain = *static_cast<TDimensionChain*>(block.chain);
  // Cleared at every ask, so a pick that is given up leaves no valid chain behind.
  chain.lastValid = 0;
  ClearKeyMenu();
  ShowExitKey();
  ShowPromptMessage(Msg(692));
  std::int16_t result = kModeLeave;
  // The old answer is wiped first, so Step cannot take it for the new one.
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

std::int16_t Step(TEntityPointsState& s, TMode312Request* block) {
  if (block == nullptr || block->chain == nullptr || block->first == nullptr || block->second == nullptr)
    return kModeLeave;
  const TPointRequest& b = s.input;
  if (b.kind == kPointKeyEnded) {
    // Key 20 leaves with nothing found; any other key just repeats the question.
    if (b.functionKey == 20) {
      block->found = 0;
      return kModeLeave;
    }
    return Ask(s, *block);
  }
  const TVec3 picked = MakeVec(b.point[0], b.point[1], b.point[2]);
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  TEntityRecord entity;
  if (!PickNearestEntity(entity, picked, filter, false)) return Ask(s, *block);
  auto* first = static_cast<float*>(block->first);
  auto* second = static_cast<float*>(block->second);
  // The points start from the caller's values because DimensionPointsOfEntity sets only x and y.
  // They are written back only on success, so an unsuitable entity leaves the caller's points as
  // they were.
  TVec3 p1 = MakeVec(first[0], first[1], first[2]), p2 = MakeVec(second[0], second[1], second[2]);
  if (!DimensionPointsOfEntity(entity, picked, p1, p2)) {
    ShowInfoMessage(Msg(693));
    return Ask(s, *block);
  }
  // The z of both points stays the caller's.
  TakeXY(first, p1);
  TakeXY(second, p2);
  EditDisplayPort().DrawEntity(entity, kDrawDraw);
  auto& chain = *static_cast<TDimensionChain*>(block->chain);
  chain.lastValid = 1;
  chain.active = 1;
  chain.index = 1;
  block->found = 1;
  return kModeLeave;
}

std::int16_t Enter(TEntityPointsState& s, TMode312Request* block) {
  s.state = 1;
  if (block == nullptr || block->chain == nullptr || block->first == nullptr || block->second == nullptr)
    return kModeLeave;
  // Cleared before the first question, so found is 1 only after a successful pick.
  block->found = 0;
  return Ask(s, *block);
}

}  // namespace entity_points
}  // namespace

bool DimensionPointsOfEntity(const TEntityRecord& entity, const TVec3& picked, TVec3& first, TVec3& second) {
  using namespace entity_points;
  const auto take = [](TVec3& slot, const TVec3& p) {
    slot.x = p.x;
    slot.y = p.y;
  };
  switch (entity.type) {
    case TEntityType::line:
      take(first, entity.pt1);
      take(second, entity.pt2);
      return true;
    case TEntityType::circle: {
      const TDrawingSettings& d = DrawingSettings();
      double direction = 0;
      // Gives the direction of the diameter: 1 is vertical, 2 runs through the picked point, 3
      // takes the angle from the settings, anything else is horizontal.
      switch (d.Short(at::kDimDirection)) {
        case 1: direction = HalfPi; break;
        case 2:
          direction = std::atan2(double{picked.y} - entity.Center.y, double{picked.x} - entity.Center.x);
          break;
        case 3: direction = d.Real(at::kDimDirectionAngle); break;
        default: break;
      }
      take(first, OnCircle(entity.Center, entity.Radius, direction));
      // The negative radius gives the opposite end of the diameter. With centre (0, 0), radius 5
      // and a vertical direction the points are (0, 5) and (0, -5).
      take(second, OnCircle(entity.Center, -double{entity.Radius}, direction));
      return true;
    }
    case TEntityType::arc:
      take(first, OnCircle(entity.Center, entity.Radius, entity.Startang));
      take(second, OnCircle(entity.Center, entity.Radius, entity.Endang));
      return true;
    // Other types are refused, and both points stay untouched.
    default: return false;
  }
}

void RegisterDimensionPointsFromEntityMode() {
  using namespace entity_points;
  RegisterMode(kDimensionPointsFromEntityMode, DefineMode<TEntityPointsState, TMode312Request*>(Enter, Step));
}

}  // namespace kv
