#pragma once
// Layer files from the layer menu: a layer written to a layer file (mode 528) and a layer file
// read as a new layer (mode 529, which asks what to do when its name is taken), the preview of a
// layer file on the screen (mode 556, and mode 559 for macros) and one layer of the drawing shown
// alone (mode 580), with the name rules on the way. Modes 578 and 579 of the symbol library move
// the layer itself.
//
// A preview draws over the screen and leaves the picture until the next repaint; the zoom and the
// view kind it used are put back when it ends.
#include <cstdint>
#include <string_view>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kWriteLayerFileMode = 528;
inline constexpr std::int16_t kReadLayerFileMode = 529;
inline constexpr std::int16_t kViewLayerFileMode = 556;
inline constexpr std::int16_t kPreviewLayerFileMode = 559;
inline constexpr std::int16_t kViewLayerMode = 580;

inline constexpr std::int16_t kLayerFileNameEmptyMessage = Msg(112);
inline constexpr std::int16_t kLayerFileNameLongMessage = Msg(111);
inline constexpr std::int16_t kLayerFileNameCharMessage = Msg(114);
inline constexpr std::int16_t kLayerPreviewUnreadableMessage = Msg(5027);
inline constexpr std::int16_t kLayerFileEmptyMessage = Msg(1609);
inline constexpr std::int16_t kLayerEmptyMessage = Msg(1610);
inline constexpr std::int16_t kNoZoomFitMessage = Msg(294);
// The longest layer-file name, without folder and extension.
inline constexpr int kLayerFileNameMax = 80;

// An 8-character blank-padded name: at least one character before the first blank, nothing but
// blanks after it, no control character, """, "*", ".", "/", ":", "?", "\", 127 or 128..255.
bool IsValidLayerName8(const char (&name)[kLayerNameSize]);
// A character a layer file's name may hold: stricter than a layer name ("+", ",", ";", "<", "=",
// ">", "[", "]" and "|" are refused as well).
bool IsValidLayerNameChar(char c);
// False with message 112 (empty), 111 (longer than 80) or 114 (a character refused).
bool CheckLayerFileName(std::string_view name, std::int16_t& message);

// The layer file drawn on the screen in the plan view: the view fitted to its contents with `zoom`
// (widened on each side by (1 - percentage / 100) of their size for a percentage from 1), the
// drawing area cleared first with `clear`. Message 5027 when the file cannot be opened or its first
// block read, 1609 when it holds nothing. Any key the break check reports ends the drawing.
void DrawLayerFilePreview(std::string_view fileName, bool zoom, bool clear, float percentage);
// The same for one layer of the drawing, its own extents and entities; message 1610 when it has
// none.
void ShowLayerAlone(TEntityAddress layer, bool zoom, bool clear, float percentage);

TModeEntry WriteLayerFileModeEntry();
TModeEntry ReadLayerFileModeEntry();
TModeEntry ViewLayerFileModeEntry();
TModeEntry PreviewLayerFileModeEntry();
TModeEntry ViewLayerModeEntry();

// Modes 528, 529, 556, 559 and 580. False when one of them was registered already.
bool RegisterLayerFileViewModes();

}  // namespace kv
