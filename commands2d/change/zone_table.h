#pragma once
// The zone table of the change command: every zone of the drawing with its base and top shown in
// the building parts' editor (TZoneTableEditorPort) and, once the user confirms it, the edited
// heights carried into the drawing: the zone's construction, floor and room layers take the new
// workspace, and the walls, openings, junctions and outlines of those layers and of its dimension
// layer follow them, all in one undo step. Zones deleted in the editor lose their layers
// afterwards (outside the step). Zone names are found without case throughout: a zone written
// in small letters is the same zone as in capitals.
#include <cstdint>
#include <string_view>

#include "database/layers/zone_layers.h"
#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// The label of the zone table's undo step.
inline constexpr std::int16_t kZoneTableUndoLabel = Msg(3529);

// The zone table's part of the change command's state.
struct TZoneTablePath {
  float oldBase = 0;  // the row being applied, before the change
  float oldTop = 0;
  std::uint8_t baseChanged = 0;
  std::uint8_t topChanged = 0;
  std::int32_t added = 0;    // zones added in the editor (not used further)
  std::int32_t deleted = 0;  // zones deleted in the editor
  TZoneList names;           // the zones found when the editor opened, upper-cased
  TZoneList shown;           // those of them that got a row
  std::uint8_t editorOpen = 0;
  std::int32_t changedCount = 0;
};

// Fills the editor and shows it; true when the user confirmed. False (the editor closed) when it
// is open already, cannot be made, or was cancelled.
bool OpenZoneTableEditor(TZoneTablePath& zones);
// Carries the confirmed table into the drawing and closes the editor.
void ApplyZoneTable(TZoneTablePath& zones);
// The editor closed, when it is open (the command cancelled between opening and applying).
void CloseZoneTableEditor(TZoneTablePath& zones);
// The heights of every entity of the current layer, and of the items of its walls.
void SetZoneHeightsOnCurrentLayer(float top, float base, TZoneTablePath& zones);
// One entity journalled, lifted or lowered to the zone (by type) and stored: walls and ordinary
// outlines span base to top, a ceiling slab sits on the top with its thickness, an opening keeps
// its height (kind 3 also its offset above the zone's old base), a junction takes both pairs.
void SetZoneHeightsOfEntity(TEntityRecord& entity, std::int32_t& changed, float top, float base,
                            const TZoneTablePath& zones);
// The thickness of the layer's ceiling slab (the last one found); false without one.
bool ZoneCeilingThickness(const TLayerRecord& layer, float& thickness);
// The zone of a construction layer with its workspace: false unless the name is a zone name, the
// zone's construction layer can be made current and the workspace read.
bool ReadZoneWorkspaceOfLayer(const TLayerRecord& layer, TShortString& zone, float& base, float& top);
// Every layer of the zone (name without case) removed, erased from the screen first when shown.
void RemoveZoneLayers(std::string_view zone);

}  // namespace kv
