/*
 * Prepares the parameter blocks of modes that work on drawing entities, without running the modes.
 * Each request passes the caller's block, the mode number and the result word to AimModeRequest,
 * then stores its arguments in the block it gets back. Fields through which a mode answers are not
 * reset here, so a reused block shows old answers until the mode writes new ones. Filters,
 * definitions, polygons and vertex addresses are stored as pointers.
 */
#include "database/access/entity_requests.h"

#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

// Shared by the three outline requests, which differ only in the mode number and the last two
// arguments. Every input field is set, so nothing given for an earlier run survives in a reused
// block.
void FillPointSequence(TPointSequenceRequest& b, std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle,
                       std::uint8_t* restart, std::uint8_t* closed, TEntityAddress* firstVertex,
                       TEntityAddress* lastVertex, std::int16_t displayMode, std::uint8_t globalCommands,
                       std::uint8_t arcsAndContour) {
  b.prompt = prompt;
  b.echo = echo;
  b.closedToggle = closedToggle;
  b.restart = restart;
  b.closed = closed;
  b.firstVertex = firstVertex;
  b.lastVertex = lastVertex;
  b.globalCommands = globalCommands;
  b.displayMode = displayMode;
  b.word = 0;
  // One argument drives both switches, so these requests offer the arcs and the contour together
  // or not at all.
  b.arcs = arcsAndContour;
  b.contour = arcsAndContour;
  // Clears the kind a previous run may have left, so the input begins with a first point and not
  // with a rectangle or contour.
  b.restartKind = 0;
}

// A template because the two selection blocks are unrelated structs that merely share these member
// names.
template <class Block>
void FillSwitches(Block& b, std::uint8_t passThrough) {
  b.passThrough = passThrough;
  // Overwrites whatever the block held, so a caller who wants wall openings or junctions added
  // must set these two after the request, not before.
  b.openings = 0;
  b.junctions = 0;
  b.fourth = 1;
}

}  // namespace

void RequestPointSequence(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle, std::uint8_t* restart,
                          std::uint8_t* closed, TEntityAddress* firstVertex, TEntityAddress* lastVertex,
                          std::int16_t displayMode, TPointSequenceRequest& block, std::int16_t& result) {
  // AimModeRequest runs as an argument, so the mode is aimed before the first field is filled.
  FillPointSequence(AimModeRequest(block, 16, result), prompt, echo, closedToggle, restart, closed, firstVertex, lastVertex,
                    displayMode, 1, 0);
}

void RequestPointSequenceAlt(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle,
                             std::uint8_t* restart, std::uint8_t* closed, TEntityAddress* firstVertex,
                             TEntityAddress* lastVertex, std::int16_t displayMode, TPointSequenceRequest& block,
                             std::int16_t& result) {
  // The first 0 is the only difference from RequestPointSequence: it turns the global commands
  // off.
  FillPointSequence(AimModeRequest(block, 16, result), prompt, echo, closedToggle, restart, closed, firstVertex, lastVertex,
                    displayMode, 0, 0);
}

void RequestPointSequenceEx(std::int16_t prompt, std::uint8_t echo, std::uint8_t closedToggle,
                            std::uint8_t* restart, std::uint8_t* closed, TEntityAddress* firstVertex,
                            TEntityAddress* lastVertex, std::int16_t displayMode, TPointSequenceRequest& block,
                            std::int16_t& result) {
  FillPointSequence(AimModeRequest(block, 18, result), prompt, echo, closedToggle, restart, closed, firstVertex, lastVertex,
                    displayMode, 1, 1);
}

void RequestMode502(std::string_view prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                    TSelectionRequest& block, std::int16_t& result) {
  TSelectionRequest& b = AimModeRequest(block, 502, result);
  b.prompt = TShortString(prompt);
  b.filter = filter;
  b.polygon = polygon;
  FillSwitches(b, 1);
}

void RequestMode502Alt(std::string_view prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                       TSelectionRequest& block, std::int16_t& result) {
  TSelectionRequest& b = AimModeRequest(block, 502, result);
  b.prompt = TShortString(prompt);
  b.filter = filter;
  b.polygon = polygon;
  // Same mode and block as RequestMode502; only this 0 makes unhandled keys end the selection.
  FillSwitches(b, 0);
}

void RequestSelection(std::int16_t prompt, TEntityFilter* filter, TSelectionPolygon* polygon,
                      TSelectionMessageRequest& block, std::int16_t& result) {
  // Uses a block type of its own, because its prompt is a number where mode 502 takes text.
  TSelectionMessageRequest& b = AimModeRequest(block, 503, result);
  b.prompt = prompt;
  b.filter = filter;
  b.polygon = polygon;
  FillSwitches(b, 1);
}

// Stores nothing in the block, the switches included: they keep the caller's values, so the block
// must be complete before the mode runs.
void RequestMode1136(TSelectionRequest& block, std::int16_t& result) { AimModeRequest(block, 1136, result); }

void RequestMode1137(TSelectionRequest& block, std::int16_t& result) { AimModeRequest(block, 1137, result); }

// The five switches are neighbours of the same type, so the compiler accepts them in any order;
// check each call against this list. The base point is copied into the block and may be a
// temporary.
void RequestMode409(TEntityFilter* filter, TSymbolDefRecord* def, const TVec3& base, std::string_view name,
                    std::uint8_t deleteSources, std::uint8_t setExtents, std::uint8_t eraseSources,
                    std::uint8_t updateDisplay, std::uint8_t replaceAttributes, TDefineSymbolRequest& block,
                    std::int16_t& result) {
  TDefineSymbolRequest& b = AimModeRequest(block, 409, result);
  b.filter = filter;
  b.def = def;
  b.base = base;
  b.name = TShortString(name);
  b.deleteSources = deleteSources;
  b.setExtents = setExtents;
  b.eraseSources = eraseSources;
  b.updateDisplay = updateDisplay;
  b.replaceAttributes = replaceAttributes;
}

// The definition is input here, whereas mode 411 uses the same kind of pointer to hand back the
// one it makes.
void RequestMode410(TSymbolDefRecord* def, std::string_view name, TWriteSymbolFileRequest& block,
                    std::int16_t& result) {
  TWriteSymbolFileRequest& b = AimModeRequest(block, 410, result);
  b.def = def;
  b.name = TShortString(name);
}

// The file comes before the definition's name. Both are string views, so swapping them compiles
// without a warning.
void RequestMode411(TSymbolDefRecord* def, std::string_view file, std::string_view name,
                    TReadSymbolFileRequest& block, std::int16_t& result) {
  TReadSymbolFileRequest& b = AimModeRequest(block, 411, result);
  b.def = def;
  b.file = TShortString(file);
  b.name = TShortString(name);
}

void RequestMode578(TEntityAddress layer, std::uint8_t replace, std::uint8_t redraw, std::string_view name,
                    TMode578Request& block, std::int16_t& result) {
  TMode578Request& b = AimModeRequest(block, 578, result);
  // The layer is stored as an address, not as a layer record, so changes the caller holds in an
  // unwritten record do not travel with the request.
  b.layer = layer;
  b.replace = replace;
  b.redraw = redraw;
  b.name = TShortString(name);
}

// Takes no switches, unlike mode 578: the block holds only the layer to write, the file name and
// the answer.
void RequestMode579(TEntityAddress layer, std::string_view name, TMode579Request& block, std::int16_t& result) {
  TMode579Request& b = AimModeRequest(block, 579, result);
  b.layer = layer;
  b.name = TShortString(name);
}

}  // namespace kv
