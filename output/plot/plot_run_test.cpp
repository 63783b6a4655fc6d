/*
 * Runs the plot run mode against a driver that notes what it is told, and checks the order of its
 * words; one test uses the HP-GL/2 driver and compares whole files instead. A test adds entities,
 * calls Begin to query the driver and open the job, then has the engine harness run the mode on
 * `request`. In the traced tests the drawing records reach TracingPlotDevice, which appends to the
 * fixture's trace through runTrace. The break port reads that same trace to decide when to
 * interrupt, so the trace must be cleared between jobs.
 */
#include "output/plot/plot_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/sub_contours.h"
#include "database/records/holes.h"
#include "display/ports/solids.h"
#include "database/testing/path_builder.h"
#include "display/display_services.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/source_dir.h"
#include "database/drawing/view_state.h"
#include "platform/files/files.h"
#include "output/output_services.h"
#include "output/plot/plot_driver.h"
#include "output/plot/plot_stream.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// A driver that answers 320 units per inch (ten device units a drawing unit) and notes every
// drawing record as a word of text: "PU", "PD", "SP<pen>", "PA<x>,<y>"; the same words are its
// output bytes, so a file job writes them too.
std::vector<std::string>* runTrace = nullptr;

// Stands at the driver's entry point and answers in the record it was given. The query's answer is
// what QueryPlotDriver stores: 320 as the resolution, 8 pens, and a zero in word 8 so that the
// stream writes the output itself. Other kinds leave their text in `buffer` and its length in
// kWord4.
void TracingPlotDevice(std::uint8_t* record, const std::uint8_t*, const char*, std::uint8_t* buffer,
                       std::uint32_t capacity) {
  const int kind = plotabi::GetWord(record, plotabi::kKind);
  std::string word;
  switch (kind) {
    case plotabi::kQuery:
      plotabi::PutWord(record, plotabi::kWord4, 320);
      plotabi::PutWord(record, plotabi::kWord6, 8);
      plotabi::PutWord(record, 8, 0);
      plotabi::PutWord(record, plotabi::kWord4 + 32, 0);
      plotabi::PutWord(record, plotabi::kKind, 0);
      return;
    case plotabi::kPenUp: word = "PU"; break;
    case plotabi::kPenDown: word = "PD"; break;
    // The begin record adds no word to the trace, only the begin word that QueryPlotDriver reads
    // back from offset 36 and PlotBeginJob later hands to the driver.
    case plotabi::kBeginJob: plotabi::PutWord(record, 36, plotabi::kBeginWordFills); break;
    case plotabi::kFillStart: word = "FS"; break;
    case plotabi::kFillEnd: word = "FE"; break;
    case plotabi::kHoleStart: word = "HS"; break;
    case plotabi::kHoleEnd: word = "HE"; break;
    case plotabi::kPenChange: word = "SP" + std::to_string(plotabi::GetWord(record, plotabi::kPayload)); break;
    case plotabi::kMoveDraw:
      word = "PA" + std::to_string(plotabi::GetLong(record, plotabi::kPayload)) + "," +
             std::to_string(plotabi::GetLong(record, plotabi::kPayload + 4));
      break;
    default: break;
  }
  // A kind without a word, such as the begin or end of a job, still writes a lone ";" to the
  // output but stays out of the trace, so the tests compare drawing words only.
  if (!word.empty() && runTrace != nullptr) runTrace->push_back(word);
  word += ";";
  // The copy is cut to the buffer the caller offers, and the count put in the record is the cut
  // one, so the stream never reads more bytes than were stored.
  const std::size_t n = std::min<std::size_t>(word.size(), capacity);
  std::memcpy(buffer, word.data(), n);
  plotabi::PutWord(record, plotabi::kWord4, static_cast<std::int16_t>(n));
  plotabi::PutWord(record, plotabi::kKind, 0);
}

// Matches the stream's bindDriver hook, where 0 means bound. The old style frees the driver after
// the query and after the end of a job, so the hook has to set it again at each bind.
int BindTracingPlotDevice() {
  SetCurrentPlotDriver(TPlotDll::WithEntry(&TracingPlotDevice));
  return 0;
}

