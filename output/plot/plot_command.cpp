/*
 * Runs the plot command as a step machine: Request carries out the current step's asking part,
 * Answer evaluates what came back and names the next step, and Advance loops over both until a
 * step waits or another mode is called. A plot passes through begin, run and end, with the file
 * name, the copies or the print info asked before it where needed, and then goes to ReturnStep.
 * The old style is driven by the plotter device, the new one by the print settings and their
 * forms. Choices that outlast the command go into the drawing settings; the open job, the layout
 * reader and the selection sit in one static object. The functions at the end resolve the pen
 * file, compute the plot windows and set the device for other callers too.
 */
#include "output/plot/plot_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/symbols/style_info.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "output/pens/pen_table_conversions.h"
#include "output/plot/plot_job_modes.h"
#include "output/plot/plot_frame_mode.h"
#include "output/plot/plot_layout.h"
#include "output/plot/plot_paper_modes.h"
#include "output/plot/plot_stream.h"
#include "output/plot/raster_flags.h"
#include "output/print/print_info_form.h"
#include "output/print/print_settings.h"
#include "output/print/print_setup_model.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/views/view_modes.h"
#include "symbols/pens/pen_files.h"
#include "symbols/pens/pen_table_dialog.h"

namespace kv {
namespace {
namespace plot_command {

// ---- Messages and labels ----
constexpr std::int16_t kMenuPrompt = Msg(169);
constexpr std::int16_t kPlotScaleInfo = Msg(171);
constexpr std::int16_t kDriverOptionPrompt = Msg(172);
constexpr std::int16_t kPixelSizePrompt = Msg(174);
constexpr std::int16_t kPensOnInfo = Msg(177);
constexpr std::int16_t kPensOffInfo = Msg(178);
constexpr std::int16_t kOnePenOnInfo = Msg(1106);
constexpr std::int16_t kOnePenOffInfo = Msg(1107);
constexpr std::int16_t kPenMode1Info = Msg(1591);
constexpr std::int16_t kPenMode2Info = Msg(1592);
constexpr std::int16_t kSelectPrompt = Msg(164);
constexpr std::int16_t kFileTitle = Msg(158);
constexpr std::int16_t kToFileInfo = Msg(635);
constexpr std::int16_t kToFileInfoTail = Msg(181);
constexpr std::int16_t kWrittenFileInfo = Msg(6805);
constexpr std::int16_t kPlotterNameInfo = Msg(1854);
constexpr std::int16_t kSheetColumnsPrompt = Msg(1108);
constexpr std::int16_t kSheetRowsPrompt = Msg(1109);
constexpr std::int16_t kRotationOnInfo = Msg(1253);
constexpr std::int16_t kRotationOffInfo = Msg(1254);
constexpr std::int16_t kRotationPrompt = Msg(330);
constexpr std::int16_t kSubOptionOnInfo = Msg(12);
constexpr std::int16_t kSubOptionOffInfo = Msg(13);
constexpr std::int16_t kCopiesPrompt = Msg(2141);
constexpr std::int16_t kLayoutPrompt = Msg(690);
constexpr std::int16_t kFrameWindowFrom = Msg(2241);
constexpr std::int16_t kFrameWindowTo = Msg(2242);
constexpr std::int16_t kLayoutFileTitle = Msg(2441);
constexpr std::int16_t kLayoutFileFilter = Msg(2442);
constexpr std::int16_t kNoFrameAttributesInfo = Msg(2718);
constexpr std::int16_t kFrameLayerOnInfo = Msg(2720);
constexpr std::int16_t kFrameLayerOffInfo = Msg(2721);
constexpr std::int16_t kNoPrintersText1 = Msg(6794);
constexpr std::int16_t kNoPrintersText2 = Msg(6795);
// Shown as three lines of one box when the printer of the stored settings is missing.
constexpr std::int16_t kPrinterMissingTexts[] = {Msg(6796), Msg(6797), Msg(6798)};
constexpr std::int16_t kStandardPenFileText = Msg(6800);
constexpr int kBoxCaption = 1000;  // string table: the caption of the program's boxes

constexpr std::int16_t kLabelPlot = Msg(3390);
constexpr std::int16_t kLabelScale = Msg(3392);
constexpr std::int16_t kLabelDriverOption = Msg(3393);
constexpr std::int16_t kLabelPaper = Msg(3395);
constexpr std::int16_t kLabelPixelSize = Msg(3396);
constexpr std::int16_t kLabelSelection = Msg(3399);
constexpr std::int16_t kLabelFrame = Msg(3400);
constexpr std::int16_t kLabelLayout = Msg(3778);
constexpr std::int16_t kLabelByPens = Msg(3460);
constexpr std::int16_t kLabelToFile = Msg(3466);
constexpr std::int16_t kLabelPenMode = Msg(3894);
constexpr std::int16_t kLabelPenTable = Msg(3496);
constexpr std::int16_t kLabelPenPreview = Msg(4897);
constexpr std::int16_t kLabelPlotter = Msg(3754);
constexpr std::int16_t kLabelView = Msg(3265);
constexpr std::int16_t kLabelRotation = Msg(4269);
constexpr std::int16_t kLabelSubOption = Msg(3803);
constexpr std::int16_t kLabelCopies = Msg(4076);
constexpr std::int16_t kLabelSheets = Msg(3719);
constexpr std::int16_t kLabelLayoutFile = Msg(4190);
constexpr std::int16_t kLabelFrameLayer = Msg(4277);

constexpr int kPlotMenuNumber = 1;
constexpr int kDriverOptionMenu = 146;
constexpr int kPixelSizeMenu = 148;
constexpr int kSelectionMenu = 152;
constexpr int kFileMenu = 219;
constexpr int kLayoutMenu = 531;
// Bit of the driver's begin word that admits a number of copies. The key label, the key, the
// prompt and the storing of the answer all test it and have to agree.
constexpr std::int16_t kCopiesBeginBit = 0x08;

// Function keys by number (1..10 F1..F10, 11..20 Shift+F1..Shift+F10).
constexpr std::int16_t KeyCode(int n) { return FunctionKeyCode(n); }

// A step has its asking part in Request and its evaluating part in Answer; a new one needs a case
// in both, since either default leads back to the menu. The begin and run steps exist twice
// because the print route reloads its settings before the job.
enum TPlotStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepRun = 2,
  kStepScale = 3,
  kStepPaper = 4,
  kStepDriverOption = 5,
  kStepPixelSize = 6,
  kStepSelection = 7,
  kStepFrame = 8,
  kStepSheetColumns = 10,
  kStepSheetRows = 11,
  kStepRotation = 16,
  kStepFile = 17,
  kStepGlobal = 19,
  kStepView = 25,
  kStepBegin = 30,
  kStepEnd = 31,
  kStepEnd2 = 32,
  kStepPlotter = 34,
  kStepLayoutMenu = 36,
  kStepCopies = 37,
  kStepCopiesThenPlot = 38,
  kStepLayoutFile = 39,
  kStepFrameLayer = 41,
  kStepInfo = 195,
  kStepSetup = 196,
  kStepPrintBegin = 200,
  kStepPrintRun = 201,
  kStepPenPreview = 300,
};

// Keeps what must survive between two events. The request blocks and the variables they point to
// belong here and not on the stack, since answers arrive after the asking function has returned.
struct TPlotCommandState {
  std::int16_t Step;
  // Where a finished job, the frame display or a global command goes back to: the menu, the
  // selection or the layout menu.
  std::int16_t ReturnStep;
  std::int16_t RunStep;
  std::uint8_t oldStyle;
  std::uint8_t PenTableChanged, ToFile, CountTime, UseFrameLayer, FramesShown;
  // The echo flag found on entry. The menu switches echo off, and this value goes back before a
  // menu key is acted on, on leaving and on cancel.
  std::uint8_t savedEcho;
  std::uint8_t framesOnScreen;  // the frames at the plot origin stand on the screen
  std::int32_t startTime;
  std::int32_t infoAnswer;
  // The output route last dealt with. A change to the file route in the info form is noticed
  // against it, so that the file name is asked for once and not again on the next OK.
  std::int32_t lastRoute;
  // The key to hand on as a global command; the pen preview also uses it to take the key that ends
  // it.
  std::int16_t globalKey;
  float paperWidth, paperLength;
  TPlotWindows windows;
  // Empty means that no layout file is in use.
  TShortString LayoutFile;
  TShortString OutputFile;
  TShortString OutputFolder;
  TShortString OutputFullName;
  TShortString layoutName;
  TShortString layoutFullName;
  float angle;
  // Shared by the integer prompts (driver option, pixel size, sheet grid, copies), as one of them
  // runs at a time.
  std::int16_t integer;
  TPointRequest menu;
  TIntegerRequest integerRequest;
  TAngleRequest angleRequest;
  TPlotModeRequest scaleBlock;
  TPlotModeRequest paperBlock;
  TPlotRunRequest runBlock;
  TPlotBeginRequest beginBlock;
  TPlotEndRequest endBlock;
  TSelectionMessageRequest selection;
  TSaveFileRequest saveFile;
  TOpenFileRequest openFile;
  std::int16_t globalBlock;
};
// The state is kept as plain data; members with a destructor go into TPlotCommandJob.
static_assert(std::is_trivially_destructible_v<TPlotCommandState>);

// What the state cannot hold as plain data (the job's open output, the layout reader, the
// selection) lives here: one plot command runs at a time.
struct TPlotCommandJob {
  TPlotContext context;
  TPlotLayoutReader layout;
  TEntityFilter selection;
};
// Built on first use. The initialiser of the second static makes the admission run once, however
// often the job is fetched.
TPlotCommandJob& Job() {
  static TPlotCommandJob job;
  static const bool admitted = (AdmitPlotContext(job.context), true);
  (void)admitted;
  return job;
}

// Takes OEM text, as the message texts and names are kept, and converts it for the box; a UTF-8
// literal has to go through Utf8ToOem first.
void ShowInfoBox(const std::string& oem) {
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(oem), LoadResourceText(kBoxCaption), platform::kMbOk);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Knows %s and nothing else. Inserted values are not searched for further marks, a mark without a
// value vanishes and surplus values are ignored: "a %s b %s" with one value x gives "a x b ".
std::string FormatPercentS(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next != values.end()) out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void ShowPenTableNotMade(const std::string& penFile, const std::string& table) {
  ShowInfoBox(FormatPercentS(platform::Utf8ToOem("Definiční soubor per\r\n%s\r\nnebylo možné vytvořit podle dBase "
                                                 "databáze\r\n%s\r\npropojené na výkres.\r\nBude použit standardní "
                                                 "definiční soubor per <%s>."),
                             {penFile, table, Upper(MessageText(kStandardPenFileText))}));
}

void ShowPenFileNotFound(const std::string& name) {
  ShowInfoBox(FormatPercentS(
      platform::Utf8ToOem("Definiční soubor per připojený k tomuto souboru\r\n<%s>\r\nnebyl nalezen."), {name}));
}

// The name as the folder spells it (the system finds names without case).
std::string ExistingSpelling(const std::string& name) {
  std::string path;
  // If the path cannot be resolved, the name goes back as it came, so a caller gets a usable
  // string in either case.
  return platform::ResolvePath(name, path) == 0 && !path.empty() ? path : name;
}

bool HasFolder(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

bool HasDrawingAttribute(std::string_view name) {
  TAttributeRecord record;
  return FindAttribute(DrawingSettings().AttributeHead(), name, record);
}

// ---- The plot windows and the paper ----

// The paper of the plot in drawing units, the one the frame shows: the paper size of the print
// setup is in millimetres and would make the page and the drawing window too small by 25.4 / 32.
void CurrentPaper(const TPlotCommandState&, float& width, float& length) {
  const TDrawingSettings& d = DrawingSettings();
  GetPaperDimensions(PlotPaperInUse(), width, length, 0, d.UserPaperLength(), d.UserPaperWidth());
}

bool IsOldStyle(const TPlotCommandState& s) { return s.oldStyle != 0; }

// ---- The menus ----

void ShowNewStyleMenu(const TPlotCommandState&) {
  const TDrawingSettings& d = DrawingSettings();
  SetKeyLabel(1, kLabelPlot, true);
  // The scale is not offered for a pixel output; MenuKey refuses key 4 under the same condition.
  if (!IsRasterPlot()) SetKeyLabel(4, kLabelScale, true);
  SetKeyLabel(7, kLabelPaper, true);
  SetKeyLabel(8, kLabelSelection, true);
  SetKeyLabel(9, kLabelFrame, true);
  SetKeyLabel(10, kLabelLayout, true);
  SetToggleKeyLabel(13, kLabelByPens, d.PlotByPens(), true);
  // Pen mode 1 or 2 has a meaning while plotting by pens, so the key comes and goes with key 13.
  if (d.PlotByPens()) SetToggleKeyLabel(14, kLabelPenMode, d.PenMode() == 1, true);
  SetKeyLabel(15, kLabelPenTable, true);
  SetKeyLabel(18, kLabelPlotter, true);
  SetKeyLabel(19, kLabelView, true);
}

// Offers what the current device can do. A key without a label can still be pressed, so MenuKey
// repeats these conditions and both places must change together.
void ShowOldStyleMenu(const TPlotCommandState& s) {
  const TDrawingSettings& d = DrawingSettings();
  const TDeviceSettings& dev = Dev();
  if (dev.curPort != 0) SetKeyLabel(1, kLabelPlot, true);
  SetKeyLabel(2, kLabelPenPreview, true);
  if (dev.curPort != kPlotKindWindows) SetKeyLabel(3, kLabelToFile, true);
  if (!IsRasterPlot()) SetKeyLabel(4, kLabelScale, true);
  SetKeyLabel(5, kLabelPixelSize, true);
  SetKeyLabel(6, kLabelDriverOption, true);
  SetKeyLabel(7, kLabelPaper, true);
  SetKeyLabel(8, kLabelSelection, true);
  SetKeyLabel(9, kLabelFrame, true);
  SetKeyLabel(10, kLabelLayout, true);
  if (!IsRasterPlot()) SetToggleKeyLabel(12, kLabelRotation, d.LayoutRotated(), true);
  SetToggleKeyLabel(13, kLabelByPens, d.PlotByPens(), true);
  if (d.PlotByPens()) SetToggleKeyLabel(14, kLabelPenMode, d.PenMode() == 1, true);
  // The pen table and the suboption belong to plotting by pens in pen mode 1.
  const bool onePen = d.PlotByPens() && d.PenMode() == 1;
  if (onePen) SetKeyLabel(15, kLabelPenTable, true);
  if (onePen) SetToggleKeyLabel(16, kLabelSubOption, d.PenSubOption(), true);
  if ((GetDriverBeginWord() & kCopiesBeginBit) != 0) SetKeyLabel(17, kLabelCopies, true);
  SetKeyLabel(18, kLabelPlotter, true);
  SetKeyLabel(19, kLabelView, true);
  (void)s;
}

// ---- Steps ----

std::int16_t PlotNowStep(TPlotCommandState&) {
  // A stored number of copies other than 1 is put to the user again before the job. With a driver
  // that takes no copies, that step asks nothing and passes straight on to the begin.
  return DrawingSettings().PlotCopies() != 1 ? kStepCopiesThenPlot : kStepBegin;
}

// Replaces the selection of an earlier selective plot; without the reset a full plot would take
// over its filter.
void SelectAllForPlot() {
  TEntityFilter& f = Job().selection;
  InitEntityFilter(f);
  f.scope = kFilterScopeAllLayers;
}

// Four messages: pens on or off, and for both whether pen mode 1 is set. The new value is read
// back after the toggle.
void TogglePensInfo() {
  TDrawingSettings& d = DrawingSettings();
  d.SetPlotByPens(!d.PlotByPens());
  const bool one = d.PenMode() == 1;
  ShowInfoMessage(d.PlotByPens() ? (one ? kOnePenOnInfo : kPensOnInfo) : (one ? kOnePenOffInfo : kPensOffInfo));
}

void ShowPlotterDescription() {
  ShowInfoText(MessageText(kPlotterNameInfo) + std::string(Dev().curMessage.View()));
}

// Declared ahead because MenuKey opens the form and hides the frames, and the request part comes
// further down.
bool RunPenTableForm(TPlotCommandState& s);
void HidePlotCommandFrames(TPlotCommandState& s);
std::int16_t Request(TPlotCommandState& s);

// The key answered in the menu step: the next step.
std::int16_t MenuKey(TPlotCommandState& s, std::int16_t key) {
  TDrawingSettings& d = DrawingSettings();
  const int n = FunctionKeyIndex(key);
  // Two ways out of a case matter: returning kStepMenu swallows the key, while break hands it on
  // as a global command. The keys 2, 3, 5, 6 and 12 of the old style break in the new one.
  switch (n) {
    case 1:
      if (IsOldStyle(s)) {
        // Without a current plotter or a port the key does nothing; the old menu hides its label
        // when the port is 0.
        if (Dev().plotCurrent == 0 || Dev().curPort == 0) return kStepMenu;
        SelectAllForPlot();
        s.ReturnStep = kStepMenu;
        return PlotNowStep(s);
      }
      SelectAllForPlot();
      s.ReturnStep = kStepMenu;
      // Scale carries the output route here and not a scale. For the file route the name is asked
      // first; lastRoute already says so, and an OK in the info form then starts the job without
      // asking again.
      if (PrintSetup().Scale == kRouteToFile) {
        s.lastRoute = kRouteToFile;
        return kStepFile;
      }
      s.lastRoute = PrintSetup().Scale;
      return kStepInfo;
    case 2:
      if (IsOldStyle(s)) return kStepPenPreview;
      break;
    case 3:
      if (IsOldStyle(s) && Dev().curPort != kPlotKindWindows) return kStepFile;
      break;
    case 4:
      if (!IsRasterPlot()) return kStepScale;
      return kStepMenu;
    case 5:
      if (IsOldStyle(s)) return kStepDriverOption;
      break;
    case 6:
      if (IsOldStyle(s)) return kStepPixelSize;
      break;
    case 7: return kStepPaper;
    case 8: return kStepSelection;
    case 9: return kStepFrame;
    case 10: return kStepLayoutMenu;
    case 12:
      if (IsOldStyle(s) && !IsRasterPlot()) {
        // The frames have to go before the rotation changes, or they would be taken off in a
        // different position from the one they were drawn in.
        HidePlotCommandFrames(s);
        d.SetLayoutRotated(!d.LayoutRotated());
        ShowInfoMessage(d.LayoutRotated() ? kRotationOnInfo : kRotationOffInfo);
        // Switched on, the angle is asked for next; switched off, the frames are shown again at
        // once.
        return d.LayoutRotated() ? kStepRotation : kStepFrame;
      }
      break;
    case 13:
      TogglePensInfo();
      return kStepMenu;
    case 14:
      if (d.PlotByPens()) {
        // Swaps 1 and 2; a stored value that is neither becomes 1. The message below reads the
        // mode after the change.
        d.SetShort(settings_at::kPenMode, d.PenMode() == 1 ? 2 : 1);
        ShowInfoMessage(d.PenMode() == 1 ? kPenMode1Info : kPenMode2Info);
      }
      return kStepMenu;
    case 15:
      // The new style opens the pen table at any time, the old one just where its menu shows the
      // key.
      if (!IsOldStyle(s) || (d.PlotByPens() && d.PenMode() == 1)) RunPenTableForm(s);
      return kStepMenu;
    case 16:
      if (IsOldStyle(s)) {
        if (d.PlotByPens() && d.PenMode() == 1) {
          d.SetPenSubOption(!d.PenSubOption());
          ShowInfoMessage(d.PenSubOption() ? kSubOptionOnInfo : kSubOptionOffInfo);
        }
        return kStepMenu;
      }
      // In the new style this key is the colour preview, and it works once the pen table form has
      // been called in this run of the command.
      if (s.PenTableChanged != 0) return kStepPenPreview;
      return kStepMenu;
    case 17:
      if (IsOldStyle(s) && (GetDriverBeginWord() & kCopiesBeginBit) != 0) return kStepCopies;
      return kStepMenu;
    case 18: return kStepPlotter;
    case 19: return kStepView;
    case 20: return kStepLeave;
    default: break;
  }
  if (IsOldStyle(s)) ShowPlotterDescription();
  // Any key not used up above runs as a global command, after which ReturnStep brings the menu
  // back.
  s.globalKey = key;
  s.ReturnStep = kStepMenu;
  return kStepGlobal;
}

// The pen table dialog, shown modally; the table counts as changed afterwards, so that the key
// of the colour preview appears. Without a form (unattended) nothing is shown.
bool RunPenTableForm(TPlotCommandState& s) {
  const bool shown = ShowPenTableForm();
  s.PenTableChanged = 1;
  return shown;
}

// True when the layer exists and carries both the from and the to attribute; one corner alone does
// not give a window.
bool FrameLayerHasWindowAttributes() {
  TLayerRecord layer;
  if (!ReadLayer(DrawingSettings().PlotFrameLayer(), layer)) return false;
  TAttributeRecord record;
  return FindAttribute(layer.attrHead, MessageText(kFrameWindowFrom), record) &&
         FindAttribute(layer.attrHead, MessageText(kFrameWindowTo), record);
}

void PrepareWindows(TPlotCommandState& s) {
  CurrentPaper(s, s.paperWidth, s.paperLength);
  s.windows = ComputePlotWindows(s.paperWidth, s.paperLength);
}

// Prepares a job and requests its begin. The temporary pen file is written first and the clock
// started, then the windows are computed from the paper and scale in force, as either may have
// changed since the last plot.
std::int16_t BeginJob(TPlotCommandState& s) {
  WriteTempPenFile();
  s.startTime = CurrentTimeSeconds();
  s.CountTime = 1;
  PrepareWindows(s);
  // Clears what the last job left, among it writtenFile, which the end step would otherwise report
  // again. The object itself stays in place, so the pointer passed on below and the admission in
  // Job refer to the same context.
  Job().context = TPlotContext{};
  std::int16_t result = kModeLeave;
  const TDrawingSettings& d = DrawingSettings();
  RequestPlotBegin(&Job().context, d.JobPixelSize(), d.JobDriverOption(), s.paperWidth, s.paperLength,
                   s.ToFile != 0, s.OutputFullName.View(), d.PlotCopies(), s.beginBlock, result);
  return result;
}

// Collects the drawing's settings into a local block, which RequestPlotRun copies into the state;
// the context and the selection go as pointers into the static job.
std::int16_t RunJob(TPlotCommandState& s) {
  const TDrawingSettings& d = DrawingSettings();
  TPlotRunRequest values;
  values.Context = &Job().context;
  values.Selection = &Job().selection;
  values.OrderFlag1 = d.PlotByPens() ? 1 : 0;
  values.OrderFlag2 = d.PenMode() == 1 ? 1 : 0;
  values.OrderFlag3 = d.PenSubOption() ? 1 : 0;
  values.PaperMin = s.windows.paperMin;
  values.PaperMax = s.windows.paperMax;
  values.WorldMin = s.windows.worldMin;
  values.WorldMax = s.windows.worldMax;
  values.PlotOrigin = TVec3{d.PlotOriginX(), d.PlotOriginY(), 0};
  // The stored angle survives while rotation is off, so the switch decides and 0 goes out instead.
  values.Rotation = d.LayoutRotated() ? d.LayoutRotation() : 0.0;
  values.LayoutFile = s.LayoutFile;
  values.UseFrameLayer = s.UseFrameLayer;
  std::int16_t result = kModeLeave;
  RequestPlotRun(values, s.runBlock, result);
  return result;
}

std::int16_t AskFile(TPlotCommandState& s) {
  ClearKeyMenu();
  ShowExitKey();
  SetMenuNumber(kFileMenu);
  // A name is proposed the first time; later calls in the same command offer the last one again,
  // also after a refused overwrite.
  if (s.OutputFile.len == 0) {
    std::string name(Sys().drawingName.View());
    // An old-style file device brings its own name in its parameter, which goes before the
    // drawing's name.
    if (IsOldStyle(s) && Dev().curPort == kPlotKindFile) name = std::string(Dev().curParameter.View());
    AssignShortString(s.OutputFile, kShortStringMax, name);
  }
  GetPathString(s.OutputFolder, 9);
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.OutputFile, &s.OutputFolder, "", kFileTitle, 0, 0, &s.OutputFullName, 1, s.saveFile, result);
  return result;
}

// The frames stay on the screen while the menu is shown and go with the command.
void ShowPlotCommandFrames(TPlotCommandState& s) {
  DrawPlotFrames(1);
  s.framesOnScreen = 1;
}

void HidePlotCommandFrames(TPlotCommandState& s) {
  // Makes the call harmless when nothing is shown, so steps can hide the frames without checking
  // first.
  if (s.framesOnScreen == 0) return;
  DrawPlotFrames(0);
  s.framesOnScreen = 0;
}

// The request part of the current step.
std::int16_t Request(TPlotCommandState& s) {
  // Asks what the current step needs. kModeStay means that there is nothing to wait for and Answer
  // can follow at once; another result goes back to the dispatcher through Advance.
  TDrawingSettings& d = DrawingSettings();
  std::int16_t result = kModeLeave;
  switch (s.Step) {
    case kStepLeave:
      // The normal way out undoes the same two things as PlotCommandCancel: echo and frames.
      Sys().echoFlag = s.savedEcho;
      HidePlotCommandFrames(s);
      return kModeLeave;
    case kStepMenu:
      ShowPlotCommandFrames(s);
      ClearKeyMenu();
      if (IsOldStyle(s)) ShowOldStyleMenu(s); else ShowNewStyleMenu(s);
      ShowExitKey();
      SetMenuNumber(kPlotMenuNumber);
      ShowPromptMessage(kMenuPrompt);
      // Echo is off while the menu waits; Answer restores it before the key takes effect.
      Sys().echoFlag = 0;
      s.menu = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.menu, result);
      return result;
    case kStepRun:
    case kStepPrintRun:
      return RunJob(s);
    case kStepScale:
      // A new scale, paper, rotation or sheet grid changes the frames: the ones shown go first, or
      // they would stay behind at their old size.
      HidePlotCommandFrames(s);
      s.scaleBlock = TPlotModeRequest{};
      RequestPlotScaleMode(s.scaleBlock, result);
      return result;
    case kStepPaper:
      HidePlotCommandFrames(s);
      s.paperBlock = TPlotModeRequest{};
      RequestPlotPaperMode(s.paperBlock, result);
      return result;
    case kStepDriverOption:
    case kStepPixelSize: {
      const bool option = s.Step == kStepDriverOption;
      ClearMenuShowExitKey();
      SetMenuNumber(option ? kDriverOptionMenu : kPixelSizeMenu);
      s.integer = option ? d.JobDriverOption() : d.JobPixelSize();
      RequestGetInteger(&s.integer, 5, option ? kDriverOptionPrompt : kPixelSizePrompt, 1, s.integerRequest, result);
      return result;
    }
    case kStepSelection:
      ClearMenuShowExitKey();
      SetMenuNumber(kSelectionMenu);
      // Starts from an empty filter, so that nothing of an earlier selection or full plot is
      // carried along.
      InitEntityFilter(Job().selection);
      RequestSelection(kSelectPrompt, &Job().selection, nullptr, s.selection, result);
      return result;
    case kStepFrame:
      RequestPlotFrameMode(result);
      return result;
    case kStepSheetColumns:
    case kStepSheetRows: {
      const bool columns = s.Step == kStepSheetColumns;
      HidePlotCommandFrames(s);
      // The number of rows lies in the word right after the columns, two bytes further.
      s.integer = columns ? d.SheetColumns() : d.Short(settings_at::kSheetColumns + 2);
      RequestGetInteger(&s.integer, 2, columns ? kSheetColumnsPrompt : kSheetRowsPrompt, 1, s.integerRequest,
                        result);
      return result;
    }
    case kStepRotation:
      HidePlotCommandFrames(s);
      // The prompt shows the angle with the opposite sign of the stored one, and Answer turns it
      // back: 30 stored is shown as -30, and -30 entered is stored as 30.
      s.angle = -d.LayoutRotation();
      RequestGetAngle(&s.angle, kRotationPrompt, 1, s.angleRequest, result);
      return result;
    case kStepFile:
      return AskFile(s);
    case kStepGlobal:
      // The input has already run a transparent key as a global command of its own.
      if (IsTransparentKey(s.globalKey)) return kModeStay;
      RequestGlobalCommand(s.globalKey, s.globalBlock, result);
      return result;
    case kStepView:
      // Called by its mode number without a request block; there is no answer to read and the menu
      // follows.
      return kViewMenuMode;
    case kStepBegin:
    case kStepPrintBegin:
      if (s.Step == kStepPrintBegin) {
        LoadPrintSettings(false);
      }
      return BeginJob(s);
    case kStepEnd:
    case kStepEnd2:
      s.endBlock = TPlotEndRequest{};
      RequestPlotEnd(&Job().context, s.endBlock, result);
      return result;
    case kStepPlotter:
      RequestPlotterChoice(result);
      return result;
    case kStepLayoutMenu:
      ClearKeyMenu();
      SetKeyLabel(1, kLabelSheets, true);
      SetToggleKeyLabel(5, kLabelLayoutFile, s.LayoutFile.len != 0, true);
      SetToggleKeyLabel(6, kLabelFrameLayer, s.UseFrameLayer != 0, true);
      ShowExitKey();
      SetMenuNumber(kLayoutMenu);
      ShowPromptMessage(kLayoutPrompt);
      s.menu = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.menu, result);
      return result;
    case kStepCopies:
    case kStepCopiesThenPlot:
      // Nothing is asked when the driver takes no copies. Answer tests the same bit, so a number
      // left in s.integer by another prompt is not stored as the copies.
      if ((GetDriverBeginWord() & kCopiesBeginBit) == 0) return kModeStay;
      s.integer = d.PlotCopies();
      RequestGetInteger(&s.integer, 4, kCopiesPrompt, 1, s.integerRequest, result);
      return result;
    case kStepLayoutFile:
      if (s.LayoutFile.len != 0) {
        s.LayoutFile = TShortString{};
        return kModeStay;
      }
      if (!FrameLayerHasWindowAttributes()) {
        ShowInfoMessage(kNoFrameAttributesInfo);
        return kModeStay;
      }
      AssignShortString(s.layoutName, kShortStringMax, MessageText(kLayoutFileFilter));
      RequestOpenFile(&s.layoutName, 9, kLayoutFileFilter, kLayoutFileTitle, 0, 0, &s.layoutFullName, 1, s.openFile,
                      result);
      return result;
    case kStepFrameLayer:
      // While a layout file is in use the key changes nothing; without one it toggles, and
      // switching on needs both window attributes on the frame layer.
      if (s.LayoutFile.len == 0) {
        if (s.UseFrameLayer != 0) {
          s.UseFrameLayer = 0;
          ShowInfoMessage(kFrameLayerOffInfo);
        } else if (FrameLayerHasWindowAttributes()) {
          s.UseFrameLayer = 1;
          ShowInfoMessage(kFrameLayerOnInfo);
        } else {
          ShowInfoMessage(kNoFrameAttributesInfo);
        }
      }
      return kModeStay;
    case kStepInfo:
      // The form has been answered when the call returns; the result is parked in the state
      // because Answer evaluates it in the next half of the step.
      s.infoAnswer = ShowPrintInfo();
      return kModeStay;
    case kStepSetup:
      // The setup may change the paper and the scale: the frames go and come back with the menu.
      HidePlotCommandFrames(s);
      ShowPrintSetup();
      return kModeStay;
    case kStepPenPreview: {
      // The drawing shown in its pens' colours until a key is pressed; the palette file is only
      // the way into the device and goes at once.
      std::string palette;
      if (WriteTempRgbFile(palette)) {
        LoadPaletteRgbFile(palette);
        LoadPaletteIntoDevice();
        RedrawDrawingWindow();
        platform::DeleteFile(palette);
      }
      // Just a wait: the key ends the preview and is not evaluated, and Answer then loads the
      // regular palette again.
      RequestGetKey(s.globalKey, result);
      return result;
    }
    default:
      // An unknown step falls back to the menu. The second call ends there, as the menu has a case
      // of its own.
      s.Step = kStepMenu;
      return Request(s);
  }
}

