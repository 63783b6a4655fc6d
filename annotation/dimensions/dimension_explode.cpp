/*
 * Runs the mode that turns selected dimensions into separate drawing entities. Enter and Step both
 * end in Ask, which requests a selection; when one is made, Step explodes it inside one undo step
 * and asks again, until the back key leaves. ExplodeDimensionEntities gets the parts from the
 * display port's own drawing, by switching an output setting around a redraw of the dimension. It
 * opens no undo step itself, so a caller has to.
 */
#include "annotation/dimensions/dimension_explode.h"

#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace dimension_explode {

constexpr std::int16_t kExplodeLabel = Msg(4280);
constexpr int kExplodeMenu = 571;
// What the dimension drawing does with the parts: adds them to the current layer.
constexpr std::int16_t kPartsAdded = 1;

struct TExplodeState {
  std::int32_t state;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
};

std::int16_t Ask(TExplodeState& s) {
  ClearKeyMenu();
  ShowExitKey();
  SetMenuNumber(kExplodeMenu);
  InitEntityFilterAllLayers(s.filter);
  std::int16_t result = kModeLeave;
  RequestSelection(Msg(1250), &s.filter, &s.polygon, s.selection, result);
  return result;
}

// Any ending other than a selection or the back key simply asks again.
std::int16_t Step(TExplodeState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    // The selection request left its filter walking what was chosen.
    BeginUndoStep();
    ExplodeDimensionEntities(s.filter);
    EndUndoStep(kExplodeLabel);
  } else if (s.selection.resultKey == kBackKey) {
    s.state = 0;
    return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TExplodeState& s) {
  s.state = 1;
  return Ask(s);
}

}  // namespace dimension_explode
}  // namespace

int ExplodeDimensionEntities(TEntityFilter& filter) {
  using namespace dimension_explode;
  TDrawingSettings& d = DrawingSettings();
  const TEntityAddress current = d.CurrentLayer();
  // Taken first: the parts join the layers while the walk would still run over them.
  std::vector<TEntityAddress> dimensions;
  TEntityRecord r;
  // The walk ends when ReadEntity fails; types other than disTxt are passed over.
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter))
    if (r.type == TEntityType::disTxt) dimensions.push_back(r.addr);
  int count = 0;
  for (const TEntityAddress address : dimensions) {
    TEntityRecord dimension;
    if (!ReadEntity(dimension, address)) continue;
    CloseAllLayerGroups();
    // The parts go to the current layer, so the dimension's own layer is made current until the
    // loop is done.
    d.SetCurrentLayer(dimension.layer);
    EditDisplayPort().DrawEntity(dimension, kDrawErase);
    const std::int16_t target = d.Short(settings_at::kDimOutputMode);
    // Set after the erase and put back straight after the draw, so just this one draw adds parts.
    d.SetShort(settings_at::kDimOutputMode, kPartsAdded);
    EditDisplayPort().DrawEntity(dimension, kDrawDraw);
    d.SetShort(settings_at::kDimOutputMode, target);
    // A dimension that cannot be read again stays; its parts stay too.
    TEntityRecord again;
    if (ReadEntity(again, address)) {
      // Journalled from the fresh record before the entity goes, so that undo can bring it back.
      JournalEntityDeleted(again);
      DeleteEntity(again);
    }
    CloseAllLayerGroups();
    ++count;
  }
  d.SetCurrentLayer(current);
  ShowSelectedCountMessage(count);
  return count;
}

void RegisterExplodeDimensionsMode() {
  using namespace dimension_explode;
  RegisterMode(kExplodeDimensionsMode, DefineMode<TExplodeState, void>(Enter, Step));
}

}  // namespace kv
