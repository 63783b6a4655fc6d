// The plot command through the engine: the pen file found at its start, its menu keys and steps,
// the file step's overwrite question, the information form's answers; the job modes' waiting for
// a shared port, the plotter choice, the print information's values and the office notice.
#include "output/plot/plot_command.h"
#include "output/plot/plot_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/vectorise.h"
#include "display/views/named_views.h"
#include "engine/commands/global_commands.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_requests.h"
#include "platform/testing/temp_folder.h"
#include "output/pens/pen_table_conversions.h"
#include "output/plot/plot_job_modes.h"
#include "output/plot/plot_paper_modes.h"
#include "output/plot/plot_stream.h"
#include "output/ports/links.h"
#include "output/print/print_info_form.h"
#include "output/print/print_settings.h"
#include "output/print/print_setup_model.h"
#include "output/testing/pty_pair.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "symbols/pens/pen_files.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {

// The tests write other function keys as offsets from kKeyF1, so kKeyF1 + 1 is F2 and kKeyF1 + 9
// is F10.
constexpr std::int16_t kPlotF1 = kKeyF1;
// Counts n from 1: PlotShiftF(1) is kKeyShiftF1 itself and PlotShiftF(4) is kKeyShiftF1 + 3. The
// sum is an int, so it is cast back to the width of a key code.
constexpr std::int16_t PlotShiftF(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

// Bound to PlotStreamState().bindDriver by the fixture, so a test that opens a plot stream gets
// the same answer, 1, whatever drivers the machine has.
int RefusePlotDriverBinding() { return 1; }

// The information form answering from a script (then Storno), counting its showings.
class ScriptedPrintInfo final : public TPrintInfoView {
 public:
  // The script belongs to the fixture and is only pointed to. Each form the installed maker
  // creates therefore goes on where the form before it stopped.
  explicit ScriptedPrintInfo(std::vector<int>* answers) : answers_(answers) {}
  // Takes the front answer off the script. With {Setup, Cancel, Ok} three showings return these in
  // turn and leave the script empty; a fourth returns Cancel, so an unexpected extra showing
  // cannot plot. Tests read an emptied script as proof that the form was shown.
  int RunPrintInfo(TFDruckInfo&) override {
    if (answers_->empty()) return kPrintInfoCancel;
    const int answer = answers_->front();
    answers_->erase(answers_->begin());
    return answer;
  }

 private:
  std::vector<int>* answers_;
};

// Accepts the print setup at once and counts the showing through a pointer into the fixture,
// because the view object itself is not within the test's reach.
class CountingPrintSetup final : public TPrintSetupView {
 public:
  explicit CountingPrintSetup(int* shown) : shown_(shown) {}
  bool RunPrintSetup(TFPrintSetup&) override {
    ++*shown_;
    return true;
  }

 private:
  int* shown_;
};

class RecordingOfficePlot final : public testing::TPortFake<TOfficePlotPort> {
 public:
  // The link counts as active, so an empty list of notices comes from the conditions of the print
  // and not from an absent link.
  bool OfficeLinkActive() override { return true; }
  // Joins the three values into one string that a case can compare in one go. std::to_string turns
  // the byte into its number, so kind 0 gives "0|PLAN|..." and not a zero character.
  void Send_Info_PlotFile(std::uint8_t kind, std::string_view drawing, std::string_view title) override {
    sent.push_back(std::to_string(kind) + "|" + std::string(drawing) + "|" + std::string(title));
  }
  void NoticePictureFile(std::string_view) override {}
  std::vector<std::string> sent;
};

class PlotCommandTest : public ::testing::Test {
 protected:
  PlotCommandTest() {
    RegisterPlotPaperModes();
    RegisterPlotCommand();
    // This brings in the real modes that begin and end a job. A test that wants to count jobs has
    // to unregister these two before it registers its own.
    RegisterPlotJobModes();
    // The frame placement and the plot run are their own modes: stand-ins record their calls.
    RegisterMode(kPlotFrameModeNumber, DefineMode<char, void*>(
                                              [this](char&, void*) {
                                                ++frames;
                                                return kModeLeave;
                                              },
                                              [](char&, void*) { return kModeLeave; }));
    RegisterMode(kPlotRunModeNumber, DefineMode<char, TPlotRunRequest>(
                                         [this](char&, TPlotRunRequest& b) {
                                           // The request is copied, so a test can still examine it
                                           // after the command that owned it has ended.
                                           runs.push_back(b);
                                           return kModeLeave;
                                         },
                                         [](char&, TPlotRunRequest&) { return kModeLeave; }));
    RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                          [this](char&, TSaveFileRequest& b) {
                            ++fileDialogs;
                            AssignShortString(*b.fullName, kShortStringMax, chosenFile);
                            b.status = chosenFile.empty() ? 2 : 0;
                            return kModeLeave;
                          },
                          [](char&, TSaveFileRequest&) { return kModeLeave; }));
    PlotStreamState().bindDriver = &RefusePlotDriverBinding;
    // Both install calls return the maker that was in place before, which the destructor needs.
    // The new makers capture this and are usable only while the fixture lives.
    infoBefore = InstallPrintInfoForm([this] { return std::make_unique<ScriptedPrintInfo>(&infoAnswers); });
    setupBefore = InstallPrintSetupForm([this] { return std::make_unique<CountingPrintSetup>(&setupsShown); });
    Sys().drawingName = "PLAN";
  }
  // Puts the former makers back before the members are destroyed. Left installed, the lambdas
  // would point into a fixture that no longer exists when the next test shows a form.
  ~PlotCommandTest() override {
    InstallPrintInfoForm(infoBefore);
    InstallPrintSetupForm(setupBefore);
  }

  // The old plot style with one plotter on a file.
  void OldStyle() {
    // This flag chooses between the two styles: true takes the plotters from the configuration,
    // while NewStylePlotTest sets it to false and works from the print settings.
    Sys().plottersInConfig = true;
    Dev().plotCurrent = 1;
    Dev().plotterCount = 1;
    // plotterValid is counted from 1, like plotCurrent, whereas plotterNames and plotterPorts are
    // counted from 0.
    Dev().plotterValid[1] = true;
  }

  // Declared first, so the harness is ready before the other members and the constructor body use
  // the engine, and is destroyed after all of them.
  testing::TEngineHarness h;
  testing::TPenFolders pens;
  int frames = 0;
  int fileDialogs = 0;
  int setupsShown = 0;
  std::string chosenFile;
  std::vector<TPlotRunRequest> runs;
  // Used up from the front; entries still there after a run tell that the form was shown fewer
  // times than scripted.
  std::vector<int> infoAnswers;
  TPrintInfoViewMaker infoBefore;
  TPrintSetupViewMaker setupBefore;
};