// The answer of the current step: the next step.
std::int16_t Answer(TPlotCommandState& s) {
  // Evaluates what the last request left in the state and returns the following step. It also runs
  // directly after a request that needed no event, so it must not count on a filled request block
  // in those steps.
  TDrawingSettings& d = DrawingSettings();
  switch (s.Step) {
    case kStepMenu: {
      // A picked point or another ending is no choice, and the menu is asked again.
      if (s.menu.kind != kPointKeyEnded) return kStepMenu;
      Sys().echoFlag = s.savedEcho;
      return MenuKey(s, s.menu.key);
    }
    case kStepRun:
    case kStepPrintRun:
      return kStepEnd;
    case kStepScale:
    case kStepPaper:
      if (s.Step == kStepScale) {
        char label[kZoomLabelLength] = {};
        const int n = d.PlotScaleIndex();
        // Scale steps count from 1 while the labels lie from offset 0: step 3 starts at two label
        // lengths. The label has a fixed length without a terminator, hence the explicit size and
        // the trimming below.
        if (TZoomTable::IsStep(n)) ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
        std::string name(label, kZoomLabelLength);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        ShowInfoText(MessageText(kPlotScaleInfo) + name);
      }
      // Once the frames have been shown in this run, a new scale or paper leads through the frame
      // step, which then goes on to ReturnStep.
      return s.FramesShown != 0 ? kStepFrame : kStepMenu;
    case kStepDriverOption: d.SetJobDriverOption(s.integer); return kStepMenu;
    // A pixel size below 1 becomes 1, the same value the command sets on entry when none is
    // stored.
    case kStepPixelSize: d.SetJobPixelSize(std::max<std::int16_t>(s.integer, 1)); return kStepMenu;
    case kStepSelection:
      // A selection that ended in another way goes back to the menu. After a plotted one
      // ReturnStep leads here again, so several parts can be plotted one after the other.
      if (s.selection.resultKind != 0) return kStepMenu;
      s.ReturnStep = kStepSelection;
      s.ToFile = 0;
      return PlotNowStep(s);
    case kStepFrame:
      s.FramesShown = 1;
      return s.ReturnStep;
    case kStepSheetColumns:
      // Held within 1 to 20: 0 becomes 1 and 25 becomes 20. The rows follow at once with the same
      // limits.
      d.SetSheetColumns(std::clamp<std::int16_t>(s.integer, 1, 20));
      return kStepSheetRows;
    case kStepSheetRows:
      d.SetShort(settings_at::kSheetColumns + 2, std::clamp<std::int16_t>(s.integer, 1, 20));
      return kStepLayoutMenu;
    case kStepRotation:
      d.SetLayoutRotation(-s.angle);
      return kStepFrame;
    case kStepFile: {
      // A name that was not confirmed gives up the plot and returns to the menu.
      if (s.saveFile.status != 0) return kStepMenu;
      const std::string full(s.OutputFullName.View());
      // An existing file is overwritten after a clear yes; with another answer the name is asked
      // for again.
      if (platform::FileExists(full)) {
        const std::string question = FormatPercentS(
            platform::Utf8ToOem("Tiskový soubor <%s>\r\njiž existuje!\r\nPřejete si jej přepsat?"), {full});
        if (MessageBoxPort().ShowMessageBox(platform::OemToAnsi(question), LoadResourceText(kBoxCaption),
                                            platform::kMbYesNo) != platform::kIdYes)
          return kStepFile;
      }
      ShowInfoText(MessageText(kToFileInfo) + full + MessageText(kToFileInfoTail));
      SelectAllForPlot();
      s.ToFile = 1;
      // The old style has its device already and can start. The new one first sets the device from
      // the chosen driver and then shows the print info.
      if (IsOldStyle(s)) return PlotNowStep(s);
      SetPlotDeviceFromDriverIndex(PrintSetup().DrvIndex);
      return kStepInfo;
    }
    case kStepGlobal: return s.ReturnStep;
    case kStepView: return kStepMenu;
    case kStepBegin:
    case kStepPrintBegin:
      // A begin that failed has no job to run or end. The file flag is dropped too, or the next
      // plot would still go to the file.
      if (s.beginBlock.jobStatus != 0) {
        s.ToFile = 0;
        return kStepMenu;
      }
      s.RunStep = kStepRun;
      return s.Step == kStepBegin ? kStepRun : kStepPrintRun;
    case kStepEnd:
    case kStepEnd2: {
      const std::int32_t elapsed = ElapsedSeconds(s.startTime, CurrentTimeSeconds());
      // A job that wrote a file says where it went: a PDF page lands in the plot folder unasked.
      const std::string& written = Job().context.writtenFile;
      ShowInfoText(written.empty() ? FormatSecondsHMS(elapsed)
                                   : MessageText(kWrittenFileInfo) + written + "  " + FormatSecondsHMS(elapsed));
      // The drawing keeps the sum of its plotting times, so a plot of 40 seconds raises a total of
      // 100 to 140.
      if (s.CountTime != 0) d.SetTotalPlotTime(d.TotalPlotTime() + elapsed);
      s.ToFile = 0;
      s.RunStep = 0;
      // The menu after a full plot, the selection after a selective one.
      return s.ReturnStep;
    }
    case kStepPlotter: return kStepMenu;
    case kStepLayoutMenu: {
      if (s.menu.kind != kPointKeyEnded) return kStepLayoutMenu;
      switch (FunctionKeyIndex(s.menu.key)) {
        case 1: return kStepSheetColumns;
        case 5: return kStepLayoutFile;
        case 6: return kStepFrameLayer;
        case 20: return s.FramesShown != 0 ? kStepFrame : kStepMenu;
        default:
          s.globalKey = s.menu.key;
          // Global commands started here come back to the layout menu and not to the main one.
          s.ReturnStep = kStepLayoutMenu;
          return kStepGlobal;
      }
    }
    case kStepCopies:
    case kStepCopiesThenPlot:
      // At least one copy, also when 0 or a negative number was entered.
      if ((GetDriverBeginWord() & kCopiesBeginBit) != 0) d.SetPlotCopies(std::max<std::int16_t>(s.integer, 1));
      return s.Step == kStepCopies ? kStepMenu : kStepBegin;
    case kStepLayoutFile: {
      if (s.layoutFullName.len == 0 || s.openFile.status != 0) return s.LayoutFile.len == 0 && s.openFile.key == 0 ? kStepMenu : kStepLayoutMenu;
      s.UseFrameLayer = 1;
      // A file that the reader does not accept is not taken over, and the layout menu stays.
      if (CheckPlotLayoutFile(Job().layout, std::string(s.layoutFullName.View()))) {
        s.LayoutFile = s.layoutFullName;
        return kStepMenu;
      }
      return kStepLayoutMenu;
    }
    case kStepFrameLayer: return kStepLayoutMenu;
    case kStepInfo:
      switch (s.infoAnswer) {
        case kPrintInfoOk: {
          const std::int32_t route = PrintSetup().Scale;
          // The route was switched to file inside the form: the name is still missing, so the file
          // step comes first and leads back to the info form. There lastRoute equals the route and
          // OK starts the job.
          if (route == kRouteToFile && s.lastRoute != kRouteToFile) {
            s.lastRoute = kRouteToFile;
            s.ToFile = 1;
            return kStepFile;
          }
          // Routes below the file route print through Windows, which is row 4 of the device table.
          if (route < kRouteToFile) SetPlotDeviceFromDriverIndex(4);
          s.lastRoute = route;
          return kStepPrintBegin;
        }
        case kPrintInfoCancel: return kStepMenu;
        case kPrintInfoSetup: return kStepSetup;
        // An answer that is none of the three known ones ends the command.
        default: return kStepLeave;
      }
    // Back from the setup the info form is shown again, now with the changed settings.
    case kStepSetup: return kStepInfo;
    case kStepPenPreview: {
      // The name is padded with blanks, which must go before the extension is added.
      std::string name(Sys().graficRgb.View());
      while (!name.empty() && name.back() == ' ') name.pop_back();
      LoadPaletteRgbFile(GetPath(kPenFilesPathSlot) + name + ".RGB");
      LoadPaletteIntoDevice();
      RedrawDrawingWindow();
      return kStepMenu;
    }
    default: return kStepMenu;
  }
}

