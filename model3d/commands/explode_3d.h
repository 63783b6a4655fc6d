#pragma once
// The 3D explode (1032): each entity of a selection replaced on its own layer by the 3D lines its
// drawing yields or by the polygon faces its faces yield, in model coordinates, one selection after
// another, each as one undo step.
#include <cstdint>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kExplode3DMode = 1032;
// The view state's explode kind.
inline constexpr std::int16_t kExplodeIntoLines = 1;
inline constexpr std::int16_t kExplodeIntoFaces = 2;

// The entity has faces worth exploding into: 2D lines, circles, arcs and ellipses only when they
// rise (ends or base and top at least 1e-6 apart), 3D arcs only when closed, the faces, solids,
// surfaces and walls always.
bool IsFaceExplodable(const TEntityRecord& entity);

struct TExplodeRun {
  std::int32_t exploded = 0;  // entities replaced by their pieces
  std::int32_t pieces = 0;    // pieces stored, those of a refused entity included
  TEntityType lastType = TEntityType::none;
  bool refused = false;       // a layer refused a piece: the walk ended there, that entity kept
};

// Explodes every entity of the selection as one undo step and reports on the info line.
TExplodeRun ExplodeSelection(const TEntityFilter& selection, std::int16_t kind);

void RegisterExplode3DMode();

}  // namespace kv
