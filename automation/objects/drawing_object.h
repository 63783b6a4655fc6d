#pragma once
// The drawing and layer objects: the client's access to the open drawing (entities by CADID, the
// walk over all entities and over a selection set, layers, lines and arrows, symbol definitions,
// the drawing's own attributes, the save and the view) and to one layer handed out by Create_Layer.
// Neither keeps drawing data: the drawing object holds only its two cursors and the walk's scope.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/server/member_table.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

class TKvLayer final : public TAutoObject {
 public:
  TKvLayer() : TAutoObject("KvLayer") {}
  void SetLayerAddress(TEntityAddress address) { layer_ = address; }
  TEntityAddress LayerAddress() const { return layer_; }

 private:
  TEntityAddress layer_{};
};

class TKvDrawing final : public TAutoObject {
 public:
  TKvDrawing() : TAutoObject("KvDrawing") {}
  // The selection cursor: its position and whether a walk of a set is under way.
  TSelectionCursor selCursor;
  std::int16_t selState = 0;
  bool onlyCurrentLayer = false;
  TEntityAddress walkCursor{};  // nil once the walk has ended
};

// The working set of Create_SymbolDef.
inline constexpr int kSymbolDefinitionSet = 15;

// Create_SymbolDef's answers.
inline constexpr std::int16_t kSymbolDefMade = 0;
inline constexpr std::int16_t kSymbolDefMenuShown = 1;
inline constexpr std::int16_t kSymbolDefFileExists = 2;
inline constexpr std::int16_t kSymbolDefNotDefined = 3;
inline constexpr std::int16_t kSymbolDefNotWritten = 4;

// The symbol file a definition of that name goes into: the name's extension replaced by the
// symbol-file extension. The same name is checked for an existing file and written.
std::string SymbolDefinitionFile(std::string_view name);

// IKvDrawing, IKvLayer and their classes.
void RegisterDrawingObjects();

}  // namespace kv