std::int16_t Advance(TPlotCommandState& s) {
  // A step whose request needs no event (the dialogs, the toggles) answers at once: run on
  // until a step waits or a mode is called.
  for (int guard = 0; guard < 64; ++guard) {
    // Example: key 6 of the layout menu toggles the frame layer in Request, which returns
    // kModeStay; Answer names the layout menu, and the second round waits there for a key.
    const std::int16_t result = Request(s);
    if (result != kModeStay || s.Step == kStepLeave) return result;
    s.Step = Answer(s);
  }
  // Steps that keep answering themselves are cut off after 64 rounds and the menu takes over, so
  // the program does not hang in this loop.
  s.Step = kStepMenu;
  return Request(s);
}

// Sets up the state, settles the pen file and the missing defaults, and then branches by style.
// The echo flag has to be saved before the first Advance, as the menu switches it off.
std::int16_t PlotCommandEnter(TPlotCommandState& s) {
  TDrawingSettings& d = DrawingSettings();
  s.oldStyle = OldPlotStyle() ? 1 : 0;
  s.framesOnScreen = 0;
  s.savedEcho = Sys().echoFlag;
  s.ReturnStep = kStepMenu;
  std::string penFile;
  // Called for its effect on the current pen file; its messages are shown inside and the outcome
  // does not stop the command.
  ResolvePlotPenFile(penFile);
  LoadPlotLayoutKeywords(Job().layout);
  if (d.JobPixelSize() == 0) d.SetJobPixelSize(1);
  // A drawing without a plot scale takes over its zoom step, provided that is a valid step of the
  // table.
  if (d.PlotScaleIndex() == 0 && TZoomTable::IsStep(ZoomTable().Step())) d.SetPlotScaleIndex(ZoomTable().Step());
  ShowPlotterDescription();
  if (IsOldStyle(s)) {
    // Without a current plotter the old style has nothing to offer and leaves at once, still
    // through the leave step, which restores the echo.
    s.Step = Dev().plotCurrent != 0 ? kStepMenu : kStepLeave;
    return Advance(s);
  }
  PrintSetupForm();
  std::string storedPrinter;
  const bool stored = ReadStringAttribute(kPrintAttributeNames[0], storedPrinter);
  LoadPrintSettings(true);
  const std::int32_t state = PrintSetup().SettingsState;
  // Without a printer the command goes on to its menu after the message, since writing to a file
  // remains possible.
  if (platform::PrintLibrary().Printers().empty()) {
    ShowInfoBox(MessageText(kNoPrintersText1) + "\r\n" + MessageText(kNoPrintersText2));
  } else if (!stored || state != kSettingsPresent) {
    if (state == kSettingsPrinterMissing) {
      std::string text;
      for (std::int16_t m : kPrinterMissingTexts) text += MessageText(m) + "\r\n";
      ShowInfoBox(text);
    }
    // Drawings without complete print settings must pass the setup first, and refusing it ends the
    // command.
    if (!ShowPrintSetup()) {
      s.Step = kStepLeave;
      return Advance(s);
    }
    // After a first setup the frames are shown before the menu; ReturnStep is still the menu from
    // above.
    s.Step = kStepFrame;
    return Advance(s);
  }
  s.Step = kStepMenu;
  return Advance(s);
}

