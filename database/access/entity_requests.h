#pragma once
// Requests of the modes whose blocks refer to drawing entities: the outline input (modes 16 and 18),
// entity selection (modes 502, 503, 1136 and the criteria editor 1137), the symbol definitions
// and files (modes 409, 410 and 411) and the layer files (modes 578 and 579).
//
// They behave as the requests of foundation/mode_requests.h: the mode number into the caller's
// result word, the parameter pointer at the block, the given values into its fields in order.
// The blocks lie in the caller's state record; what they point to (vertex addresses, the filter,
// the polygon buffer) must outlive the called mode as well.
#include <cstdint>
#include <string_view>

#include "database/access/entity_filter.h"
#include "database/symbols/symbol_defs.h"
#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// ---- Outline input ------------------------------------------------------------------------------

// How the outline input ended, in resultKind.
inline constexpr std::uint8_t kOutlineFinished = 0;
inline constexpr std::uint8_t kOutlineUnreadable = 1;
inline constexpr std::uint8_t kOutlineKeyEnded = 2;

// Modes 16 and 18: a path of vertices built point by point into an entity chain.
struct TPointSequenceRequest {
  std::int16_t prompt = 0;                  // non-zero: shown after the first- or next-point prompt
  std::uint8_t echo = 0;                    // the path is drawn while it grows
  std::uint8_t closedToggle = 0;            // the user may switch the closed flag
  std::uint8_t* restart = nullptr;          // set on entry: the path starts afresh; cleared by the mode
  std::uint8_t* closed = nullptr;           // in and out
  TEntityAddress* firstVertex = nullptr;    // in and out: the path chain
  TEntityAddress* lastVertex = nullptr;     // in and out
  std::uint8_t resultKind = 0;              // out: kOutlineFinished, kOutlineUnreadable or kOutlineKeyEnded
  std::uint8_t globalCommands = 0;          // unhandled keys run as global commands and the input goes on
  std::int16_t key = 0;                     // out
  std::int16_t functionKey = 0;             // out
  std::int16_t displayMode = 0;             // passed to every nested point input
  std::int32_t word = 0;                    // 0 from the requests
  std::uint8_t arcs = 0;                    // the arc keys and the take-over key are offered
  std::uint8_t contour = 0;                 // the contour key is offered
  std::int16_t restartKind = 0;             // in and out: 1 rectangle, 2 contour, else the first point
};

// Mode 16, unhandled keys running as global commands.
void RequestPointSequence(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle, std::uint8_t* restart,
                          std::uint8_t* closed, TEntityAddress* firstVertex, TEntityAddress* lastVertex,
                          std::int16_t displayMode, TPointSequenceRequest& block, std::int16_t& result);
// Mode 16, unhandled keys ending the input.
void RequestPointSequenceAlt(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle,
                             std::uint8_t* restart, std::uint8_t* closed, TEntityAddress* firstVertex,
                             TEntityAddress* lastVertex, std::int16_t displayMode, TPointSequenceRequest& block,
                             std::int16_t& result);
// Mode 18, with arcs and the contour offered.
void RequestPointSequenceEx(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle,
                            std::uint8_t* restart, std::uint8_t* closed, TEntityAddress* firstVertex,
                            TEntityAddress* lastVertex, std::int16_t displayMode, TPointSequenceRequest& block,
                            std::int16_t& result);

// ---- Entity selection ---------------------------------------------------------------------------

// How a selection ended, in resultKind.
inline constexpr std::int16_t kSelectionMade = 0;
inline constexpr std::int16_t kSelectionKeyEnded = 2;

// Receives polygon and rotated-window vertices; the filter keeps pointing into it.
using TSelectionPolygon = TVec3[kMaxFilterPolygonPoints];

// Modes 502, 1136 and 1137.
struct TSelectionRequest {
  TShortString prompt;                    // the command's part of the prompt
  TEntityFilter* filter = nullptr;        // in: the filter to pick with; out: set up to walk the selection
  TSelectionPolygon* polygon = nullptr;
  std::int16_t resultKind = 0;            // out: kSelectionMade or kSelectionKeyEnded
  std::int16_t resultKey = 0;             // out
  TVec3 pickedPoint{};                    // out: the last point given
  std::uint8_t passThrough = 0;           // keys that are no function keys run as global commands
  std::uint8_t openings = 0;              // the openings of picked walls are added
  std::uint8_t junctions = 0;             // the junctions of picked walls are added
  std::uint8_t fourth = 0;                // 1 from the requests; not read by the selection modes
};