// Checks which source ResolvePlotPenFile reports for each combination of attributes and files. In
// the first case the attribute PLAN has to find plan.pen, so the search must not depend on the
// case of letters.
TEST_F(PlotCommandTest, PenFileFoundAtTheStart) {
  struct Case {
    const char* name;
    const char* penFile;   // "PENFILE", or nullptr
    const char* penTable;  // "VX-PenTable", or nullptr; "@" stands for the pen folder
    std::vector<std::string> files;  // in the pen folder
    TPlotPenSource source;
    // A box is expected just where the source is missing. A drawing without a PENFILE attribute
    // resolves to the current pens with no message.
    bool box;
  } cases[] = {
      {"named", "PLAN", nullptr, {"plan.pen"}, TPlotPenSource::named, false},
      {"table without folder", "PLAN", "MOJE", {"MOJE.pen"}, TPlotPenSource::penTable, false},
      {"table with folder", "PLAN", "@/JINE.PEN", {"JINE.PEN"}, TPlotPenSource::penTable, false},
      {"table missing", "PLAN", "CIZI", {}, TPlotPenSource::missing, true},
      {"neither", "PLAN", nullptr, {}, TPlotPenSource::missing, true},
      {"no attribute", nullptr, nullptr, {}, TPlotPenSource::current, false},
      {"outside the folder", "../x", nullptr, {}, TPlotPenSource::missing, true},
  };
  // The checks after the loop read the box left by the last case, so the "../x" case has to stay
  // at the end of the table.
  for (const Case& c : cases) {
    DeleteDrawingAttribute("PENFILE");
    DeleteDrawingAttribute(kPenTableAttribute);
    // Each case starts with an empty folder and without attributes. Otherwise the plan.pen of the
    // first case would still be there and "neither" would find it.
    std::filesystem::remove_all(pens.PenFolder());
    std::filesystem::create_directories(pens.PenFolder());
    for (const std::string& f : c.files) testing::WriteFileBytes(pens.PenPath(f), "RW0.25;100\r\n");
    if (c.penFile != nullptr) {
      ASSERT_TRUE(AddStringAttribute("PENFILE", c.penFile));
    }
    if (c.penTable != nullptr) {
      std::string table = c.penTable;
      // The folder is known only at run time, so the mark is replaced here: "@/JINE.PEN" loses its
      // first character and becomes the pen folder followed by "/JINE.PEN".
      if (table[0] == '@') table = pens.PenFolder() + table.substr(1);
      ASSERT_TRUE(AddStringAttribute(kPenTableAttribute, table));
    }
    // Drops the boxes of the case before, so that the count below belongs to this case alone.
    h.ClearShown();
    std::string penFile;
    EXPECT_EQ(ResolvePlotPenFile(penFile), c.source) << c.name;
    EXPECT_EQ(h.BoxTexts().size(), c.box ? 1u : 0u) << c.name;
    if (c.source == TPlotPenSource::named || c.source == TPlotPenSource::penTable) {
      EXPECT_TRUE(std::filesystem::exists(penFile)) << c.name << " " << penFile;
    }
  }
  // The name out of the drawing is named in the box, and nothing was made beside the pen folder.
  EXPECT_NE(h.BoxTexts().at(0).find("../x"), std::string::npos);
  // Taken literally from the pen folder, "../x" would lead to a file x in its parent, so that is
  // where the two checks look.
  const std::filesystem::path parent = std::filesystem::path(pens.PenFolder()).parent_path();
  EXPECT_FALSE(std::filesystem::exists(parent / "x.pen"));
  EXPECT_FALSE(std::filesystem::exists(parent / "x.PEN"));
}