std::int16_t PlotCommandStep(TPlotCommandState& s) {
  // The event that woke the mode belongs to the step that asked, so the answer is evaluated before
  // the next request goes out.
  s.Step = Answer(s);
  return Advance(s);
}

// Does what the leave step does when the command is broken off elsewhere, for instance during a
// prompt with the frames already hidden.
void PlotCommandCancel(TPlotCommandState& s) {
  Sys().echoFlag = s.savedEcho;
  HidePlotCommandFrames(s);
}

// One output device. The description is UTF-8 here and is turned into OEM when it goes to the
// device settings; hpglFile marks the drivers that write HP-GL files.
struct TPlotDeviceChoice {
  const char* driver;
  std::int16_t kind;
  const char* description;  // UTF-8
  bool hpglFile;
};
// The position is the driver index of the print settings, so the order must not change: 0 to 3
// write HP-GL files, 4 prints through Windows.
constexpr TPlotDeviceChoice kPlotDeviceChoices[] = {
    {"HPGL2D", kPlotKindFile, "HP-GL/2 (nekomprimovaný)", true},
    {"HPGL2E", kPlotKindFile, "HP-GL/2 (komprimovaný)", true},
    {"HPGLS", kPlotKindFile, "HP Small Size", true},
    {"HPGLL", kPlotKindFile, "HP Large Size", true},
    {"WDRIVER", kPlotKindWindows, "Výstup přes tiskový dialog WINDOWS.", false},
};

}  // namespace plot_command
}  // namespace

