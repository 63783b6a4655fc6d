#pragma once
// Layer files: one layer of a drawing kept outside it, with its settings, attributes, entities and
// the symbol definitions that its inserts use. The file is the byte image of a record store whose
// block 0 holds six pieces in slots 1 to 6 (offsets 32 to 192):
//   identification  the text of message 2172, "06.00", "." and 26 (store_file_header.h); the
//                   version's digits follow the text, wherever its length puts them
//   layer piece 1   0-7 name, 8 color, 10 the grid word after the snapgrid flags (angleSteps),
//                   12 onoff, 14 group, 16-18 snapgrid, showdivsOn, shw1divsOn, 19 1 when the
//                   attribute piece is there (bit 0 read), 20-31 gridorg
//   layer piece 2   0-11 showdivs, 12-23 shw1divs, 24-31 snapdivs x y
//   layer piece 3   0 snapdivs z, 4-15 min, 16-27 max, 28 the grid single (gridRotation)
//   layer piece 4   0-11 refpnt, 12 first and 16 last entity, 20 first and 24 last definition,
//                   28 lastindex
//   attribute piece 0 first and 4 last attribute, 8 the access level, then zeros
// The body holds the entities as one chain, each with its child chains, its layer-local number and
// its group end; the attribute chain; and the definition list as a symbol file keeps it.
//
// A layer file replaced by a write keeps its old bytes until the new one is whole: it is written
// under a new name beside it and renamed over it only then. A read opens the file read-only and
// shared, so that files on read-only media read in place, and checks its chains before it touches
// the drawing.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::int16_t kLayerFileDone = 0;
inline constexpr std::int16_t kLayerFileMissing = 2;       // read: no such file
inline constexpr std::int16_t kLayerFileNotCreated = -3;   // write
inline constexpr std::int16_t kLayerFileCopyFailed = -4;   // a definition, entity or attribute copy
inline constexpr std::int16_t kLayerFileUnreadable = -5;   // read: not opened, not a layer file, damaged

// The caller's name without its extension, followed by the layer files' own (message 308).
std::string LayerFileName(std::string_view name);

std::int16_t WriteLayerFile(TEntityAddress layer, std::string_view name);
// With replace, the layer's own entities go once every entity of the file is in; with redraw the
// entities are erased and drawn as they go and come. A layer takes the stored name unless another
// layer has it.
std::int16_t ReadLayerFile(TEntityAddress layer, std::string_view name, bool replace, bool redraw);

// Modes 578 (read) and 579 (write): run on enter, the result into the block, and leave.
void RegisterLayerFileModes();

}  // namespace kv
