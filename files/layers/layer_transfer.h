#pragma once
// Layers moved between the drawing and layer files outside the mode engine (the layer import
// form), and the steps that modes 528 and 529 share with it: the name a read layer gets, and its
// place in the drawing.
//
// A layer read from a file enters the drawing in one step of the undo journal: the layer journalled
// as created with its entities, and a layer it replaces journalled as removed with its entities,
// so that one undo takes the read back whole, the replaced layer with it. The journal knows layers
// by their names: the replaced layer leaves the journal before the new one of the same name
// enters it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kReplacedLayerMessage = Msg(3102);
inline constexpr std::int16_t kReplacedLayerEndMessage = Msg(3103);
// The label of the step that reads a layer file.
inline constexpr std::int16_t kReadLayerFileLabel = Msg(3382);

// The layer's name as the layer lists show it: the long name when the 8-character name holds "~"
// and it has one, else the 8-character name trimmed (OEM).
std::string LayerListName(const TLayerRecord& layer);
// Every layer's list name in list order.
std::vector<std::string> LayerNameList();

// The 8-character name of a layer named `name` (trailing blanks dropped): padded with blanks, or
// shortened (ShortenLayerName) when longer than 8, the whole name then its long name.
void MakeLayerName8(std::string_view name, char (&name8)[kLayerNameSize], std::string& longName);

// The first layer of the list other than `exclude` whose 8-character name equals name8 ignoring
// case, or, with a long name, whose list name equals it exactly.
bool FindOtherLayerWithName(const char (&name8)[kLayerNameSize], std::string_view longName, TEntityAddress exclude,
                            TEntityAddress& address);

// A layer record read from a file, not yet in the list, enters the drawing as `name8` with its long
// name, in one undo step: written, appended and, with makeCurrent, made current; a `replaced` layer
// (not nil) is announced (messages 3102, 3103), erased when visible and removed with its entities;
// the new layer is drawn when visible.
void EnterReadLayer(TEntityAddress layer, const char (&name8)[kLayerNameSize], std::string_view longName,
                    TEntityAddress replaced, bool makeCurrent);

inline constexpr std::int16_t kNoSuchLayer = -1;

// The layer whose list name is `name` written to the file `fileName` (its extension replaced by the
// layer files' own): 0 written, -1 no such layer, else the writer's code. With the office link the
// write is noticed.
std::int16_t ExportLayerFile(std::string_view name, std::string_view fileName);
// The file read as a new current layer named `name`: 0 read, -1 no layer record (or the drawing's
// layer limit), else the reader's code (the record freed). With `replace` another layer of the same
// 8-character name is replaced. With the office link the read is noticed.
std::int16_t ImportLayerFile(std::string_view name, std::string_view fileName, bool replace);

}  // namespace kv