// Covers the pen table kept as a dBase file: a readable one is converted and its result stored in
// the drawing, an unreadable one gives a box and leaves the drawing as it was.
TEST_F(PlotCommandTest, OnlyTheDbaseTableIsConvertedAndBecomesThePenTable) {
  {
    // The table object lives only in this block. Its end releases the file, with the one record
    // written, before the resolver opens it.
    std::vector<platform::dbase::TDbfField> fields;
    BuildPenFieldList(10, kPenTableForm, fields);
    ASSERT_EQ(platform::dbase::TDbfTable::Create(pens.PenPath("BAREVNE.DBF"), fields), platform::dbase::TDbfResult::kOk);
    std::unique_ptr<platform::dbase::TDbfTable> table;
    ASSERT_EQ(platform::dbase::TDbfTable::Open(pens.PenPath("BAREVNE.DBF"), false, table), platform::dbase::TDbfResult::kOk);
    std::uint32_t record = 0;
    ASSERT_EQ(table->Append(record), platform::dbase::TDbfResult::kOk);
    ASSERT_EQ(table->WriteField(record, 0, "1"), platform::dbase::TDbfResult::kOk);
    ASSERT_EQ(table->WriteField(record, 2, "0.35"), platform::dbase::TDbfResult::kOk);
  }
  ASSERT_TRUE(AddStringAttribute("PENFILE", "BAREVNE"));
  std::string converted;
  EXPECT_EQ(ResolvePlotPenFile(converted), TPlotPenSource::converted);
  EXPECT_TRUE(h.BoxTexts().empty());
  EXPECT_TRUE(std::filesystem::exists(converted)) << converted;
  // The conversion also leaves its mark in the drawing: the attribute must hold the very path that
  // was handed back.
  std::string attribute;
  ASSERT_TRUE(ReadStringAttribute(kPenTableAttribute, attribute));
  EXPECT_EQ(attribute, converted);
  // Both attributes go, because the pen table set by the first half would take part in the second
  // resolving and would spoil the final check that none is set.
  DeleteDrawingAttribute("PENFILE");
  DeleteDrawingAttribute(kPenTableAttribute);
  // A table that cannot be read is reported in the first box; nothing is set.
  testing::WriteFileBytes(pens.PenPath("PLAN.DBF"), "no table");
  ASSERT_TRUE(AddStringAttribute("PENFILE", "PLAN"));
  std::string penFile;
  EXPECT_EQ(ResolvePlotPenFile(penFile), TPlotPenSource::unconvertible);
  // The first half was checked to show no box, so the one counted here must come from the
  // unreadable table.
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_NE(h.BoxTexts()[0].find("dBase"), std::string::npos);
  std::string table;
  EXPECT_FALSE(ReadStringAttribute(kPenTableAttribute, table));
}