// Answers the break poll with `answer` once the trace holds `after` draws.
class TracedBreaks final : public testing::TPortFake<TBreakPort> {
 public:
  // WritePlotOutput polls this after a record's bytes are written to the file, and the device has
  // traced the record by then. With `after` = 1 the poll that follows the first "PA" word is
  // therefore the first to give the answer; polls before it return kBreakNone.
  int CheckBreak() override {
    if (answer == 0 || runTrace == nullptr) return kBreakNone;
    int draws = 0;
    for (const std::string& w : *runTrace) draws += w.rfind("PA", 0) == 0;
    if (draws < after) return kBreakNone;
    const int a = answer;
    // The answer is given once and then dropped, so a skip on the first sheet does not hit the
    // second one as well.
    if (once) answer = 0;
    return a;
  }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int answer = 0;
  int after = 0;
  bool once = true;
};

// Sets up one file job with paper and world both 1000 units square, so a drawing coordinate keeps
// its value on paper and is only multiplied by ten for the device. Members are built in the order
// they are declared: `temp` must stay ahead of `out` and `layout`, which take their paths from it.
class PlotRunTest : public ::testing::Test {
 protected:
  PlotRunTest() {
    // The layout's keywords are the shipped message texts.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    RegisterDisplayGenerators();
    RegisterPlotRunMode();
    InstallOutputServices();
    runTrace = &trace;
    Sys().plottersInConfig = 1;  // the old style writes the driver's bytes to the job's file
    // The name field is filled with exactly eight characters, padded with blanks and without a
    // terminator.
    std::memcpy(Dev().curPlotterName, "TRACE   ", 8);
    // QueryPlotDriver asks the driver for its resolution only when plotCurrent is not zero; left
    // at zero, the scale of the job would not come from the tracing device.
    Dev().plotCurrent = 1;
    Dev().curPort = kPlotKindFile;
    PlotStreamState().bindDriver = &BindTracingPlotDevice;
    if (Sys().penTable == nullptr) AllocPenTable();
    // Entry c gets pen c + 1, and the tests expect colour 1 on pen 1 and colour 2 on pen 2. A pen
    // number that differs from the colour can then come only from a layout or a fill colour.
    for (int c = 0; c < kPenTableEntries; ++c) Sys().penTable[c] = static_cast<std::int16_t>(c + 1);
    request.Context = &job;
    request.PaperMin = {0, 0, 0};
    request.PaperMax = {1000, 1000, 0};
    request.WorldMax = {1000, 1000, 0};
  }
  // The device and the break port reach the trace through a plain pointer, which must not outlive
  // the vector it points to.
  ~PlotRunTest() override { runTrace = nullptr; }

