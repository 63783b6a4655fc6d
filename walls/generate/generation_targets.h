#pragma once
// Where the 2D and 3D generation put what they make. A target is a layer record that is not linked
// into the layer list while a generator fills it; at the end it is merged into a zone layer or a
// named layer of the drawing, linked in as a new layer, or written out as a layer file, and freed.
//
// Every change to the layer list and to linked layers is journalled, so that the caller's undo
// step takes a whole run back: a layer emptied journals each entity it loses, a layer made or
// linked in journals itself, and every entity that arrives on a linked layer is journalled as
// created when it gets there.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kMergingIntoMessage = Msg(6269);
inline constexpr std::int16_t kWritingLayerFileMessage = Msg(6270);
inline constexpr std::int16_t kNameColonMessage = Msg(924);
inline constexpr std::int16_t kTargetNameRefused = Msg(6260);
inline constexpr int kLayerFilePathSlot = 8;
inline constexpr int kTargetNameMax = 8;

// An unlinked layer record made when ok is set (target nil otherwise); a failure clears ok.
void CreateTargetLayer(TEntityAddress& target, bool& ok);
// Every entity of the linked layer deleted, each journalled; the record read again.
void EmptyLayerUndoable(TLayerRecord& layer);
// Every entity of the linked layer journalled as created.
void JournalLayerEntitiesCreated(TEntityAddress layer);
// The command input line shows message 6269, the layer's name and 924; the layer emptied; every
// entity of the target moved onto it, renumbered and journalled. The target stays (empty).
void MergeIntoLayer(TEntityAddress target, TLayerRecord& layer);
// The target record appended to the layer list as a layer of its own: named by `name` (padded to 8
// characters, numbered when another layer has the name), the current layer's grid, snap and
// colour, switched off; journalled with its entities. False when it cannot be written.
bool LinkTargetLayer(TEntityAddress target, std::string_view name);
// Path slot 8 followed by the name as a layer file, when the target holds an entity; the command
// input line shows 6270, the path and 924; a failure shows the file-error text.
void WriteTargetLayerFile(TEntityAddress target, std::string_view name);
// The target's entities deleted and its record freed; target nil.
void DiscardTarget(TEntityAddress& target);
// A name that may follow a folder: not empty, no separator, drive colon, "..", wildcard or control
// character.
bool IsPlainTargetName(std::string_view name);
// The text of a message.
std::string GenerationText(std::int16_t n);
// The command input line: message `before`, the text, message `after`.
void ShowOnInputLine(std::int16_t before, std::string_view text, std::int16_t after);
// Whether the user asked for a break (CheckBreak).
bool GenerationBroken();
// The name without trailing blanks, at most 8 characters.
std::string LayerNameText(const TLayerRecord& layer);

// ---- The 3D targets ----------------------------------------------------------------------------

// The name of a 3D target (at most 8 characters): without a name into the drawing, the zone's
// layer of the kind (its name learnt by making it and taking it away again when it is missing, else
// zone + kind); otherwise zone + name, cut so that with the kind's suffix text the whole fits.
std::string TargetName3D(std::string_view name, bool intoDrawing, std::string_view kind, std::string_view zone);
// Ends a 3D target: merged into the zone's layer of the kind (made, switched off, when missing),
// merged into or linked in as the named layer, or written as a layer file; freed; target nil.
void FinishTarget3D(TEntityAddress& target, std::string_view buffer, std::string_view name, std::string_view kind,
                    std::string_view zone, bool intoDrawing);
// The suffix text of a 3D target kind ("PL3", "SM3", "FAC", "PG3").
std::int16_t Target3DSuffixMessage(std::string_view kind);

}  // namespace kv