TEST_F(PlotCommandTest, MenuTogglesAndInputs) {
  OldStyle();
  TDrawingSettings& d = DrawingSettings();
  // The starting values let each key show its effect: pens off, pen mode 2, not rotated. Mode 2
  // must survive the first run and become 1 in the second, where Shift+F3 has turned the pens on
  // before Shift+F4 arrives.
  d.SetPlotByPens(false);
  d.SetShort(settings_at::kPenMode, 2);
  d.SetLayoutRotated(false);
  // Shift+F4 without plotting by pens does nothing; Shift+F2 turns the rotation on and asks its
  // angle, stored with the opposite sign, then the frame is placed.
  h.Keys({PlotShiftF(4), PlotShiftF(2)});
  // Keys and typed text share one queue, so the number has to be put in after Shift+F2, which asks
  // for it, and before the key that leaves the menu.
  h.Text("30");
  h.Keys({kBackKey});
  h.Run(kPlotCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(d.PenMode(), 2);
  EXPECT_TRUE(d.LayoutRotated());
  // 30 typed in degrees is held as about -0.5236 radians.
  EXPECT_NEAR(d.LayoutRotation(), -30 * M_PI / 180, 1e-5);
  EXPECT_EQ(frames, 1);
  // With plotting by pens the same key switches the pen mode.
  h.Keys({PlotShiftF(3), PlotShiftF(4), kBackKey});
  h.Run(kPlotCommandMode);
  EXPECT_TRUE(d.PlotByPens());
  EXPECT_EQ(d.PenMode(), 1);
}

TEST_F(PlotCommandTest, LayoutMenuNeedsTheFrameWindowsAndALayoutFileThatPassesItsCheck) {
  OldStyle();
  int opened = 0;
  RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                        [&opened, this](char&, TOpenFileRequest& b) {
                          ++opened;
                          AssignShortString(*b.fullName, kShortStringMax, pens.temp.Path("bad.lay"));
                          b.status = 0;
                          return kModeLeave;
                        },
                        [](char&, TOpenFileRequest&) { return kModeLeave; }));
  testing::WriteFileBytes(pens.temp.Path("bad.lay"), "no layout here\r\n");
  // Looks for the whole text anywhere in the list, so further information texts shown in the same
  // run do not matter.
  const auto infoShown = [this](const std::string& text) {
    const std::vector<std::string> info = h.InfoTexts();
    return std::find(info.begin(), info.end(), text) != info.end();
  };
  // Without the frame layer's windows neither the file nor the frame layer is taken.
  h.Keys({kKeyF1 + 9, kKeyF1 + 4, kKeyF1 + 9, kKeyF1 + 5, kBackKey, kBackKey});
  h.Run(kPlotCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(infoShown("{2718}"));
  // With them a layout file is asked; one failing its check leaves the frame layer on and goes back
  // to the layout menu, where F6 switches the frame layer off again.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h.layers[1], layer));
  // The texts of messages 2241 and 2242 are the names of the two window attributes. With both on
  // the layer it is accepted as a frame layer, which the first run lacked.
  for (std::int16_t m : {2241, 2242}) {
    TAttributeRecord a;
    InitAttribute(a, 0);
    AssignShortString(a.name, kAttributeNameMax, MessageText(m));
    ASSERT_TRUE(AddAttribute(a, layer.attrHead, layer.attrTail));
  }
  // The attributes were chained to the head and tail of the local record. Until that record is
  // written back, the layer in the drawing does not refer to them.
  ASSERT_TRUE(WriteLayer(layer));
  DrawingSettings().SetPlotFrameLayer(h.layers[1]);
  h.ClearShown();
  h.Keys({kKeyF1 + 9, kKeyF1 + 4, kKeyF1 + 5, kBackKey, kBackKey});
  h.Run(kPlotCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The counter runs on from the first part, where it stayed 0, so 1 means that the second run
  // asked once.
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(infoShown("{2721}"));
}

TEST_F(PlotCommandTest, PenColourPreviewShowsThePensUntilAKeyAndLeavesNoPaletteFile) {
  OldStyle();
  testing::WriteFileBytes(pens.PenPath("STANDARD.PEN"), "RW0.25;100:clRed\r\n");
  pens.penFile.name = pens.PenPath("STANDARD.PEN");
  Sys().graficRgb = "SCREEN";
  // Builds a palette of 256 lines: entry 0 is white and entries 1 to 255 are all 1 2 3. Any entry
  // but 0 can then prove that this palette came back; the end of the test reads entry 5 and
  // expects red 1 and blue 3.
  std::string screen = "255 255 255\r\n";
  for (int c = 1; c < 256; ++c) screen += "1 2 3\r\n";
  testing::WriteFileBytes(pens.PenPath("SCREEN.RGB"), screen);
  // F2 shows the preview and waits for a key; the key brings the screen palette back.
  h.Keys({kKeyF1 + 1});
  // No further key is queued, so the run stops with the preview still open. More than two frames
  // show this, and the check for TEMP.RGB is made while the pens' colours are on the screen.
  h.Run(kPlotCommandMode);
  EXPECT_GT(h.Frames().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(pens.PenPath("TEMP.RGB")));
  // The first key ends the preview and is used up by it; only the second reaches the menu and
  // leaves the command. Run without a mode number carries on with the command that was waiting.
  h.Keys({'x', kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(GetPaletteRed(5), 1);
  EXPECT_EQ(GetPaletteBlue(5), 3);
}

TEST_F(PlotCommandTest, OldStyleF1PlotsAtOnceOnlyOnAPlotterWithAPort) {
  OldStyle();
  // With a single copy, one press of F1 should bring one begin, one run and one end.
  DrawingSettings().SetPlotCopies(1);
  int begun = 0, ended = 0;
  UnregisterMode(kPlotJobBeginMode);
  RegisterMode(kPlotJobBeginMode, DefineMode<char, TPlotBeginRequest>(
                                      [&begun](char&, TPlotBeginRequest& b) {
                                        ++begun;
                                        // Status 0 reports a job that has begun. The command then
                                        // goes on to the run and the end, which are counted too.
                                        b.jobStatus = 0;
                                        return kModeLeave;
                                      },
                                      [](char&, TPlotBeginRequest&) { return kModeLeave; }));
  UnregisterMode(kPlotJobEndMode);
  RegisterMode(kPlotJobEndMode, DefineMode<char, TPlotEndRequest>(
                                    [&ended](char&, TPlotEndRequest&) {
                                      ++ended;
                                      return kModeLeave;
                                    },
                                    [](char&, TPlotEndRequest&) { return kModeLeave; }));
  // The port number serves as the expected count: on port 0 nothing may begin, run or end, on port
  // 1 each happens once.
  for (std::int16_t port : {0, 1}) {
    begun = ended = 0;
    runs.clear();
    Dev().curPort = port;
    h.Keys({kPlotF1, kBackKey});
    h.Run(kPlotCommandMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << port;
    EXPECT_EQ(begun, port) << port;
    EXPECT_EQ(runs.size(), static_cast<std::size_t>(port)) << port;
    EXPECT_EQ(ended, port) << port;
  }
}

// No key is queued here, so the command has to end by itself; if it opened its menu, its frame
// would still be there.
TEST_F(PlotCommandTest, OldStyleWithoutPlotterLeavesAtOnce) {
  Sys().plottersInConfig = true;
  Dev().plotCurrent = 0;
  h.Run(kPlotCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// The new style: the drawing's print settings present, so the menu comes at once.
class NewStylePlotTest : public PlotCommandTest {
 protected:
  NewStylePlotTest() {
    Sys().plottersInConfig = false;
    LoadPrintSettings(true);
    PrintSetup().SettingsState = kSettingsPresent;
    // A gtest ASSERT cannot be used in a constructor, as it returns from the function; EXPECT
    // still reports a failed save.
    EXPECT_TRUE(SavePrintSettings());
  }
};

// The mode and colour of every line entity the screen is asked to draw.
std::vector<std::pair<int, int>>& FrameLinesDrawn() {
  // The generator is registered as a plain function and cannot reach a test's variables, so the
  // list is static. It outlives a test and must be cleared before use.
  static std::vector<std::pair<int, int>> lines;
  return lines;
}
// Draws nothing and notes the pair of mode and colour. The other parameters are there to fit the
// generator's signature.
void RecordFrameLine(TDisplayContext&, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback,
                     TSegmentCallback, const TMat4&) {
  FrameLinesDrawn().emplace_back(mode, entity.color);
}

// While the menu waits the frames stand at the plot origin, shown in the frame colour; leaving
// the command takes them away again, line for line.
TEST_F(NewStylePlotTest, FramesStandWhileTheMenuWaitsAndGoWithTheCommand) {
  RegisterDrawGenerator(TEntityType::line, RecordFrameLine);
  FrameLinesDrawn().clear();
  h.Run(kPlotCommandMode);
  const std::vector<std::pair<int, int>> shown = FrameLinesDrawn();
  // Without a minimum the loop below would pass on an empty list. Each line shown must carry mode
  // 1 and colour 8, and each one taken away mode 0 and colour 1.
  ASSERT_GE(shown.size(), 4u);
  for (const auto& line : shown) EXPECT_EQ(line, (std::pair<int, int>{1, 8}));
  // Emptied between the two runs, so that what follows is only what leaving the command draws.
  FrameLinesDrawn().clear();
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(FrameLinesDrawn().size(), shown.size());
  for (const auto& line : FrameLinesDrawn()) EXPECT_EQ(line, (std::pair<int, int>{0, 1}));
}

// Lines on the screen, drawn (mode 1) and taken away (mode 0) by their ends.
using TScreenLine = std::array<int, 4>;
// A multiset, because the same ends can be drawn more than once: a line drawn twice and taken away
// once leaves one entry.
std::multiset<TScreenLine>& LinesOnScreen() {
  static std::multiset<TScreenLine> lines;
  return lines;
}
void TrackFrameLine(TDisplayContext&, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback,
                    TSegmentCallback, const TMat4&) {
  // Ends are rounded to whole units so that tiny floating-point differences between showing and
  // removing do not matter: 99.9999 and 100.0001 both become 100.
  const TScreenLine line{static_cast<int>(std::lround(entity.pt1.x)), static_cast<int>(std::lround(entity.pt1.y)),
                         static_cast<int>(std::lround(entity.pt2.x)), static_cast<int>(std::lround(entity.pt2.y))};
  if (mode != 0) {
    LinesOnScreen().insert(line);
  } else if (const auto at = LinesOnScreen().find(line); at != LinesOnScreen().end()) {
    // Erasing by iterator removes a single entry; erasing by value would drop all equal lines and
    // hide one left behind.
    LinesOnScreen().erase(at);
  }
}

// A new scale, paper or sheet grid changes the frames' size: the frames shown before go, so that
// none stays behind at its old size once the command has ended.
TEST_F(NewStylePlotTest, FramesOfAnOldSizeDoNotStayBehind) {
  RegisterDrawGenerator(TEntityType::line, TrackFrameLine);
  RegisterNamedViewModes();  // the scale pick
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kZoomEntries, 18);
  // Two usable scales are needed: each case starts at index 3, 1:50, and the scale pick must have
  // another one to move to.
  ZoomTable().SetInverseScale(3, 50.0f);
  ZoomTable().SetInverseScale(4, 100.0f);
  struct Case {
    const char* what;
    std::vector<std::int16_t> keys;
    std::vector<std::string> typed;  // the numbers asked after the keys
    // Reads the one setting that the case is meant to change. The lambdas capture nothing and so
    // fit a plain function pointer.
    std::int16_t (*changed)();
  } cases[] = {
      {"scale", {kKeyF1 + 3, kKeyF1 + 3}, {}, [] { return DrawingSettings().PlotScaleIndex(); }},
      {"paper", {kKeyF1 + 6, kKeyF1, kKeyShiftF1 + 2, kBackKey}, {}, [] { return DrawingSettings().PlotPaperIndex(); }},
      {"sheets", {kKeyF1 + 9, kKeyF1}, {"3", "2"}, [] { return DrawingSettings().SheetColumns(); }},
  };
  for (const Case& c : cases) {
    d.SetPlotScaleIndex(3);
    d.SetPlotPaperIndex(8);
    d.SetSheetColumns(1);
    d.SetSheetRows(1);
    // Read after the settings were put back, since the case before may have changed them.
    const std::int16_t before = c.changed();
    LinesOnScreen().clear();
    for (std::int16_t key : c.keys) h.Key(key);
    for (const std::string& number : c.typed) h.Text(number);
    if (!c.typed.empty()) h.Key(kBackKey);  // the layout menu
    h.Key(kBackKey);
    h.Run(kPlotCommandMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.what;
    // Makes sure that the keys really changed the setting; otherwise an empty screen would say
    // nothing about old frames.
    EXPECT_NE(c.changed(), before) << c.what;
    EXPECT_TRUE(LinesOnScreen().empty()) << c.what << ": " << LinesOnScreen().size() << " lines left";
  }
}

// A key of no menu item goes to the global commands and back to the menu; a transparent key,
// which the input has already run, is not run a second time.
TEST_F(NewStylePlotTest, OtherKeysGoToTheGlobalCommandsOnce) {
  int globals = 0;
  // The real global command mode gives way to a counter, so that a key passed on has no effect
  // other than being counted.
  UnregisterMode(kGlobalCommandMode);
  RegisterMode(kGlobalCommandMode, DefineMode<char, std::int16_t>(
                                       [&globals](char&, std::int16_t&) {
                                         ++globals;
                                         return kModeLeave;
                                       },
                                       [](char&, std::int16_t&) { return kModeLeave; }));
  struct Case {
    std::int16_t key;
    int globals;
  } cases[] = {{kKeyF1 + 1, 1}, {514, 0}};
  for (const Case& c : cases) {
    globals = 0;
    // The second key shows that the menu came back after the first: it is what ends the command,
    // and without it the frames would not be {0}.
    h.Keys({c.key, kBackKey});
    h.Run(kPlotCommandMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.key;
    EXPECT_EQ(globals, c.globals) << c.key;
  }
}

TEST_F(NewStylePlotTest, FileRouteAsksTheFileFirstAndAnExistingOneIsOnlyTakenWithYes) {
  // Despite its name, Scale holds the route of the print. DrvIndex 0 stands for the first HP-GL
  // driver, whose name is checked at the end.
  PrintSetup().Scale = kRouteToFile;
  PrintSetup().DrvIndex = 0;
  ASSERT_TRUE(SavePrintSettings());
  chosenFile = pens.temp.Path("PLAN.PLT");
  // The file has to exist already, or the question about overwriting would not come up.
  testing::WriteFileBytes(chosenFile, "old");
  struct Case {
    int answer;
    int dialogs;  // the dialog comes again after No; the stand-in's second answer is "cancelled"
    int forms;    // the information form follows Yes
  } cases[] = {{platform::kIdNo, 2, 0}, {platform::kIdYes, 1, 1}};
  // No: the first dialog gives the file, the box refuses it, the second dialog is cancelled, and
  // the form's answer stays unused. Yes: one dialog, one box, then the form takes its answer. The
  // device check after the loop needs the Yes case to run last.
  for (const Case& c : cases) {
    fileDialogs = 0;
    UnregisterMode(505);
    RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                          [this](char&, TSaveFileRequest& b) {
                            const bool first = ++fileDialogs == 1;
                            AssignShortString(*b.fullName, kShortStringMax, first ? chosenFile : "");
                            b.status = first ? 0 : 2;
                            return kModeLeave;
                          },
                          [](char&, TSaveFileRequest&) { return kModeLeave; }));
    h.MessageBoxes().answer = c.answer;
    h.ClearShown();
    infoAnswers = {kPrintInfoCancel};
    h.Keys({kPlotF1, kBackKey});
    h.Run(kPlotCommandMode);
    EXPECT_EQ(fileDialogs, c.dialogs) << c.answer;
    EXPECT_EQ(h.BoxTexts().size(), 1u) << c.answer;
    EXPECT_EQ(infoAnswers.empty(), c.forms == 1) << c.answer;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
  // Yes chose the HP-GL device of the driver choice.
  EXPECT_EQ(std::string(Dev().curPlotterName, 8), "HPGL2D  ");
}

// Follows a print from the form to the stored plot time: the form's answers, the one job begun and
// ended, the world area handed to the run, and a duration that crosses midnight.
TEST_F(NewStylePlotTest, InformationAnswersAndThePlotJob) {
  PrintSetup().Scale = kRoutePresentation;
  ASSERT_TRUE(SavePrintSettings());
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kZoomEntries, 18);
  ZoomTable().SetInverseScale(3, 50.0f);
  d.SetPlotScaleIndex(3);
  d.SetPlotOriginX(1000);
  d.SetPlotOriginY(2000);
  d.SetTotalPlotTime(7);
  // The job begins ten seconds before midnight and ends five after it.
  static std::vector<std::int32_t> times;
  times = {TimeToSeconds(23, 59, 50), TimeToSeconds(0, 0, 5)};
  struct TClockScope {
    // Hands out the two times in turn and repeats the last, so a further asking still gets an
    // answer. The destructor restores the former clock even when an ASSERT leaves the test early.
    TTimeOfDayClock before = InstallTimeOfDayClock([] {
      const std::int32_t t = times.front();
      if (times.size() > 1) times.erase(times.begin());
      return t;
    });
    ~TClockScope() { InstallTimeOfDayClock(before); }
  } clock;
  std::vector<TPlotBeginRequest> begun;
  UnregisterMode(kPlotJobBeginMode);
  RegisterMode(kPlotJobBeginMode, DefineMode<char, TPlotBeginRequest>(
                                      [&begun](char&, TPlotBeginRequest& b) {
                                        b.jobStatus = 0;
                                        begun.push_back(b);
                                        return kModeLeave;
                                      },
                                      [](char&, TPlotBeginRequest&) { return kModeLeave; }));
  int ended = 0;
  UnregisterMode(kPlotJobEndMode);
  RegisterMode(kPlotJobEndMode, DefineMode<char, TPlotEndRequest>(
                                    [&ended](char&, TPlotEndRequest&) {
                                      ++ended;
                                      return kModeLeave;
                                    },
                                    [](char&, TPlotEndRequest&) { return kModeLeave; }));
  // 10 opens the setup and comes back to the form; Storno goes back to the menu; then OK plots.
  infoAnswers = {kPrintInfoSetup, kPrintInfoCancel, kPrintInfoOk};
  // The first F1 uses up Setup and Cancel and ends in the menu, the second takes OK and plots, and
  // the last key leaves the command.
  h.Keys({kPlotF1, kPlotF1, kBackKey});
  h.Run(kPlotCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(setupsShown, 1);
  ASSERT_EQ(begun.size(), 1u);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Dev().curPort, kPlotKindWindows);
  const TPlotRunRequest& r = runs[0];
  // At 1:50 a drawing unit of paper covers 50 of the world.
  const float frameWidth = begun[0].pageWidth * 50.0f, frameLength = begun[0].pageLength * 50.0f;
  // The frame is centred on the plot origin. A page 200 wide, for example, would cover 10000 at
  // 1:50 and begin at 1000 - 5000 = -4000.
  EXPECT_FLOAT_EQ(r.WorldMin.x, 1000 - frameWidth / 2);
  EXPECT_FLOAT_EQ(r.WorldMax.y, 2000 + frameLength / 2);
  EXPECT_FLOAT_EQ(r.PaperMax.x, begun[0].pageWidth);
  // From 23:59:50 to 0:00:05 is 86390 to 5 seconds of the day; with a day of 86400 added the
  // difference is 15, which comes on top of the 7 already stored.
  EXPECT_EQ(d.TotalPlotTime(), 7 + 15);
}

TEST_F(PlotCommandTest, DeviceOfTheDriverChoice) {
  struct Case {
    int index;
    const char* driver;
    std::int16_t kind;
    std::uint8_t hpgl;
  } cases[] = {{0, "HPGL2D  ", 0, 1}, {1, "HPGL2E  ", 0, 1}, {2, "HPGLS   ", 0, 1}, {3, "HPGLL   ", 0, 1},
               {4, "WDRIVER ", 6, 0}};
  for (const Case& c : cases) {
    // Cleared before each call, so that the 1 expected below must have been set by the call
    // itself.
    Dev().plotCurrent = 0;
    SetPlotDeviceFromDriverIndex(c.index);
    // Driver names fill eight characters, padded with blanks, so the length is given explicitly
    // and the expected names carry their blanks.
    EXPECT_EQ(std::string(Dev().curPlotterName, 8), c.driver);
    EXPECT_EQ(Dev().curPort, c.kind);
    EXPECT_EQ(Dev().plotCurrent, 1);
    EXPECT_TRUE(Dev().plotterValid[1]);
    EXPECT_EQ(PrintSetup().HpglFileOutput, c.hpgl);
  }
  // The device message is kept in the OEM code page and is converted before comparing. It is the
  // text of the last case, index 4.
  EXPECT_EQ(platform::OemToUtf8(Dev().curMessage.View()), "Výstup přes tiskový dialog WINDOWS.");
}

// ---- The job modes ----

class PlotJobModesTest : public PlotCommandTest {
 protected:
  // Two plotters on COM1 (a pseudo-terminal) and a third on a file.
  PlotJobModesTest() {
    std::filesystem::create_directories(HomeDirectory());
    // Maps COM1 to the pseudo-terminal. The pty member is already constructed when this body runs,
    // so its name is known, and the folder must exist before the file can be written.
    testing::WriteFileBytes(IniFileName(), "[PLOT]\r\nCOM1=" + pty.slaveName + "\r\n");
    OldStyle();
    TDeviceSettings& dev = Dev();
    dev.plotterCount = 3;
    const char* names[] = {"HPGL2D  ", "HPGLS   ", "HPGLL   "};
    const std::int16_t ports[] = {1, 1, 0};
    // Names, ports and messages are indexed from 0 but the valid flags from 1, hence i + 1 below.
    for (int i = 0; i < 3; ++i) {
      std::memcpy(dev.plotterNames[i], names[i], 8);
      dev.plotterPorts[i] = ports[i];
      AssignShortString(dev.plotterMessages[i], 46, "Plotter " + std::to_string(i + 1));
      dev.plotterValid[i + 1] = true;
    }
    dev.plotCurrent = 1;
    dev.curPort = 1;
  }
  testing::TPtyPair pty;
};

TEST_F(PlotJobModesTest, BeginWaitsForAKeyOnlyOnASharedPort) {
  struct Case {
    const char* name;
    std::int16_t kind;
    bool toFile;
    bool waits;
  } cases[] = {{"shared COM1", 1, false, true}, {"to a file", 1, true, false}, {"print dialog", 6, false, false}};
  for (const Case& c : cases) {
    Dev().curPort = c.kind;
    // The second plotter is put on the current port as well. The port is thus shared in all three
    // cases, and the two that do not wait are let through by toFile or by kind 6.
    Dev().plotterPorts[1] = c.kind;
    TPlotContext context;
    // The job modes accept only a context they have been told of. It is a local of this loop, so
    // it is retired at the end of each pass before it goes out of scope.
    AdmitPlotContext(context);
    TPlotBeginRequest block;
    block.context = &context;
    block.toFile = c.toFile ? 1 : 0;
    AssignShortString(block.fileName, kShortStringMax, pens.temp.Path("job.plt"));
    h.Run(kPlotJobBeginMode, &block);
    EXPECT_EQ(h.Frames().size() > 1, c.waits) << c.name;
    // The status reads -1 as long as the job has not begun, which here means while the mode still
    // waits for its key.
    EXPECT_EQ(block.jobStatus == -1, c.waits) << c.name;
    if (c.waits) {
      h.Key('x');
      h.Run();
      EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.name;
      EXPECT_NE(block.jobStatus, -1) << c.name;
    }
    TPlotEndRequest end;
    end.context = &context;
    // Only a job that did begin, with status 0, is ended.
    if (block.jobStatus == 0) h.Run(kPlotJobEndMode, &end);
    RetirePlotContext(context);
  }
  // A block naming no context the modes know (a macro's image of one) begins no job.
  std::uint8_t image[431] = {};
  TPlotBeginRequest foreign;
  foreign.context = reinterpret_cast<TPlotContext*>(image);
  // Output to a file needs no waiting, so the refusal must come from the unknown context; the
  // frames show that the mode left at once.
  foreign.toFile = 1;
  h.Run(kPlotJobBeginMode, &foreign);
  EXPECT_EQ(foreign.jobStatus, -1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PlotJobModesTest, ChoiceIgnoresInvalidEntriesAndKeysAboveTheCount) {
  // Entries are counted from 1 here, so this is the plotter that F2 stands for.
  Dev().plotterValid[2] = false;
  Dev().plotterCount = 3;
  // F2 names an entry that is not valid, F5 none at all; F3 is chosen.
  h.Keys({kKeyF1 + 1, kKeyF1 + 4, kKeyF1 + 2, kBackKey});
  h.Run(kPlotterChoiceMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Dev().plotCurrent, 3);
  EXPECT_EQ(std::string(Dev().curPlotterName, 8), "HPGLL   ");
  EXPECT_EQ(Dev().curPort, 0);
  EXPECT_EQ(Dev().curMessage.View(), "Plotter 3");
  // A valid entry gives its message with a full stop added; an invalid one gives the text of
  // message 2060 instead.
  std::string text;
  PlotterNameText(2, text);
  EXPECT_EQ(text, MessageText(2060));
  PlotterNameText(1, text);
  EXPECT_EQ(text, "Plotter 1.");
}

// Each route takes device and paper from its own fields and lists. Presentation uses PrnName and
// SizeItems[1], A3; the fit and factor routes use PrnNameTo and SizeToItems[0], Letter; the file
// route uses DriverItems[4] and ToFileItems[1], A1.
TEST_F(PlotCommandTest, PrintInformationPerRoute) {
  TFPrintSetup& setup = PrintSetupForm();
  setup.SizeItems = {"A4", "A3"};
  setup.SizeToItems = {"Letter", "A5"};
  setup.DriverItems = {"HP-GL/2", "HP-GL/2 E", "HP S", "HP L", "Tiskový soubor Windows"};
  setup.ToFileItems = {"A0", "A1"};
  PrintSetupType& s = PrintSetup();
  s.PrnName = "PDF";
  s.PrnNameTo = "Laser";
  s.SzIndex = 1;
  s.SzIndexTo = 0;
  s.DrvIndex = 4;
  s.FSzIndex = 1;
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kZoomEntries, 18);
  // Labels lie one after another in fixed lengths, so scale index 3, counted from 1, begins after
  // two of them. The padding blanks must not appear in the form's "M = 1:50".
  ZoomTable().SetChars(zoom_at::kLabels + kZoomLabelLength * 2, "1:50    ", kZoomLabelLength);
  d.SetPlotScaleIndex(3);
  d.SetPlotCopies(2);
  struct Case {
    std::int32_t route;
    const char* device;
    const char* paper;
  } cases[] = {{kRoutePresentation, "PDF", "A3"}, {kRouteFitToPaper, "Laser", "Letter"},
               {kRouteFactor, "Laser", "Letter"}, {kRouteToFile, "Tiskový soubor Windows", "A1"}};
  for (const Case& c : cases) {
    s.Scale = c.route;
    // The form fills its texts when it is constructed, so the route has to be set before this
    // line.
    TFDruckInfo form;
    EXPECT_EQ(form.LDeviceName, c.device) << c.route;
    EXPECT_EQ(form.LPaperSize, c.paper) << c.route;
    EXPECT_EQ(form.LPlotScale, "M = 1:50");
    EXPECT_EQ(form.LNumCopies, "2");
  }
  // The pen table as stored with Windows separators is shown with the system's.
  SetPenTableAttr("INIT\\STANDARD.PEN");
  EXPECT_EQ(TFDruckInfo().LPenFile, "INIT/STANDARD.PEN");
  // With no form installed, ShowPrintInfo has nobody to ask and answers OK.
  InstallPrintInfoForm(nullptr);
  EXPECT_EQ(ShowPrintInfo(), kPrintInfoOk);  // unattended
}

TEST_F(PlotCommandTest, OfficeNoticeOnlyForAPresentationPrintThatRan) {
  RecordingOfficePlot office;
  TPlotContext context;
  struct Case {
    bool test;
    std::int16_t status;
    std::uint8_t toFile;
    std::vector<std::string> sent;
  } cases[] = {{false, 0, 0, {"0|PLAN|Tisk z PLAN"}},
               {true, 0, 0, {}},
               {false, 1, 0, {}},
               {false, 0, 1, {"1|PLAN|/tmp/plan.plt"}}};
  // A print that ran sends kind 0 with a title made from the drawing name, and one to a file sends
  // kind 1 with the file's path as title. A test print or a job status other than 0 sends nothing.
  for (const Case& c : cases) {
    office.sent.clear();
    PrintSetupForm().TestChecked = c.test;
    context.JobStatus = c.status;
    context.ToFile = c.toFile;
    NotifyOfficePrint(context, "/tmp/plan.plt");
    EXPECT_EQ(office.sent, c.sent);
  }
}

}  // namespace
}  // namespace kv