  // Uses EXPECT_ because the ASSERT_ macros return without a value and so need a void function.
  // The record comes back as AddEntity left it, and that is the one to pass to Mark.
  TEntityRecord AddLineOn(int layer, float x1, float y1, float x2, float y2, std::int16_t colour) {
    TEntityRecord r = testing::TDrawingFixture::Line(x1, y1);
    r.pt2 = {x2, y2, 0};
    TEntityStyle style = CurrentEntityStyle();
    style.color = colour;
    EXPECT_TRUE(AddEntity(r, style, h.layers[layer]));
    return r;
  }
  // Adds an integer attribute by name without setting its value. AddAttribute is given the ends of
  // the chain in `r`, so UpdateEntity has to follow to bring the changed record into the drawing.
  void Mark(TEntityRecord& r, const char* name) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(name);
    ASSERT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    ASSERT_TRUE(UpdateEntity(r));
  }
  // The query has to come first: PlotBeginJob scales the page by the resolution the query stored,
  // here 1000 / 32 * 320 = 10000 units. Clearing the trace drops the words of an earlier job,
  // which matters in the tests that plot in a loop.
  void Begin() {
    ASSERT_TRUE(QueryPlotDriver());
    ASSERT_EQ(PlotBeginJob(5, 0, true, job, 1, out, 1000, 1000), 0);
    trace.clear();
  }
  // Joins the trace with blanks so that a test can look for several words in a row. Such a search
  // proves order and adjacency, which Drew cannot.
  std::string Words() const {
    std::string s;
    for (const std::string& w : trace) s += w + " ";
    return s;
  }
  std::vector<std::string> Pens() const {
    std::vector<std::string> pens;
    for (const std::string& w : trace)
      if (w.rfind("SP", 0) == 0) pens.push_back(w);
    return pens;
  }
  // Compares whole words, so "PA100,100" is not found in "PA100,1000".
  bool Drew(const std::string& word) const { return std::find(trace.begin(), trace.end(), word) != trace.end(); }
  // Reads the layer afresh from the drawing, so it shows what the run left there and not a copy
  // made earlier.
  bool Visible(int layer) {
    TLayerRecord l;
    ReadLayer(h.layers[layer], l);
    return l.Visible;
  }
  void WriteLayout(const std::string& text) {
    std::FILE* f = std::fopen(layout.c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    request.LayoutFile = TShortString(layout);
  }

  testing::TTempFolder temp{"kv_plot_run"};
  testing::TEngineHarness h;
  TracedBreaks breaks;
  std::vector<std::string> trace;
  TPlotContext job;
  TPlotRunRequest request;
  std::string out = temp.Path("plot.plt");
  std::string layout = temp.Path("two.lay");
};

// Two sheets: the first shows L0 through the window 0..500 square onto the left half of the
// paper with colour 1 on pen 7, the second L1 through 500..1000 onto the right half.
const char* const kTwoSheets =
    "REFERENCE_SCALE = 100\n"
    "[PENS 0]\n"
    "2 = 5\n"
    "[SHEET 1]\nSHEET_SCALE = 100\n"
    "WORLD_LEFT = 0\nWORLD_BOTTOM = 0\nWORLD_RIGHT = 500\nWORLD_TOP = 500\n"
    "PAPER_LEFT = 0\nPAPER_BOTTOM = 0\nPAPER_RIGHT = 500\nPAPER_TOP = 500\n"
    "[LAYERS 1]\nL0\n[PENS 1]\n1 = 7\n"
    "[SHEET 2]\nSHEET_SCALE = 50\n"
    "WORLD_LEFT = 500\nWORLD_BOTTOM = 0\nWORLD_RIGHT = 1000\nWORLD_TOP = 500\n"
    "PAPER_LEFT = 500\nPAPER_BOTTOM = 0\nPAPER_RIGHT = 1000\nPAPER_TOP = 500\n"
    "[LAYERS 2]\nL1\n[END]\n";

// Layer 1 is current and holds the colour 2 line. Order 0 brings its pen first, giving SP2 then
// SP1, while orders 1 and 2 start with layer 0. The closing SP0 is expected in each case.
TEST_F(PlotRunTest, LayersInTheOrderOfTheSettingWithPensByColour) {
  AddLineOn(0, 10, 10, 20, 10, 1);
  AddLineOn(1, 30, 10, 40, 10, 2);
  MakeLayerCurrent(h.layers[1], false);
  struct Case {
    std::int16_t order;
    std::vector<std::string> pens;
  } cases[] = {{0, {"SP2", "SP1", "SP0"}}, {1, {"SP1", "SP2", "SP0"}}, {2, {"SP1", "SP2", "SP0"}}};
  for (const Case& c : cases) {
    DrawingSettings().SetShort(settings_at::kCurrentLayerOrder, c.order);
    // A fresh context drops the status, pen and position of the job before. The paper corners are
    // likewise set again after the run, so that the next case starts from the same request.
    job = TPlotContext{};
    Begin();
    h.Run(kPlotRunModeNumber, &request);
    request.PaperMax = {1000, 1000, 0};
    request.PaperMin = {0, 0, 0};
    EXPECT_EQ(Pens(), c.pens) << c.order;
    // Only mode 0 is left in the harness's frames, which shows that the run mode has ended by
    // itself.
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    PlotEndJob(job);
  }
  // Ten device units a drawing unit, the line's ends as they lie.
  EXPECT_TRUE(Drew("PA100,100")) << Words();
  EXPECT_TRUE(Drew("PA200,100")) << Words();
}

