#pragma once
// The plot run (mode 342): the entities chosen for a plot go through the drawing vectoriser with a
// display context whose segments come here, are mapped from the drawing window onto the paper in
// device units and handed to the plot stream; with a plot layout file, one sheet after the other.
//
// The run advances one step per event (layout start, one sheet's set-up, one plot pass, layout
// finish), so the menu and the break key stay alive between them.
//
// A status that ends a job (a stop key, a lost write) is kept across the sheets of a layout and
// ends it, where only End skips the rest of one sheet; and however the run ends (its own end, a
// cancel), a started layout gives back the drawing's pens and layer visibility.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/access/entity_filter.h"
#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "output/plot/plot_layout.h"

namespace kv {

struct TPlotContext;
struct TEntityRecord;

inline constexpr std::int16_t kPlotRunModeNumber = 342;

// The request of mode 342. The macro modes ask for mode 342 with a block of their own (the job's
// context as a byte image); the mark in front tells this request from that one, whose first field
// is an address and so can never hold these bytes, and the run leaves at once on anything else.
inline constexpr char kPlotRunRequestMark[8] = {'P', 'L', 'O', 'T', 'R', 'U', 'N', 0};
struct TPlotRunRequest {
  char Mark[8] = {'P', 'L', 'O', 'T', 'R', 'U', 'N', 0};
  TPlotContext* Context = nullptr;
  TEntityFilter* Selection = nullptr;
  std::uint8_t OrderFlag1 = 0;  // single-pass order: pen 1 first
  std::uint8_t OrderFlag2 = 0;
  std::uint8_t OrderFlag3 = 0;  // single-pass order for the sheets of a layout written to a file
  TVec3 PaperMin{}, PaperMax{};  // drawing units on the paper; device units once the run started
  TVec3 WorldMin{}, WorldMax{};
  TVec3 PlotOrigin{};
  double Rotation = 0;  // radians; 0 when the layout rotation is off
  TShortString LayoutFile;
  std::uint8_t UseFrameLayer = 0;
  std::uint8_t KeepPen = 0;  // the last pen stays selected at the end
};

// Flags of the plot display context, read by the segment output.
struct TPlotRunFlags {
  std::uint8_t PenByColour = 0;
  std::uint8_t PlottingOn = 1;
  std::uint8_t ClipToSheet = 0;
  std::uint8_t ClipToFrame = 0;
  std::uint8_t CutTitleBlock = 0;
  std::uint8_t ScaleTexts = 0;
  std::uint8_t ScaleDimTexts = 0;
  std::uint8_t FillPlotting = 0;  // a filled area is being sent
  std::uint8_t FillsShown = 0;    // the view shows fills
  std::uint8_t FrameExempt = 0;   // the entity lies on the frame layer
  std::uint8_t SomethingDrawn = 0;
  float SheetFactor = 1;
};

inline constexpr int kPlotRunSavedLayers = 1001;

struct TPlotRunState {
  std::int16_t Phase = 0;       // 0 idle or between sheets, 1 a plot pass is due
  std::int16_t LayoutStep = 0;  // 0 none, 1 start the layout, 2 next sheet, 3 finish
  TPlotRunRequest* request = nullptr;
  TEntityFilter selection;
  TDisplayContext display;
  TPlotRunFlags flags;
  TMat4 worldToDevice{}, deviceToWorld{}, rotation{};
  TPlotLayoutReader reader;
  std::uint8_t layoutActive = 0;
  std::uint8_t multiSheet = 0;
  std::uint8_t sheetSinglePass = 0;
  float referenceScale = 1;
  std::int16_t savedPens[255] = {};
  std::int16_t layoutPens[256] = {};
  std::uint8_t savedVisible[kPlotRunSavedLayers] = {};
  std::int16_t savedLayerCount = 0;
  TVec3 devicePaperMin{}, devicePaperMax{};  // the set-up's device paper window
  TVec3 sheetMin{}, sheetMax{};              // the sheet's device paper window
  TEntityAddress frameLayer{};
  TVec3 frameMin{}, frameMax{}, titleMin{}, titleMax{};  // device units
  TVec3 fillMin{}, fillMax{};
  // The request's windows when the layout started, given back at its end.
  TVec3 layoutPaperMin{}, layoutPaperMax{}, layoutWorldMin{}, layoutWorldMax{};
  TVec3 layoutDrawingPaperMin{}, layoutDrawingPaperMax{};
};

// Segment output of the run.
void PlotSegment(TPlotRunState& state, const TVec3& from, const TVec3& to, std::int16_t colour);
void PlotClippedSegment(TPlotRunState& state, TVec3 from, TVec3 to, std::int16_t colour);
void PlotLineFromTo(TPlotRunState& state, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void PlotMoveOrDraw(TPlotRunState& state, std::int32_t x, std::int32_t y, bool penDown);
// One entity through the vectoriser, as the plot wants it.
void PlotEntity(TPlotRunState& state, const TEntityRecord& entity);
// When the status is 0 it becomes the break answer; a nonzero status shows message 1630.
void PollPlotBreak(std::int16_t& status);

// Registers mode 342.
void RegisterPlotRunMode();

}  // namespace kv