void RequestPlotScaleMode(TPlotModeRequest& block, std::int16_t& result) { AimModeRequest(block, kPlotScaleMode, result); }
void RequestPlotPaperMode(TPlotModeRequest& block, std::int16_t& result) { AimModeRequest(block, kPlotPaperMode, result); }

// The frame mode takes no values, so its number alone is the request.
void RequestPlotFrameMode(std::int16_t& result) { result = kPlotFrameModeNumber; }

void RequestPlotRun(const TPlotRunRequest& values, TPlotRunRequest& block, std::int16_t& result) {
  AimModeRequest(block, kPlotRunModeNumber, result) = values;
  // Set after the copy, which would otherwise overwrite it with the caller's value.
  block.KeepPen = 1;
}

void RequestMode335(std::int16_t& result) { result = kPlotIdleMode; }
void RequestMode336(std::int16_t& result) { result = kPlotQuestionMode; }

void SetPlotDeviceFromDriverIndex(int driverIndex) {
  using plot_command::kPlotDeviceChoices;
  // Indexes outside the table are drawn to its ends: -1 gives HPGL2D and 9 gives WDRIVER.
  const int choice = std::clamp(driverIndex, 0, 4);
  const auto& c = kPlotDeviceChoices[choice];
  TDeviceSettings& dev = Dev();
  // The name field is padded with blanks and not closed by a zero; filling it first removes the
  // rest of a longer previous name.
  std::memset(dev.curPlotterName, ' ', sizeof dev.curPlotterName);
  std::memcpy(dev.curPlotterName, c.driver, std::strlen(c.driver));
  dev.curPort = c.kind;
  dev.curSerialInit = 0;
  AssignShortString(dev.curMessage, 46, platform::Utf8ToOem(c.description));
  dev.plotCurrent = 1;
  dev.plotterValid[1] = true;
  // Keeps the print settings in step with the device, so a change from an HP-GL row to the Windows
  // row clears the flag.
  PrintSetup().HpglFileOutput = c.hpglFile ? 1 : 0;
}

