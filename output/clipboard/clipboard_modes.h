#pragma once
// Copying a selection to the clipboard as a vector picture (mode 3010) and pasting the clipboard's
// picture into a free raster image slot of the drawing (mode 3021).
//
// Vector pictures cannot carry the Windows fonts, so texts, dimensions and wall dimensions in a
// Windows font are drawn in the vector font "Roman" while they are copied (and while a DWF file is
// written): only the record in memory changes, never the drawing.
#include <cstdint>
#include <string>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kClipboardCopyMode = 3010;
inline constexpr std::int16_t kClipboardPasteMode = 3021;
// The path slot whose folder receives pasted pictures.
inline constexpr int kPastedPicturePath = 21;
// The slant an italic Windows font becomes: 15 degrees, whatever the drawing's angle unit.
inline constexpr double kItalicSlantDegrees = 15;

// For a text, a dimension or a wall dimension in a Windows font: the vector font "Roman", the
// slant and line width of the font's italic and weight; false (record unchanged) for another.
bool ConvertTextToVectorFont(TEntityRecord& entity);
// Calls the visitor with each entity of the filter until it answers non-zero (that answer is
// returned, else 0); while the output goes to DWF a text-like entity is converted first.
using TEntityVisitor = int (*)(TEntityRecord& entity, void* data);
int WalkFilterWithConversion(TEntityVisitor visitor, TEntityFilter& filter, void* data);

// Draws the filter's entities into a picture on the clipboard; false, the clipboard unchanged,
// when nothing of them shows.
bool CopySelectionToClipboard(TEntityFilter& filter);

// The file a paste into the slot writes: CLPBRD0n.BMP in the folder, or, when that file is there
// already (an earlier paste a drawing may still show), the first free CLPBRD0n_k.BMP.
std::string PastedPictureFileName(const std::string& folder, int slot);

void RegisterClipboardModes();

}  // namespace kv