// The hidden line would end at 90,90 and so at PA900,900, which must not appear. The zero line at
// 50,60 moves to 500,600 with the pen up, then draws to 501,601: one device unit each way, so that
// the pen leaves a mark.
TEST_F(PlotRunTest, NoDrawEntitiesAreLeftOutAndAZeroLineIsADot) {
  TEntityRecord hidden = AddLineOn(0, 10, 10, 90, 90, 1);
  Mark(hidden, "PLTNODRAW");
  AddLineOn(0, 50, 60, 50, 60, 1);
  Begin();
  h.Run(kPlotRunModeNumber, &request);
  EXPECT_FALSE(Drew("PA900,900")) << Words();
  const std::string words = Words();
  EXPECT_NE(words.find("PA500,600 PD PA501,601"), std::string::npos) << words;
}

// Traces both sheets at ten units a drawing unit. The L0 line from 100 to 900 is cut at 500 and
// ends at PA5000,1000. On sheet 2 the window and the paper both start at 500, so x 600 stays 600
// and gives PA6000,2000.
TEST_F(PlotRunTest, LayoutPlotsEachSheetAndGivesBackLayersAndPens) {
  AddLineOn(0, 100, 100, 900, 100, 1);  // crosses out of sheet 1's window
  AddLineOn(1, 600, 200, 700, 200, 2);
  WriteLayout(kTwoSheets);
  const bool l0 = Visible(0), l1 = Visible(1);
  // Copies the pen table by value, since the layout changes the table in place while it runs.
  std::vector<std::int16_t> pens(Sys().penTable, Sys().penTable + kPenTableEntries);
  Begin();
  h.Run(kPlotRunModeNumber, &request);
  EXPECT_EQ(job.JobStatus, 0);
  const std::string words = Words();
  // Sheet 1: L0 with its pen line, cut at the sheet's paper edge; sheet 2: L1 only.
  EXPECT_NE(words.find("PA1000,1000 PD PA5000,1000"), std::string::npos) << words;
  EXPECT_TRUE(Drew("PA6000,2000")) << words;
  EXPECT_FALSE(Drew("PA9000,1000")) << words;
  // Sheet 1 maps colour 1 to pen 7 in its own section. Sheet 2 has no pen section, so colour 2
  // takes pen 5 from [PENS 0].
  EXPECT_EQ(Pens(), (std::vector<std::string>{"SP7", "SP5", "SP0"}));
  EXPECT_EQ(Visible(0), l0);
  EXPECT_EQ(Visible(1), l1);
  EXPECT_EQ(std::vector<std::int16_t>(Sys().penTable, Sys().penTable + kPenTableEntries), pens);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// The break comes right after the first draw, so the L0 line at y 300 must stay undrawn in both
// cases. A stop is kept as the job's status and sheet 2 is not drawn; a skip leaves status 0 and
// sheet 2 follows. Layers and pens must be back either way.
TEST_F(PlotRunTest, AStopEndsTheLayoutWhereEndSkipsOnlyItsSheet) {
  AddLineOn(0, 100, 100, 200, 100, 1);
  AddLineOn(0, 100, 300, 200, 300, 1);
  AddLineOn(1, 600, 200, 700, 200, 2);
  WriteLayout(kTwoSheets);
  struct Case {
    int answer;
    std::int16_t status;
    bool sheet2;
  } cases[] = {{kBreakStop, kBreakStop, false}, {kBreakSkip, 0, true}};
  for (const Case& c : cases) {
    std::vector<std::int16_t> pens(Sys().penTable, Sys().penTable + kPenTableEntries);
    job = TPlotContext{};
    // The whole request is built anew for each case, because nothing a former run wrote into it
    // may carry over into the next one.
    request = TPlotRunRequest{};
    request.Context = &job;
    request.PaperMax = {1000, 1000, 0};
    request.WorldMax = {1000, 1000, 0};
    request.LayoutFile = TShortString(layout);
    Begin();
    breaks.answer = c.answer;
    breaks.after = 1;
    h.Run(kPlotRunModeNumber, &request);
    EXPECT_EQ(job.JobStatus, c.status) << c.answer;
    EXPECT_FALSE(Drew("PA2000,3000")) << Words();  // the rest of sheet 1
    EXPECT_EQ(Drew("PA6000,2000"), c.sheet2) << Words();
    EXPECT_TRUE(Visible(0));
    EXPECT_TRUE(Visible(1));
    EXPECT_EQ(std::vector<std::int16_t>(Sys().penTable, Sys().penTable + kPenTableEntries), pens);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

// One write fails, yet the job must keep its error to the end. WritePlotOutput holds to this: once
// JobStatus is not zero it still writes the later records but leaves the status alone. The status
// must differ from kBreakSkip too, or the layout would go on to sheet 2.
TEST_F(PlotRunTest, AWriteThatFailsOnTheFirstSheetIsKeptToTheEnd) {
  AddLineOn(0, 100, 100, 200, 100, 1);
  AddLineOn(1, 600, 200, 700, 200, 2);
  WriteLayout(kTwoSheets);
  Begin();
  {
    // The fault is set up after Begin, so that the opening of the job and its first bytes succeed,
    // and its scope closes before the results are checked.
    platform::TFileFaults faults;
    faults.FailNext(platform::TFileCall::kWrite, ENOSPC);
    h.Run(kPlotRunModeNumber, &request);
  }
  EXPECT_NE(job.JobStatus, 0);
  EXPECT_NE(job.JobStatus, kBreakSkip);
  EXPECT_FALSE(Drew("PA6000,2000")) << Words();
  EXPECT_TRUE(Visible(0));
  EXPECT_TRUE(Visible(1));
}

// Calls the mode's procedure directly instead of through h.Run, which would carry the layout to
// its end. That allows a cancel between two events, while layers are hidden and pens changed.
TEST_F(PlotRunTest, ACancelInALayoutGivesBackLayersAndPens) {
  AddLineOn(0, 100, 100, 200, 100, 1);
  WriteLayout(kTwoSheets);
  std::vector<std::int16_t> pens(Sys().penTable, Sys().penTable + kPenTableEntries);
  Begin();
  const TModeEntry* entry = FindMode(kPlotRunModeNumber);
  ASSERT_NE(entry, nullptr);
  // Storage for the mode's state, made of max_align_t so that it is aligned for a normal type. The
  // + 1 rounds up: with units of 32 bytes, a state of 100 bytes gives 3 + 1 units, which is 128
  // bytes.
  std::vector<std::max_align_t> frame(entry->stateSize / sizeof(std::max_align_t) + 1);
  void* state = frame.data();
  ASSERT_EQ(entry->proc(kModeEnter, state, &request), kModeStay);
  ASSERT_EQ(entry->proc(kModeEvent, state, &request), kModeStay);  // the layout starts
  ASSERT_EQ(entry->proc(kModeEvent, state, &request), kModeStay);  // sheet 1: every layer hidden
  EXPECT_FALSE(Visible(1));
  // Checks that the pens really have changed at this point; otherwise the comparison after the
  // cancel would prove nothing.
  EXPECT_NE(std::vector<std::int16_t>(Sys().penTable, Sys().penTable + kPenTableEntries), pens);
  entry->proc(kModeCancel, state, &request);
  EXPECT_TRUE(Visible(0));
  EXPECT_TRUE(Visible(1));
  EXPECT_EQ(std::vector<std::int16_t>(Sys().penTable, Sys().penTable + kPenTableEntries), pens);
}

// The frame layer's windows: another layer's line is cut at the frame, a line through the title
// block is drawn as its two outer pieces, and the frame layer's own entities are not cut.
TEST_F(PlotRunTest, FrameLayerClipsToItsFrameAndCutsTheTitleBlock) {
  TLayerRecord frame;
  ReadLayer(h.layers[1], frame);
  // The first two points span the frame, 100 to 900 each way, and the last two the title block,
  // 400 to 600 across and 100 to 300 up. The attribute names are taken from the message texts,
  // which the fixture supplies through its hook.
  const struct {
    int message;
    TVec3 point;
  } corners[] = {{2241, {100, 100, 0}}, {2242, {900, 900, 0}}, {2243, {400, 100, 0}}, {2244, {600, 300, 0}}};
  for (const auto& c : corners) {
    TAttributeRecord a;
    InitAttribute(a, kAttrPoint);
    a.name = TShortString(MessageText(c.message));
    a.Pnt = c.point;
    ASSERT_TRUE(AddAttribute(a, frame.attrHead, frame.attrTail));
  }
  // The attributes were chained to the local copy, so the layer has to be written back before the
  // run can find them.
  ASSERT_TRUE(WriteLayer(frame));
  DrawingSettings().SetAddress(settings_at::kPlotFrameLayer, h.layers[1]);
  AddLineOn(0, 0, 500, 1000, 500, 1);  // crosses the frame
  AddLineOn(0, 200, 200, 800, 200, 1);  // crosses the title block
  AddLineOn(1, 0, 950, 1000, 950, 2);  // on the frame layer, outside the frame
  request.UseFrameLayer = 1;
  Begin();
  h.Run(kPlotRunModeNumber, &request);
  const std::string words = Words();
  EXPECT_NE(words.find("PA1000,5000 PD PA9000,5000"), std::string::npos) << words;
  // The line from 200 to 800 loses its stretch from 400 to 600. The left piece is drawn from the
  // title block outwards, 4000 to 2000, so the words are expected in that direction.
  EXPECT_NE(words.find("PA4000,2000 PD PA2000,2000"), std::string::npos) << words;
  EXPECT_NE(words.find("PA6000,2000 PD PA8000,2000"), std::string::npos) << words;
  EXPECT_FALSE(Drew("PA5000,2000")) << words;
  // Either end of the line will do, as the direction is left open. Both x values lie outside the
  // frame's 1000 to 9000, which shows that the line was not cut there.
  EXPECT_TRUE(Drew("PA10000,9500") || Drew("PA0,9500")) << words;
}

// A filled polyline with a hole: the outer contour and the hole in one filled area, in the fill
// colour's pen, before the outlines are plotted; an entity that is never plotted is in neither pass.
TEST_F(PlotRunTest, FillPassBracketsAPolylineAndItsHole) {
  const auto square = [](float x, float y, float side) {
    return std::vector<testing::TPathPoint>{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  };
  TEntityRecord outer;
  InitEntityRecord(outer, TEntityType::polyline);
  const testing::TPathChain path = testing::BuildPath(square(100, 100, 400));
  outer.firstVertex = path.head;
  outer.lastVertex = path.tail;
  outer.pclos = true;
  TEntityStyle style = CurrentEntityStyle();
  style.color = 1;
  ASSERT_TRUE(AddEntity(outer, style, h.layers[0]));
  // The hole can be added only once the outer contour is in the drawing. Its vertices are put into
  // the record afterwards and saved by WriteSubContour.
  TEntityRecord hole;
  ASSERT_TRUE(AddSubContour(outer, hole));
  const testing::TPathChain inner = testing::BuildPath(square(200, 200, 100));
  hole.firstVertex = inner.head;
  hole.lastVertex = inner.tail;
  ASSERT_TRUE(WriteSubContour(hole));
  TAttributeRecord fill;
  InitAttribute(fill, kAttrInteger);
  fill.name = TShortString("FILLCOLR");
  fill.Int = 9;
  ASSERT_TRUE(AddAttribute(fill, outer.attrHead, outer.attrTail));
  // One update after both additions: `outer` has been through AddSubContour and AddAttribute since
  // it was stored.
  ASSERT_TRUE(UpdateEntity(outer));
  // A filled line crossing the drawing window's edge: its fill stops half a unit inside.
  TEntityRecord edge = AddLineOn(1, -100, 800, 100, 800, 1);
  Mark(edge, "FILLCOLR");
  TEntityRecord never = AddLineOn(0, 600, 600, 700, 600, 1);
  Mark(never, "FILLCOLR");
  Mark(never, "PLTNODRAW");
  ViewState().SetByte(692, 1);
  Begin();
  h.Run(kPlotRunModeNumber, &request);
  const std::string words = Words();
  const std::size_t filled = words.find("FS SP9 PA1000,1000 PD");
  // Each search starts where the one before it matched, so the checks also prove the order. If an
  // earlier one finds nothing, its npos makes the later ones fail too.
  const std::size_t holeStart = words.find("HS PA2000,2000 PD", filled);
  const std::size_t end = words.find("PU HE FE", holeStart);
  EXPECT_NE(filled, std::string::npos) << words;
  EXPECT_NE(holeStart, std::string::npos) << words;
  EXPECT_NE(end, std::string::npos) << words;
  EXPECT_NE(words.find("SP1", end), std::string::npos) << words;  // then the outlines
  EXPECT_FALSE(Drew("PA6000,6000")) << words;
  // The window's left edge is x 0. Half a unit inside it is 0.5 / 32 * 320 = 5, so the fill starts
  // at PA5,8000, while the outline below starts at PA0,8000.
  EXPECT_NE(words.find("FS PA5,8000 PD PA1000,8000 PU FE"), std::string::npos) << words;
  EXPECT_NE(words.find("PA0,8000 PD PA1000,8000"), std::string::npos) << words;  // its outline to the edge
}

// The kernel's faces of a polygon with a hole: two triangles, or a refusal.
class SplitIntoTriangles final : public testing::TPortFake<TPolygonSplitPort> {
 public:
  // Each face starts as a copy of the polygon and so keeps its style and attributes. The hole
  // links are cleared because a face is a plain triangle without a hole. The corners start at x
  // 100 and x 300, which tells the two faces apart in the trace.
  bool SplitPolygonHoles(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces) override {
    if (refuse) return false;
    for (const float x : {100.0f, 300.0f}) {
      TEntityRecord face = polygon;
      face.firstHole = face.lastHole = TEntityAddress{};
      face.npnts = 3;
      face.poly[0] = {x, 100, 0};
      face.poly[1] = {x + 100, 100, 0};
      face.poly[2] = {x, 200, 0};
      for (int i = 0; i < 3; ++i) face.isln[i] = true;
      faces.push_back(face);
    }
    return true;
  }
  bool refuse = false;
};

// Two faces must give two FS words, and a refusal none at all. PA3000,1000 is a corner of the
// second face only: the polygon's own corners lie at 1000 and 5000, so its outline cannot produce
// that word.
TEST_F(PlotRunTest, APolygonWithAHoleIsFilledFaceByFaceUnlessTheKernelRefuses) {
  SplitIntoTriangles kernel;
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(4, 0);
  polygon.poly[0] = {100, 100, 0};
  polygon.poly[1] = {500, 100, 0};
  polygon.poly[2] = {500, 500, 0};
  polygon.poly[3] = {100, 500, 0};
  for (int i = 0; i < 4; ++i) polygon.isln[i] = true;
  TEntityStyle style = CurrentEntityStyle();
  style.color = 1;
  ASSERT_TRUE(AddEntity(polygon, style, h.layers[0]));
  TEntityRecord hole;
  hole.npnts = 3;
  hole.poly[0] = {200, 200, 0};
  hole.poly[1] = {300, 200, 0};
  hole.poly[2] = {200, 300, 0};
  ASSERT_TRUE(AddHoleRecord(polygon, hole));
  Mark(polygon, "FILLCOLR");
  ViewState().SetByte(692, 1);
  for (const bool refuse : {false, true}) {
    kernel.refuse = refuse;
    job = TPlotContext{};
    Begin();
    h.Run(kPlotRunModeNumber, &request);
    request.PaperMin = {0, 0, 0};
    request.PaperMax = {1000, 1000, 0};
    int fills = 0;
    for (const std::string& w : trace) fills += w == "FS";
    EXPECT_EQ(fills, refuse ? 0 : 2) << Words();
    EXPECT_EQ(Drew("PA3000,1000"), !refuse) << Words();  // the second face's first corner
    PlotEndJob(job);
  }
}

// A block that is no plot run request (the macro modes' own) is left alone: nothing is plotted.
TEST_F(PlotRunTest, ABlockOfAnotherKindPlotsNothing) {
  AddLineOn(0, 10, 10, 20, 10, 1);
  Begin();
  // The block holds a job pointer followed by 400 zero bytes, so reads that far behind the pointer
  // stay inside the object and find zeros.
  struct {
    TPlotContext* context;
    char rest[400];
  } other{&job, {}};
  h.Run(kPlotRunModeNumber, &other);
  EXPECT_TRUE(trace.empty()) << Words();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// The run through the plotter driver module's HP-GL/2 to the job's file: lines, an arc, a circle
// filled by its fill colour first, a zero-length line and an entity that is never plotted.
TEST_F(PlotRunTest, HpglFileOfARunMatchesItsGoldenFile) {
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  InitConfigFileNames();
  // Checked before anything is created or copied: the home directory must lie in the temporary
  // folder, or the test would write into the user's own.
  ASSERT_EQ(HomeDirectory().rfind(temp.Path(""), 0), 0u) << HomeDirectory();
  std::filesystem::create_directories(HomeDirectory());
  std::filesystem::copy_file(testing::SourceDir() + "/output/testdata/TEMP.PEN",
                             platform::SystemForm(HomeDirectory() + kPlotPenListName));
  std::memcpy(Dev().curPlotterName, "HPGL2D  ", 8);
  // Without the hook the stream falls back to LoadPlotDriver, so this job runs through the driver
  // module and leaves the trace empty.
  PlotStreamState().bindDriver = nullptr;
  ViewState().SetByte(692, 1);  // the view shows fills
  AddLineOn(0, 10, 10, 110, 10, 1);
  AddLineOn(1, 10, 20, 110, 60, 2);
  AddLineOn(0, 300, 300, 300, 300, 3);
  TEntityRecord never = AddLineOn(0, 0, 0, 999, 999, 1);
  Mark(never, "PLTNODRAW");
  TEntityRecord arc;
  arc.type = TEntityType::arc;
  arc.Center = {200, 200, 0};
  arc.Radius = 50;
  arc.Startang = 0;
  arc.Endang = static_cast<float>(M_PI / 2);
  TEntityStyle style = CurrentEntityStyle();
  style.color = 2;
  ASSERT_TRUE(AddEntity(arc, style, h.layers[0]));
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {500, 500, 0};
  circle.Radius = 100;
  style.color = 3;
  ASSERT_TRUE(AddEntity(circle, style, h.layers[1]));
  TAttributeRecord fill;
  InitAttribute(fill, kAttrInteger);
  fill.name = TShortString("FILLCOLR");
  // The fill colour 2 differs from the circle's own colour 3, so fill and outline ask for
  // different colours.
  fill.Int = 2;
  ASSERT_TRUE(AddAttribute(fill, circle.attrHead, circle.attrTail));
  ASSERT_TRUE(UpdateEntity(circle));
  Begin();
  h.Run(kPlotRunModeNumber, &request);
  ASSERT_EQ(job.JobStatus, 0);
  // Ending the job sends the last records and closes the file, so it has to come before the bytes
  // are read.
  PlotEndJob(job);
  const std::string plotted = testing::ReadFileBytes(out);
  EXPECT_EQ(plotted.find("PA9990"), std::string::npos);
  const std::string golden = testing::SourceDir() + "/output/testdata/plot_run.plt";
  // With KV_WRITE_GOLDEN set, the golden file is replaced first and the comparison below then
  // reads back the bytes just written.
  if (std::getenv("KV_WRITE_GOLDEN")) testing::WriteFileBytes(golden, plotted);
  EXPECT_EQ(plotted, testing::ReadFileBytes(golden));
}

}  // namespace
}  // namespace kv