// Finds the pen file the drawing asks for, in a fixed order. With PENFILE holding A1 it tries
// A1.PEN in the pen folder, then converts A1.DBF, then follows the pen table attribute. With
// neither PENFILE nor PENFORM the current pens are written to the temporary file. The result tells
// which way succeeded; the failures show their own box.
TPlotPenSource ResolvePlotPenFile(std::string& penFile) {
  using namespace plot_command;
  std::string value;
  const bool hasPenFile = ReadStringAttribute("PENFILE", value);
  const bool hasPenForm = HasDrawingAttribute("PENFORM");
  // Stays empty on the ways that find no file, so a caller's old name cannot pass for a result.
  penFile.clear();
  if (!hasPenFile && !hasPenForm) {
    WriteTempPenFile();
    return TPlotPenSource::current;
  }
  // A name out of the drawing that is no plain file name could reach outside the pen folder.
  if (!IsPlainFileName(value)) {
    ShowPenFileNotFound(value);
    return TPlotPenSource::missing;
  }
  const std::string folder = GetPath(kPenFilesPathSlot);
  const std::string named = folder + value + ".PEN";
  if (platform::FileExists(named)) {
    penFile = ExistingSpelling(named);
    CurrentPenFileName() = penFile;
    return TPlotPenSource::named;
  }
  const std::string table = folder + value + ".DBF";
  if (platform::FileExists(table)) {
    if (ConvertPenTableToPenFile(table, value)) {
      // The conversion writes the .PEN file looked for above, so the next plot finds it directly
      // and skips this branch.
      penFile = ExistingSpelling(named);
      SetPenTableAttr(penFile);
      CurrentPenFileName() = penFile;
      return TPlotPenSource::converted;
    }
    ShowPenTableNotMade(named, table);
    // A table that is there but cannot be converted ends the search; the pen table attribute is
    // not tried.
    return TPlotPenSource::unconvertible;
  }
  std::string tableName;
  if (!ReadStringAttribute(kPenTableAttribute, tableName)) {
    ShowPenFileNotFound(table);
    return TPlotPenSource::missing;
  }
  std::string path = tableName;
  // A name with a folder is taken as it is. Otherwise the pen folder goes in front, and .pen is
  // added when there is no dot: A1 becomes A1.pen, A1.tab stays.
  if (!HasFolder(tableName)) path = folder + tableName + (tableName.find('.') == std::string::npos ? ".pen" : "");
  // An empty name is tested separately, because it would otherwise look for a file called just
  // .pen.
  if (tableName.empty() || !platform::FileExists(path)) {
    ShowPenFileNotFound(path);
    return TPlotPenSource::missing;
  }
  penFile = ExistingSpelling(path);
  CurrentPenFileName() = penFile;
  return TPlotPenSource::penTable;
}

