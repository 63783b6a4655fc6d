/*
 * Works out where the next dimension of a chain starts and how long the gap before its first
 * extension line is, then writes both back. RegisterDimensionChainStepMode binds this to a mode
 * whose Enter unpacks the request, calls DimensionChainStep and leaves at once. Results travel by
 * three ways: the two points, the chain record (linePoint, index) and the drawing settings for the
 * current gap and the suppressed first extension line.
 */
#include "annotation/dimensions/chain_step.h"

#include <cmath>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"

namespace kv {
namespace {
namespace chain_step {

namespace at = settings_at;

double Distance2D(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// Of the two ends of an extension line, the one farther from the point.
const TVec3& FartherEnd(const TVec3& start, const TVec3& end, const TVec3& from) {
  // Equal distances keep the start, as only a strictly farther end wins.
  return Distance2D(from, end) > Distance2D(from, start) ? end : start;
}

struct TChainStepState {
  std::int32_t state;
};

std::int16_t Enter(TChainStepState& s, TMode310Request* block) {
  s.state = 0;
  // An incomplete request leaves the mode with the caller's points untouched.
  if (block == nullptr || block->chain == nullptr || block->first == nullptr || block->second == nullptr)
    return kModeLeave;
  auto& chain = *static_cast<TDimensionChain*>(block->chain);
  auto* first = static_cast<float*>(block->first);
  auto* second = static_cast<float*>(block->second);
  // The request holds bare floats, so the step works on vectors and the results are copied back
  // below.
  TVec3 p1 = MakeVec(first[0], first[1], first[2]), p2 = MakeVec(second[0], second[1], second[2]);
  DimensionChainStep(chain, p1, p2, block->firstOfChain != 0, block->fromList != 0);
  const float out1[3] = {p1.x, p1.y, p1.z}, out2[3] = {p2.x, p2.y, p2.z};
  for (int i = 0; i < 3; ++i) {
    first[i] = out1[i];
    second[i] = out2[i];
  }
  return kModeLeave;
}

// Enter has already left by itself, so there is nothing to go on with here.
std::int16_t Step(TChainStepState&, TMode310Request*) { return kModeLeave; }

}  // namespace chain_step
}  // namespace

void DimensionChainStep(TDimensionChain& chain, TVec3& first, TVec3& second, bool firstOfChain, bool fromList) {
  using namespace chain_step;
  TDrawingSettings& d = DrawingSettings();
  const bool building = d.Flag(at::kDimBuilding);
  if (building) {
    second = chain.second;
  } else {
    TSystemVariables& sys = Sys();
    const float p[3] = {second.x, second.y, second.z};
    for (int i = 0; i < 3; ++i) sys.basePoint[i] = sys.referencePoint[i] = p[i];
  }
  const TVec3& extensionStart = chain.extensionEnds[0];
  const TVec3& extensionEnd = chain.extensionEnds[1];
  if (chain.kind == kBaselineChain) {
    if (fromList) {
      const double increment = d.Real(at::kDimBaselineIncrement);
      // With an increment of 8 and a stepAngle of 0, linePoint moves by 8 in x and keeps its y.
      chain.linePoint.x = static_cast<float>(chain.linePoint.x + increment * std::cos(double{chain.stepAngle}));
      chain.linePoint.y = static_cast<float>(chain.linePoint.y + increment * std::sin(double{chain.stepAngle}));
    }
    first = chain.first;
    const TVec3& far = FartherEnd(extensionStart, extensionEnd, second);
    // An offset of 1 and a far end 12 away from the first point give a gap of 13.
    d.SetReal(at::kDimExtOffsetCurrent, static_cast<float>(d.Real(at::kDimExtOffset) + Distance2D(first, far)));
    ++chain.index;
  } else if (chain.kind == kContinuousChain) {
    first = building ? chain.first : chain.second;
    if (firstOfChain) {
      d.SetByte(at::kDimSuppressExt1, 0);
      const TVec3& far = FartherEnd(extensionStart, extensionEnd, chain.second);
      d.SetReal(at::kDimExtOffsetCurrent,
                static_cast<float>(d.Real(at::kDimExtOffset) + Distance2D(chain.first, far)));
    } else {
      d.SetByte(at::kDimSuppressExt1, 1);
    }
  }
}

void RegisterDimensionChainStepMode() {
  using namespace chain_step;
  RegisterMode(kDimensionChainStepMode, DefineMode<TChainStepState, TMode310Request*>(Enter, Step));
}

}  // namespace kv