// Mode 503: as mode 502 with the prompt given as a message number.
struct TSelectionMessageRequest {
  std::int16_t prompt = 0;
  TEntityFilter* filter = nullptr;
  TSelectionPolygon* polygon = nullptr;
  std::uint8_t passThrough = 0;
  std::uint8_t openings = 0;
  std::uint8_t junctions = 0;
  std::uint8_t fourth = 0;
  std::int16_t resultKind = 0;  // out
  std::int16_t resultKey = 0;   // out
  TVec3 pickedPoint{};          // out
};

// Mode 502 with keys passed through as global commands; the wall switches cleared.
void RequestMode502(std::string_view prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                    TSelectionRequest& block, std::int16_t& result);
// Mode 502 with every unhandled key ending the selection.
void RequestMode502Alt(std::string_view prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                       TSelectionRequest& block, std::int16_t& result);
// Mode 503, keys passed through.
void RequestSelection(std::int16_t prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                      TSelectionMessageRequest& block, std::int16_t& result);
// Modes 1136 and 1137 on a block the caller has filled.
void RequestMode1136(TSelectionRequest& block, std::int16_t& result);
void RequestMode1137(TSelectionRequest& block, std::int16_t& result);

// ---- Symbol definitions and files ---------------------------------------------------------------

// Mode 409: a definition made from the filter's entities, in their own coordinates about the base.
struct TDefineSymbolRequest {
  TEntityFilter* filter = nullptr;
  TSymbolDefRecord* def = nullptr;  // out: the definition made
  TVec3 base{};
  TShortString name;
  std::uint8_t deleteSources = 0;
  std::uint8_t setExtents = 0;
  std::uint8_t eraseSources = 0;
  std::uint8_t updateDisplay = 0;
  std::uint8_t replaceAttributes = 0;
  std::uint8_t result = 0;  // out: 1 when the definition was made
};
void RequestMode409(TEntityFilter* filter, TSymbolDefRecord* def, const TVec3& base, std::string_view name,
                    std::uint8_t deleteSources, std::uint8_t setExtents, std::uint8_t eraseSources,
                    std::uint8_t updateDisplay, std::uint8_t replaceAttributes, TDefineSymbolRequest& block,
                    std::int16_t& result);

// Mode 410: the definition written into its symbol file.
struct TWriteSymbolFileRequest {
  TSymbolDefRecord* def = nullptr;
  TShortString name;        // the file without its extension
  std::int16_t result = 0;  // out: WriteSymbolFile's answer
};
void RequestMode410(TSymbolDefRecord* def, std::string_view name, TWriteSymbolFileRequest& block,
                    std::int16_t& result);

// Mode 411: a definition of the drawing made from a symbol file.
struct TReadSymbolFileRequest {
  TSymbolDefRecord* def = nullptr;  // out: the definition made
  TShortString file;                // the file without its extension
  TShortString name;                // the definition's name
  std::int16_t result = 0;          // out: ReadSymbolFile's answer
};
void RequestMode411(TSymbolDefRecord* def, std::string_view file, std::string_view name,
                    TReadSymbolFileRequest& block, std::int16_t& result);

// ---- Layer files --------------------------------------------------------------------------------

// Mode 578: a layer file read into a layer of the drawing; the mode runs at once and leaves.
struct TMode578Request {
  std::int16_t result = 0;  // out: what ReadLayerFile gave
  TEntityAddress layer;     // the layer that takes the file
  std::uint8_t replace = 0; // the layer's own entities go once the file's are in
  std::uint8_t redraw = 0;  // the entities are erased and drawn as they go and come
  TShortString name;        // the file, its extension replaced by the layer files' own
};
void RequestMode578(TEntityAddress layer, std::uint8_t replace, std::uint8_t redraw, std::string_view name,
                    TMode578Request& block, std::int16_t& result);

// Mode 579: a layer of the drawing written into a layer file.
struct TMode579Request {
  std::int16_t result = 0;  // out: what WriteLayerFile gave
  TEntityAddress layer;
  TShortString name;
};
void RequestMode579(TEntityAddress layer, std::string_view name, TMode579Request& block, std::int16_t& result);

}  // namespace kv