// Computes the window in the drawing, the sheet and its size in device dots. At scale factor 50 a
// paper width of 640 covers 640 / 32 * 50 = 1000 units of the drawing; at a resolution of 300 the
// same sheet is 20 * 300 = 6000 dots wide.
TPlotWindows ComputePlotWindows(float paperWidth, float paperLength) {
  const TDrawingSettings& d = DrawingSettings();
  const double factor = ZoomTable().PlotFactor(d.PlotScaleIndex());
  TPlotWindows w;
  w.frameWidth = static_cast<float>(paperWidth / 32.0 * factor);
  w.frameLength = static_cast<float>(paperLength / 32.0 * factor);
  const float x = d.PlotOriginX(), y = d.PlotOriginY();
  // The plot origin is the middle of the sheet and not its corner: with x = 100 and a width of
  // 1000 the window runs from -400 to 600.
  w.worldMin = TVec3{x - w.frameWidth / 2, y - w.frameLength / 2, 0};
  w.worldMax = TVec3{x + w.frameWidth / 2, y + w.frameLength / 2, 0};
  w.paperMin = TVec3{0, 0, 0};
  w.paperMax = TVec3{paperWidth, paperLength, 0};
  const double resolution = PlotStreamState().PlotResolution;
  // Depends on the resolution of the plot stream at the time of the call, not on the scale; the
  // windows must be computed anew if the resolution changes.
  w.deviceWidth = static_cast<std::int32_t>(std::lround(paperWidth / 32.0 * resolution));
  w.deviceLength = static_cast<std::int32_t>(std::lround(paperLength / 32.0 * resolution));
  return w;
}

void RegisterPlotCommand() {
  using namespace plot_command;
  // The cancel handler is registered along with the others because a broken-off command would
  // otherwise leave echo off and the frames on the screen.
  RegisterMode(kPlotCommandMode,
               DefineMode<TPlotCommandState, void>(PlotCommandEnter, PlotCommandStep, PlotCommandCancel));
}

}  // namespace kv
