#include <QtCore/QMetaObject>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "database/objects/object_browser_form.h"
#include "database/ports/shell.h"
#include "display/devices/dpl_dll.h"
#include "display/devices/gdt_device.h"
#include "display/display_services.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "engine/core/mode_engine.h"
#include "engine/feedback/cursor.h"
#include "engine/input/event_gate.h"
#include "engine/ports/files.h"
#include "engine/ports/point_input.h"
#include "engine/ports/root_menu.h"
#include "engine/ports/shell.h"
#include "foundation/modes/key_menu.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"
#include "platform/desktop/window_cursor.h"
#include "display/views/birds_eye_inset.h"
#include "shell/birds_eye/birds_eye_placement.h"
#include "shell/dialogs/info_dialog_qt.h"
#include "shell/dialogs/options_dialog_qt.h"
#include "shell/digitizer/digitizer_qt.h"
#include "shell/tool_windows/coord_window_qt.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/tool_windows/icon_bar_qt.h"
#include "shell/tool_windows/info_line_qt.h"
#include "shell/tool_windows/input_line_qt.h"
#include "shell/tool_windows/key_menu_window_qt.h"
#include "shell/window/main_file_commands.h"
#include "shell/window/main_menu_qt.h"
#include "shell/window/main_window_qt.h"

#include "shell/dialogs/gdi_test_form_qt.h"

#include "shell/ports/building.h"
#include "shell/ports/catalogue.h"

#include "shell/ports/links.h"
#include "shell/ports/dxf.h"
#include "shell/ports/output.h"
#include "shell/text_style_bar_qt.h"
#include "shell/tool_windows/nav_window_qt.h"
#include "shell/tool_windows/switches_window_qt.h"
#include "shell/window/recent_files.h"
#include "shell/tool_windows/status_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"
#include "shell/tool_windows/undo_bar_qt.h"

namespace kv {

namespace {

// The global help command: the program's own help in the text console.
constexpr std::int16_t kHelpCommand = 6100;
constexpr int kMainTickMs = 1000;
constexpr int kMainCaptionText = 1000;
// The pointer's buttons travel in the shift word of the device's events; the gate takes the keys.
constexpr int kMainShiftKeysMask = 7;
// What the gate is told after a resize: the screen, the panes and the key menu laid out afresh.
constexpr std::uint16_t kResizeRefresh = 1567;
constexpr std::string_view kDocksSection = "KVDocks";
constexpr std::string_view kDocksKey = "State";
constexpr std::string_view kInputLineSection = "KVDBInput";
constexpr std::string_view kInfoLineSection = "KVDBInfo";
constexpr std::string_view kClientWidthKey = "ClientWidth";
// The text whose width makes the tool windows' width: a menu key's label.
constexpr const char* kToolWindowSample = " MM MMMMMMMM";

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string SystemIniName() { return OemNameToSystem(IniFileName()); }

// A line's width as last left, or its width now.
int IniWidth(const platform::TIniFile& ini, std::string_view section, int fallback) {
  const std::string text = ini.ReadString(section, kClientWidthKey, "");
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

struct TDockedWindow {
  const char* name;
  const char* title;
  const char* menuText;
  Qt::DockWidgetArea area;
};

// The docked tool windows, in their docks' order.
constexpr TDockedWindow kDockedWindows[] = {
    {"KVDBTools", "Menu", "Okno menu", Qt::LeftDockWidgetArea},
    {"KVDBNav", "Navigace", "Navigační okno", Qt::LeftDockWidgetArea},
    {"KVDBState", "Stavový řádek", "Stavové okno", Qt::LeftDockWidgetArea},
    {"KVDBCoord", "Souřadnice", "Okno souřadnic", Qt::RightDockWidgetArea},
    {"KVDBSwitches", "Přepínače", "Okno přepínačů", Qt::RightDockWidgetArea},
};

struct TToolBarEntry {
  const char* name;
  const char* title;
  const char* menuText;  // nullptr: no item in the View menu
  Qt::ToolBarArea area;
  bool shown;
  bool topOrBottomOnly;
};

constexpr TToolBarEntry kToolBarEntries[] = {
    {"KVDBURdo", "Zpět/Obnov", "Zpět/Obnov", Qt::TopToolBarArea, true, false},
    {"KVDBContextIcons", "Kontextové ikony", "Kontextové ikony", Qt::TopToolBarArea, false, false},
    {"KVDBTextStyle", "Parametry textu", nullptr, Qt::TopToolBarArea, false, false},
    {"KVDBInput", "Dialogový řádek", nullptr, Qt::BottomToolBarArea, true, true},
    {"KVDBInfo", "Informační řádek", nullptr, Qt::BottomToolBarArea, true, true},
};

// A widget where typing is the widget's own business.
bool EditsText(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable());
}

// The status calls that need the window system: the hourglass and the progress band. The lines
// and fields are the tool windows', which stand in with the quiet default until they exist.
class TMainWindowStatus final : public TStatusPort {
 public:
  bool HasStatusBar() override { return Below().HasStatusBar(); }
  void SetStatusBarField(TStatusBarField field, std::string_view text) override {
    Below().SetStatusBarField(field, text);
  }
  void SetGaugePercent(int percent) override { Below().SetGaugePercent(percent); }
  void SetGaugeBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    Below().SetGaugeBackground(r, g, b);
  }
  bool HasInfoLine() override { return infoLine ? infoLine->HasInfoLine() : Below().HasInfoLine(); }
  void SetInfoText(std::string_view text) override {
    infoLine ? infoLine->SetInfoText(text) : Below().SetInfoText(text);
  }
  void SetInfoIcon(int kind) override { infoLine ? infoLine->SetInfoIcon(kind) : Below().SetInfoIcon(kind); }
  void ShowInputLine(std::string_view text) override {
    inputLine ? inputLine->ShowInputLine(text) : Below().ShowInputLine(text);
  }
  bool HasInputLine() override { return inputLine ? inputLine->HasInputLine() : Below().HasInputLine(); }
  void SetInputLineText(std::string_view text) override {
    inputLine ? inputLine->SetInputLineText(text) : Below().SetInputLineText(text);
  }
  std::string InputLineText() override { return inputLine ? inputLine->InputLineText() : Below().InputLineText(); }
  void ShowMenuName(std::string_view name) override {
    if (keyMenu) keyMenu->ShowMenuName(name);
  }
  void ShowHourglass() override {
    if (waits_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  void RestoreCursor() override {
    if (waits_ > 0 && --waits_ == 0) QApplication::restoreOverrideCursor();
  }
  void FillProgressBand(int, int x1, int y, int x2, int colour) override {
    if (!Sys().graphicsOpen) return;
    DeviceFillRect(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                   static_cast<std::int16_t>(y), static_cast<std::int16_t>(colour));
  }
  ~TMainWindowStatus() override {
    while (waits_ > 0) RestoreCursor();
  }

  TKeyMenuWindow* keyMenu = nullptr;
  TInputLine* inputLine = nullptr;
  TInfoLine* infoLine = nullptr;

 private:
  static TStatusPort& Below() { return DefaultPort<TStatusPort>(); }
  int waits_ = 0;
};

// The options the snap markers and the reference point follow, as the options dialog sets them.
class TMainWindowSnapOptions final : public TSnapOptionsPort {
 public:
  explicit TMainWindowSnapOptions(const TMainWindowOptions& options) : options_(options) {}
  bool VirtualIntersections() override { return options_.virtualIntersections; }
  int SnapMarkerSize() override { return options_.snapMarkSize; }
  bool ShowSnapMarker() override { return options_.showSnapType; }
  bool ShowReferencePoint() override { return options_.showRefPoint; }

 private:
  const TMainWindowOptions& options_;
};

// The point input's questions to the window: the tool command is the number of the menu the key
// menu shows (the symbol menus let points through to the grid by it), the reference point's switch
// is the option's for the time of a typed value, and the point marker is the cross of a typed point.
class TMainWindowPointInput final : public TPointInputShellPort {
 public:
  explicit TMainWindowPointInput(TMainWindowOptions& options) : options_(options) {}
  std::int16_t CurrentToolCommand() override { return GetMenuNumber(); }
  void SetShowReferencePoint(bool on) override { options_.showRefPoint = on; }
  void DrawPointMarker(float x, float y) override { DrawSnapMarkerCross(x, y); }

 private:
  TMainWindowOptions& options_;
};

// The hint pause the layer commands change for a while; it is an option of the window, written back
// with the others.
class TMainWindowLayerShell final : public TLayerShellPort {
 public:
  explicit TMainWindowLayerShell(TMainWindowOptions& options) : options_(options) {}
  void ShowCoordinateStatus() override { DefaultPort<TLayerShellPort>().ShowCoordinateStatus(); }
  int HintPause() override { return options_.hintPause; }
  void SetHintPause(int milliseconds) override { options_.hintPause = milliseconds; }

 private:
  TMainWindowOptions& options_;
};

}  // namespace

// The menu's warnings are the main window's.
class TMainWindowWarnings final : public TMainMenuHost {
 public:
  void ShowWarning(int code) override { ShowMainWarning(code); }
};

// The switches window's messages go to the info line, its wall click asks the input line.
class TMainWindowSwitchesHost final : public TSwitchesHost {
 public:
  void ShowInfo(std::int16_t message) override { Show(message, &TInfoLine::ShowInfo); }
  void ShowWarning(std::int16_t message) override { Show(message, &TInfoLine::ShowWarning); }
  void ShowError(std::int16_t message) override { Show(message, &TInfoLine::ShowError); }
  bool InputEditShown() override { return inputLine && inputLine->State().EditActive(); }

  TInputLine* inputLine = nullptr;
  TInfoLine* infoLine = nullptr;

 private:
  void Show(std::int16_t message, void (TInfoLine::*show)(int)) {
    if (infoLine) (infoLine->*show)(message);
  }
};

struct TDlgKavrel32Main::TPorts {
  explicit TPorts(TMainWindowOptions& options) : snap(options), layerShell(options), pointInput(options) {}
  TMainWindowWarnings warnings;
  TMainWindowSwitchesHost switches;
  TMainWindowStatus status;
  TMainWindowSnapOptions snap;
  TMainWindowLayerShell layerShell;
  TMainWindowPointInput pointInput;
  std::unique_ptr<platform::TWindowCursor> cursor;
};

TDlgKavrel32Main::TDlgKavrel32Main(TEventGate& gate, TSteps steps) : gate_(gate), steps_(std::move(steps)) {
  setObjectName("DlgKavrel32Main");
  platform::TIniFile ini;
  ini.Load(SystemIniName());
  options_ = LoadMainWindowOptions(ini);
  setWindowTitle(platform::AnsiToQString(platform::ResourceString(kMainCaptionText)));
  DrawingCaptionState().recentFiles = LoadRecentFiles(ini);
  fileKeys_ = std::make_unique<TGateFileCommandKeys>(gate_);
  dropTarget_ = new platform::TamDropTarget(this);
  dropTarget_->OnDropFiles = [this](const std::vector<std::string>& names) {
    if (!running_) return;
    std::vector<std::string> files;
    // A name the core cannot hold in its code page is left out rather than mangled.
    for (const std::string& name : names)
      if (std::string oem; SystemNameToOem(name, oem)) files.push_back(std::move(oem));
    if (!files.empty()) MainFileCommands().FilesDropped(files, *fileKeys_);
    filesDropped_ = !files.empty();
  };
  dropTarget_->OnDrop = [this] { filesDropped_ = false; };
  dropTarget_->OnDropUrl = [this](const std::string& url) {
    if (running_ && !filesDropped_) MainFileCommands().UrlDropped(url, *fileKeys_);
  };

  NormaliseDeviceConfig(OemNameToSystem(ConfigFileName()));
  const std::string device1 = ReadConfigValueDirect("DEVICE1");
  if (device1.empty()) {
    char text[512];
    std::snprintf(text, sizeof text, std::string(platform::ResourceString(kNoGraphicsDriverText)).c_str(), "vxad.cfg",
                  "vxad.cfg");
    MessageBoxPort().ShowMessageBox(text, platform::ResourceString(kMainCaptionText),
                                    platform::kMbOk | platform::kMbIconError);
  } else {
    drawing_ = new TGdtDLL(this);
    drawing_->setObjectName("WorkWindow");
    gdtStarted_ = drawing_->LoadGraphicsDriver(device1);
    if (gdtStarted_) {
      SetCurrentGraphicsDevice(&drawing_->Device());
      // The display list draws through the graphics driver, so it comes second. A module that does
      // not load has had the loader's box; the null list stands in without a word of ours.
      displayListStarted_ = LoadDisplayListDevice(ReadConfigValueDirect("DEVICE2"));
      Sys().displayListSwitch = displayListStarted_ ? 1 : 0;
    } else {
      delete drawing_;
      drawing_ = nullptr;
    }
  }
  if (drawing_) {
    setCentralWidget(drawing_);
    TGdtDevice& device = drawing_->Device();
    device.SetOnMouseDown([this](int button, int shift, int x, int y) {
      gate_.MouseDown(button, static_cast<unsigned>(shift & kMainShiftKeysMask), x, y);
    });
    device.SetOnMouseUp([this](int button, int shift, int x, int y) {
      gate_.MouseUp(button, static_cast<unsigned>(shift & kMainShiftKeysMask), x, y);
    });
    device.SetOnMouseMove(
        [this](int shift, int x, int y) { gate_.MouseMove(static_cast<unsigned>(shift & kMainShiftKeysMask), x, y); });
  }
  fontSize_ = ReadFontSize(ini, font().pointSize() > 0 ? font().pointSize() : 9);
  ports_ = std::make_unique<TPorts>(options_);
  // Before the menu's: the menu's shortcuts look at a key before it goes to the command core.
  qApp->installEventFilter(this);
  CreateToolWindows();
  QFont toolFont = font();
  toolFont.setPointSize(fontSize_);
  // A key's height: the font's pixel height and a margin for the bevels.
  const int keyHeight = QFontMetrics(toolFont).height() + 8;
  keyMenu_ = std::make_unique<TKeyMenuWindow>(Dock("KVDBTools"), gate_, keyHeight, toolWindowWidth_);
  ports_->status.keyMenu = keyMenu_.get();
  InstallKeyMenuWindowPort(&keyMenu_->Port());
  inputLine_ = std::make_unique<TInputLine>(ToolBar("KVDBInput"), drawing_);
  infoLine_ = std::make_unique<TInfoLine>(ToolBar("KVDBInfo"));
  ports_->status.inputLine = inputLine_.get();
  ports_->status.infoLine = infoLine_.get();
  InstallPort<TInputLinePort>(&inputLine_->Port());
  undoBar_ = new TUndoBar(ToolBar("KVDBURdo"), gate_);
  InstallUndoShellPort(&undoBar_->Port());
  CreateMenus();
  // The drawing's caption, once the file layer sets one, and the recent files it notes.
  DrawingCaptionState().changed = [this] {
    if (const std::string& caption = DrawingCaptionState().caption; !caption.empty())
      setWindowTitle(platform::AnsiToQString(caption));
    RebuildRecentMenu();
  };
  NotifyDrawingCaptionChanged();
  QObject::connect(&ticks_, &QTimer::timeout, [this] {
    gate_.TimerTick();
    // A save that ended says so now: the engine's own check waits for its next timer or key
    // event, which an idle program may not read for a long while.
    DrawingFilesPort().SaveRunning();
  });
  InstallStatusPort(&ports_->status);
  // Over the window's status port: the status window serves the fields and the gauge.
  AttachStatusWindow(Dock("KVDBState"), gate_, keyHeight, toolWindowWidth_);
  AttachNavWindow(Dock("KVDBNav"), gate_, keyHeight, toolWindowWidth_);  // belongs to its dock
  ports_->switches.inputLine = inputLine_.get();
  ports_->switches.infoLine = infoLine_.get();
  // Serves the layer status port's UpdateSwitchesBar, which the status window passes on.
  AttachSwitchesWindow(Dock("KVDBSwitches"), gate_, ports_->switches, keyHeight, toolWindowWidth_);
  // Before the layout is loaded, which places the user bars; the actions ask the input line.
  AttachIconBars(this, ToolBar("KVDBContextIcons"), menu_->Menu("Zobrazení"), gate_)->Actions().editActive =
      [this] { return inputLine_ && inputLine_->State().EditActive(); };
  InstallSnapOptionsPort(&ports_->snap);
  InstallPort<TPointInputShellPort>(&ports_->pointInput);
  InstallPort<TLayerShellPort>(&ports_->layerShell);
  // After the layer shell: the coordinate window serves its working heights and passes the rest on.
  new TCoordWindow(Dock("KVDBCoord"), keyHeight, toolWindowWidth_);  // belongs to its dock
  if (drawing_) {
    ports_->cursor = platform::MakeQtWindowCursor(drawing_);
    platform::InstallWindowCursor(ports_->cursor.get());
  }
}

TDlgKavrel32Main::~TDlgKavrel32Main() {
  DrawingCaptionState().changed = nullptr;
  ticks_.stop();
  qApp->removeEventFilter(this);
  platform::RemoveKeyboardHook();
  if (gdtStarted_) SaveLayout();
  StoreRecentFiles(DrawingCaptionState().recentFiles);
  menu_.reset();
  InstallKeyMenuWindowPort(nullptr);
  InstallUndoShellPort(nullptr);
  InstallPort<TInputLinePort>(nullptr);
  ports_->status.keyMenu = nullptr;
  ports_->status.inputLine = nullptr;
  ports_->status.infoLine = nullptr;
  ports_->switches.inputLine = nullptr;
  ports_->switches.infoLine = nullptr;
  inputLine_.reset();
  infoLine_.reset();
  keyMenu_.reset();
  // The list first: it holds on to the graphics driver it draws through.
  ReleaseDisplayListDevice();
  if (drawing_ && CurrentGraphicsDevice() == &drawing_->Device()) SetCurrentGraphicsDevice(nullptr);
  if (ports_->cursor) platform::InstallWindowCursor(nullptr);
  InstallStatusPort(nullptr);
  InstallSnapOptionsPort(nullptr);
  InstallPort<TPointInputShellPort>(nullptr);
  InstallPort<TLayerShellPort>(nullptr);
}

void TDlgKavrel32Main::CreateToolWindows() {
  QFont toolFont = font();
  toolFont.setPointSize(fontSize_);
  toolWindowWidth_ = QFontMetrics(toolFont).horizontalAdvance(kToolWindowSample);
  for (const TDockedWindow& entry : kDockedWindows) {
    auto* dock = new QDockWidget(Utf8(entry.title), this);
    dock->setObjectName(entry.name);
    dock->setFont(toolFont);
    auto* body = new QWidget(dock);
    body->setMinimumWidth(toolWindowWidth_);
    dock->setWidget(body);
    addDockWidget(entry.area, dock);
    docks_.push_back(dock);
    auto* action = new QAction(Utf8(entry.menuText), this);
    action->setCheckable(true);
    action->setChecked(true);
    QObject::connect(action, &QAction::triggered, dock, &QDockWidget::setVisible);
    // Closed by the user: the item loses its check, and choosing it shows the window again.
    QObject::connect(dock, &QDockWidget::visibilityChanged, action, [action, dock](bool) {
      if (!dock->isHidden() || !dock->window()->isMinimized()) action->setChecked(!dock->isHidden());
    });
    toolWindowActions_.push_back({action, dock});
  }
  for (const TToolBarEntry& entry : kToolBarEntries) {
    auto* bar = new QToolBar(Utf8(entry.title), this);
    bar->setObjectName(entry.name);
    bar->setFont(toolFont);
    if (entry.topOrBottomOnly) bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(entry.area, bar);
    bar->setVisible(entry.shown);
    toolBars_.push_back(bar);
    if (entry.menuText) {
      auto* action = new QAction(Utf8(entry.menuText), this);
      action->setCheckable(true);
      action->setChecked(entry.shown);
      QObject::connect(action, &QAction::triggered, bar, &QToolBar::setVisible);
      QObject::connect(bar, &QToolBar::visibilityChanged, action, &QAction::setChecked);
      toolWindowActions_.push_back({action, bar});
    }
  }
  textStyleBar_ = new TTextStyleBarControls(ToolBar("KVDBTextStyle"));
}

void TDlgKavrel32Main::CreateMenus() {
  menu_ = std::make_unique<TMainMenu>(menuBar(), gate_, ports_->warnings);
  CreateFileItems();
  // The Edit menu's undo and redo are the undo bar's actions: they enable together.
  QMenu* edit = menu_->Menu("Úpravy");
  QAction* first = edit->actions().isEmpty() ? nullptr : edit->actions().first();
  edit->insertAction(first, undoBar_->UndoAction());
  edit->insertAction(first, undoBar_->RedoAction());
  if (first) edit->insertSeparator(first);
  menu_->AddItem("MnuBearbeitenUndo", undoBar_->UndoAction());
  menu_->AddItem("MnuBearbeitenRedo", undoBar_->RedoAction());
  QMenu* view = menu_->Menu("Zobrazení");
  view->addSeparator();
  for (const auto& [action, window] : toolWindowActions_) view->addAction(action);
  CreateOptionItems(view);
  // The roof's timber construction: a handler of its own, acting while the core waits for input,
  // offered once a drawing is open.
  if (QMenu* trv = menu_->Menu("TRV systém")) {
    roofTimber_ = trv->addAction(Utf8("Konstrukce krovu"));
    roofTimber_->setEnabled(false);
    QObject::connect(roofTimber_, &QAction::triggered, this, [this] {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (gate_.IsWaiting()) RoofTimberPort().GenerateRafters(gate_);
          },
          Qt::QueuedConnection);
    });
    menu_->AddItem("Sparrengenerierung1", roofTimber_);
  }
  digitizer_ = std::make_unique<TDigitizerItems>(menu_->Menu("Nástroje"), gate_);
  CreateHelpItems();
  // The developers' menu: not shown, its items reached by code and tests.
  QMenu* test = menuBar()->addMenu("Test");
  test->menuAction()->setVisible(false);
  classViewer_ = test->addAction("ClassViewer");
  QObject::connect(classViewer_, &QAction::triggered, [] { ShowObjectBrowser(); });
  // The graphics driver's second device, the drawing repainted into it.
  QAction* testGdi = test->addAction("TestGdi");
  testGdi->setObjectName("TestGdi");
  QObject::connect(testGdi, &QAction::triggered, this, [this] { (new TOKBottomDlg(this))->show(); });
  // The component browsers, by their tags; each runs once the menu has closed.
  const char* const browsers[] = {"Okna", "Dveře", "Ostění pro okna", "Ostění pro dveře", "Stěny"};
  for (int tag = 1; tag <= 5; ++tag) {
    QAction* action = test->addAction(Utf8(browsers[tag - 1]));
    action->setData(tag);
    QObject::connect(action, &QAction::triggered, this, [this, tag] {
      QMetaObject::invokeMethod(this, [tag] { ComponentBrowserMenuPort().OpenComponentBrowser(tag); }, Qt::QueuedConnection);
    });
  }
  // The parametric window and door symbols, in the catalogue's working folder.
  const struct {
    const char* caption;
    const char* name;
    int kind;
  } symbols[] = {{"Okno 3D", "Okno3D", 1}, {"Dveře 3D", "Dvere3D", 2}};
  for (const auto& item : symbols) {
    QAction* action = test->addAction(Utf8(item.caption));
    const int kind = item.kind;
    QObject::connect(action, &QAction::triggered, this, [this, kind] {
      // The symbol is built on layers of the drawing: only while the core waits for input.
      QMetaObject::invokeMethod(
          this,
          [this, kind] {
            if (gate_.IsWaiting()) ComponentBrowserMenuPort().EditWindowDoorSymbol(kind);
          },
          Qt::QueuedConnection);
    });
    menu_->AddItem(item.name, action);
  }
  // The 2D component editor's cycle for a jamb, as the catalogue runs it.
  QAction* editor2d = test->addAction("2D-Editor");
  editor2d->setObjectName("Editor2D");
  QObject::connect(editor2d, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (gate_.IsWaiting()) ComponentBrowserMenuPort().RunComponentEditor(2);
        },
        Qt::QueuedConnection);
  });
  menu_->AddItem("Editor2D", editor2d);
}

// "Zobrazení > Letecký pohled" switches the bird's-eye window and keeps the switch in vxad.cfg;
// "Nástroje > Volby" opens the options dialog. Both run once the menu has closed, the switch only
// while the core waits for input, as it draws on the drawing window.
void TDlgKavrel32Main::CreateOptionItems(QMenu* view) {
  birdsEye_ = view->addAction(Utf8("Letecký pohled"));
  birdsEye_->setCheckable(true);
  QObject::connect(view, &QMenu::aboutToShow, this, [this] {
    const TBirdEye* record = BirdEyeRecord();
    birdsEye_->setEnabled(record != nullptr && BirdsEyeInsetAvailable());
    birdsEye_->setChecked(record != nullptr && record->shown);
  });
  QObject::connect(birdsEye_, &QAction::triggered, this, [this](bool on) {
    QMetaObject::invokeMethod(
        this,
        [this, on] {
          if (gate_.IsWaiting()) SetBirdEyeShown(on);
        },
        Qt::QueuedConnection);
  });
  menu_->AddItem("MnuAnzeigeVogel", birdsEye_);
  QMenu* tools = menu_->Menu("Nástroje");
  if (!tools) return;
  auto* options = tools->addAction(Utf8("Volby"));
  QObject::connect(options, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { RunOptionsDialog(this, options_, [this] { gate_.PushChar(platform::kVkEscape); }); },
        Qt::QueuedConnection);
  });
  menu_->AddItem("MnuOptionen", options);
}

// "Nápověda": the program's own help in the text console (the help command 6100, posted as a key
// while the core waits for input) and the information dialog, whose minutes are a pause of the
// drawing's editing time.
void TDlgKavrel32Main::AddLinkMenuItems() {
  for (const TLinkMenuItem& link : LinkMenuPort().LinkMenuItems()) {
    if (!LinkMenuPort().LinkMenuItemShown(link.item)) continue;
    const bool inSubmenu = !link.path[2].empty();
    QMenu* menu = menu_->Menu(inSubmenu ? link.path[1] : link.path[0]);
    // A link's own submenu is made with its first item.
    if (menu == nullptr && inSubmenu)
      if (QMenu* parent = menu_->Menu(link.path[0])) menu = parent->addMenu(Utf8(link.path[1]));
    if (menu == nullptr) continue;
    auto* action = new QAction(Utf8(inSubmenu ? link.path[2] : link.path[1]), this);
    const std::string_view item = link.item;
    // A link runs only between commands, while the engine waits for input.
    QObject::connect(action, &QAction::triggered, this, [this, item] {
      QMetaObject::invokeMethod(
          this,
          [this, item] {
            if (gate_.IsWaiting()) LinkMenuPort().RunLinkMenuItem(item);
          },
          Qt::QueuedConnection);
    });
    menu->addAction(action);
    menu_->AddItem(item, action);
  }
}

// "Nástroje > Výběr písma" asks the recognition process to show; its check mark (and the switch)
// follow the process's "shown" answer. Hidden until the process runs.
void TDlgKavrel32Main::CreateRecognitionItem() {
  QMenu* tools = menu_->Menu("Nástroje");
  if (tools == nullptr) return;
  recognition_ = tools->addAction(Utf8("Výběr písma"));
  recognition_->setCheckable(true);
  recognition_->setVisible(false);
  QObject::connect(recognition_, &QAction::triggered, this, [this](bool checked) {
    recognition_->setChecked(!checked);
    RecognizerPort().HideRecognition(false);
  });
  menu_->AddItem("miSchrifterkennung", recognition_);
}

void TDlgKavrel32Main::StartRecognition() {
  if (recognition_ == nullptr) return;
  const bool on = RecognizerPort().StartRecognition(static_cast<std::int64_t>(winId()));
  recognition_->setVisible(on);
  if (TSwitchesState* switches = SwitchesWindowState()) switches->SetRecognitionVisible(on);
  if (!on) return;
  RecognizerPort().SetShownListener([this](bool shown) {
    if (recognition_ != nullptr) recognition_->setChecked(shown);
    if (TSwitchesState* switches = SwitchesWindowState()) switches->SetRecognitionState(shown);
  });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    RecognizerPort().ApplicationActive(state == Qt::ApplicationActive);
  });
}

void TDlgKavrel32Main::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || recognition_ == nullptr || !recognition_->isVisible()) return;
  if (isMinimized()) {
    if (recognition_->isChecked()) {
      RecognizerPort().HideRecognition(true);
      recognizerHidden_ = true;
    }
  } else if (recognizerHidden_) {
    RecognizerPort().HideRecognition(false);
    recognizerHidden_ = false;
  }
}

void TDlgKavrel32Main::CreateHelpItems() {
  QMenu* help = menuBar()->addMenu(Utf8("Nápověda"));
  QAction* online = help->addAction(Utf8("Nápověda"));
  QObject::connect(online, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (gate_.IsWaiting()) gate_.PushKeyCode(kHelpCommand);
        },
        Qt::QueuedConnection);
  });
  menu_->AddItem("MnuHilfeOnline", online);
  QAction* info = help->addAction(Utf8("Info/pauza"));
  QObject::connect(info, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { ShowInfoDialog(this, {&Sys().drawingOpenedTime, nullptr}); }, Qt::QueuedConnection);
  });
  menu_->AddItem("MnuHilfeInfo", info);
}

void TDlgKavrel32Main::CreateFileItems() {
  QMenu* file = menu_->Menu("Soubor");
  if (!file) return;
  QAction* first = file->actions().isEmpty() ? nullptr : file->actions().first();
  // Each runs from the event loop once the menu has closed, as the table's commands do.
  const auto item = [&](const char* name, const char* caption, std::function<void()> run) {
    auto* action = new QAction(Utf8(caption), this);
    QObject::connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
      QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
    });
    file->insertAction(first, action);
    menu_->AddItem(name, action);
  };
  item("MnuDateiNeu", "Nový", [this] { MainFileCommands().NewDrawing(*fileKeys_); });
  item("MnuDateiOeffnen", "Otevřít", [this] { MainFileCommands().OpenDrawing(*fileKeys_); });
  item("MnuDateiSpeichern", "Uložit", [] { MainFileCommands().SaveDrawing(); });
  item("MnuDateiSpeichernunter", "Uložit jako...", [] { MainFileCommands().SaveDrawingAs(); });
  item("MnuDateiKopie", "Vytvoření kopie", [] { MainFileCommands().SaveCopy(); });
  // The drawing's properties, while the core waits for input and a drawing is open.
  item("MnuDateiEigenschaften", "Vlastnosti", [this] {
    if (gate_.IsWaiting() && ModeEngine().drawingOpen) ProjectPropertiesPort().ShowProjectProperties();
  });
  // The reference drawings: each item acts only while the core waits for input.
  QMenu* xref = new QMenu(Utf8("Referenční výkresy"), file);
  file->insertMenu(first, xref);
  menu_->AddItem("MnuXref", xref->menuAction());
  const auto xrefItem = [&](const char* name, const char* caption, std::function<void()> run) {
    auto* action = xref->addAction(Utf8(caption));
    QObject::connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
      QMetaObject::invokeMethod(
          this,
          [this, run] {
            if (gate_.IsWaiting()) run();
          },
          Qt::QueuedConnection);
    });
    menu_->AddItem(name, action);
  };
  xrefItem("MnuXrefInsert", "Vložit", [this] { PostXrefInsertEvent(*fileKeys_); });
  xrefItem("MnuXrefManager", "Správa", [this] { XrefMenu().ShowXrefManager(this); });
  xrefItem("MnuXrefRefreshAll", "Vše překreslit", [] { XrefMenu().ReloadAllXrefs(true); });
  xrefItem("MnuXrefReloadAll", "Vše znovu načíst", [] { XrefMenu().ReloadAllXrefs(false); });
  xrefItem("MnuXrefOrphans", "Zjistit chybné reference", [this] { XrefMenu().ShowXrefOrphans(this); });
  recentAnchor_ = file->insertSeparator(first);
  // Both layer-file items open the layer import and export form.
  const auto layerFiles = [this](const char* submenu, const char* name, const char* caption) {
    QMenu* sub = menu_->Menu(submenu);
    if (!sub) return;
    auto* action = new QAction(Utf8(caption), this);
    QObject::connect(action, &QAction::triggered, this, [this] {
      QMetaObject::invokeMethod(this, [] { MainFileCommands().LayerFiles(); }, Qt::QueuedConnection);
    });
    sub->addAction(action);
    menu_->AddItem(name, action);
  };
  layerFiles("Import ", "MnuDateiImportFolien", "Ze souboru fólií...");
  layerFiles("Export", "MnuDateiExportFolien", "Do souboru fólií...");
  // The viewer's views of the drawing, offered once a viewer is found. The desktop is asked as the
  // menu first opens, not at the start: its answer comes from a chain of programs that would cost
  // every start more than the rest of it, and nobody sees the item before the menu opens.
  if (QMenu* exports = menu_->Menu("Export")) {
    QMenu* viewer = new QMenu(Utf8("Prohlížeč"), exports);
    meetingViewer_ = exports->addMenu(viewer);
    meetingViewer_->setVisible(false);
    QObject::connect(exports, &QMenu::aboutToShow, this, [this] {
      if (meetingViewerAsked_) return;
      meetingViewerAsked_ = true;
      meetingViewer_->setVisible(ExchangeMenuPort().IsMeetingViewerRegistered());
    });
    menu_->AddItem("MnuJVmeetingAction", meetingViewer_);
    const auto view = [&](const char* name, const char* caption, bool threeD) {
      auto* action = viewer->addAction(Utf8(caption));
      QObject::connect(action, &QAction::triggered, this, [this, threeD] {
        QMetaObject::invokeMethod(
            this,
            [threeD] {
              if (threeD) {
                ExchangeMenuPort().ExportMeeting3D();
              } else {
                ExchangeMenuPort().ExportMeeting2D();
              }
            },
            Qt::QueuedConnection);
      });
      menu_->AddItem(name, action);
    };
    view("MnuJVmeeting2D", "2D pohled", false);
    view("MnuJVmeeting3D", "3D pohled", true);
  }
  recentAnchor_->setObjectName("MIboh");
  // The printer setup follows the table's print command.
  auto* setup = new QAction(Utf8("Nastavení tisku..."), this);
  QObject::connect(setup, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(this, [] { PrintSetupDialogPort().RunPrinterSetup(); }, Qt::QueuedConnection);
  });
  file->addAction(setup);
  menu_->AddItem("Druckereinrichten1", setup);
  AddLinkMenuItems();
  CreateRecognitionItem();
  file->addSeparator();
  auto* quit = new QAction(Utf8("Konec"), this);
  QObject::connect(quit, &QAction::triggered, this, [this] { close(); });
  file->addAction(quit);
  menu_->AddItem("MnuDateiBeenden", quit);
}

void TDlgKavrel32Main::RebuildRecentMenu() {
  QMenu* file = menu_ ? menu_->Menu("Soubor") : nullptr;
  if (!file || !recentAnchor_) return;
  for (QAction* action : recentActions_) delete action;
  recentActions_.clear();
  delete recentSeparator_;
  recentSeparator_ = nullptr;
  const std::vector<TRecentMenuEntry> entries = RebuildRecentEntries(DrawingCaptionState().recentFiles);
  if (entries.empty()) return;
  const QList<QAction*> actions = file->actions();
  const qsizetype at = actions.indexOf(recentAnchor_);
  QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
  for (const TRecentMenuEntry& entry : entries) {
    // The number is the item's key; an "&" in the name is shown as it stands.
    const std::size_t blank = entry.caption.find(' ');
    QString text = platform::AnsiToQString(std::string_view(entry.caption).substr(blank + 1));
    text.replace("&", "&&");
    auto* action = new QAction(platform::AnsiToQString(entry.caption.substr(0, blank + 1)) + text, file);
    action->setData(QByteArray::fromStdString(entry.fileName));
    QObject::connect(action, &QAction::triggered, this, [this, action] {
      const std::string name = action->data().toByteArray().toStdString();
      QMetaObject::invokeMethod(this, [this, name] { MainFileCommands().OpenRecentFile(name, *fileKeys_); },
                                Qt::QueuedConnection);
    });
    file->insertAction(before, action);
    recentActions_.push_back(action);
  }
  recentSeparator_ = file->insertSeparator(before);
}

QDockWidget* TDlgKavrel32Main::Dock(std::string_view name) const {
  for (QDockWidget* d : docks_)
    if (d->objectName() == Utf8(name)) return d;
  return nullptr;
}

QToolBar* TDlgKavrel32Main::ToolBar(std::string_view name) const {
  for (QToolBar* b : toolBars_)
    if (b->objectName() == Utf8(name)) return b;
  return nullptr;
}

QAction* TDlgKavrel32Main::ToolWindowAction(std::string_view name) const {
  for (const auto& [action, window] : toolWindowActions_)
    if (window->objectName() == Utf8(name)) return action;
  return nullptr;
}

void TDlgKavrel32Main::LoadLayout() {
  platform::TIniFile ini;
  ini.Load(SystemIniName());
  const QRect available = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                            : QRect(0, 0, 1024, 768);
  const TScreenRect primary{available.x(), available.y(), available.width(), available.height()};
  std::vector<TScreenRect> screens;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->availableGeometry();
    screens.push_back({g.x(), g.y(), g.width(), g.height()});
  }
  const TWindowPlacement placement = LoadWindowPlacement(ini, kMainWindowSection, primary);
  const TScreenRect rect = PlaceOnScreens(placement.rect, screens, primary);
  setGeometry(rect.left, rect.top, rect.width, rect.height);
  const QByteArray state =
      QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(kDocksSection, kDocksKey, "")));
  if (!state.isEmpty()) restoreState(state);
  inputLine_->SetPanelWidth(IniWidth(ini, kInputLineSection, inputLine_->PanelWidth()));
  infoLine_->SetPanelWidth(IniWidth(ini, kInfoLineSection, infoLine_->PanelWidth()));
  // A window restored at another edge takes that edge's layout, whether or not Qt says so.
  keyMenu_->ToolWindow()->Sync();
  if (placement.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  for (const auto& [action, window] : toolWindowActions_) action->setChecked(!window->isHidden());
  layoutLoaded_ = true;
}

void TDlgKavrel32Main::SaveLayout() {
  if (!layoutLoaded_) return;
  platform::TIniFile ini;
  if (!ini.Load(SystemIniName())) return;
  SaveMainWindowOptions(ini, options_);
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  SaveWindowPlacement(ini, kMainWindowSection,
                      {{normal.x(), normal.y(), normal.width(), normal.height()}, isMaximized()});
  ini.WriteString(kDocksSection, kDocksKey, saveState().toBase64().toStdString());
  ini.WriteString(kInputLineSection, kClientWidthKey, std::to_string(inputLine_->PanelWidth()));
  ini.WriteString(kInfoLineSection, kClientWidthKey, std::to_string(infoLine_->PanelWidth()));
  ini.Save();
}

void TDlgKavrel32Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  platform::InstallKeyboardHook(gate_);
  if (drawing_) drawing_->setFocus();
  // The placement and the docks first, so that the graphics device opens on the drawing window's
  // size of the session.
  if (gdtStarted_) LoadLayout();
  // After the show has been painted: the graphics device opens on a window that has its size.
  QMetaObject::invokeMethod(this, [this] { Start(); }, Qt::QueuedConnection);
}

void TDlgKavrel32Main::Start() {
  if (gdtStarted_) gate_.SetClientHeight(drawing_->height());
  if (!gdtStarted_ || !steps_.start || !steps_.start()) {
    startFailed_ = true;
    ended_ = true;
    if (steps_.shutdown) steps_.shutdown();
    if (steps_.ended) steps_.ended();
    return;
  }
  ticks_.start(kMainTickMs);
  StartRecognition();
  QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
}

void TDlgKavrel32Main::Run() {
  TGdtDevice& device = drawing_->Device();
  device.SetOnResize([this](TGdtDevice&) { Resized(); });
  device.SetRedraw(true);
  if (displayListStarted_) AssignDisplayListBreakHandler();
  // The placement read after the start may have given the drawing window another size than the
  // graphics device was opened with.
  Resized();
  running_ = true;
  if (roofTimber_) roofTimber_->setEnabled(true);
  if (steps_.run) steps_.run();
  running_ = false;
  RecognizerPort().StopRecognition();
  if (digitizer_) digitizer_->Shutdown();
  if (roofTimber_) roofTimber_->setEnabled(false);
  device.SetOnResize(nullptr);
  ticks_.stop();
  ended_ = true;
  if (steps_.shutdown) steps_.shutdown();
  if (steps_.ended) steps_.ended();
}

void TDlgKavrel32Main::Resized() {
  if (!Sys().graphicsOpen || QCoreApplication::closingDown()) return;
  gate_.SetClientHeight(drawing_->height());
  // The page and the drawing window's area follow the window as it is now: docks shown, hidden or
  // moved since the device opened change its size, and a page left larger than the window puts
  // its far columns and rows out of sight, where fits and centres computed on it land.
  drawing_->Device().AdoptActiveRect();
  TRect16& page = Sys().screenAreas[kAreaDevice];
  DeviceQueryPageResolution(0, page.left, page.top, page.right, page.bottom);
  InitScreens();
  if (digitizer_) {
    const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
    digitizer_->Resize(drawing_->height(), area.left, area.top, area.right, area.bottom);
  }
  gate_.PushVirtualKey(platform::kVkDelete, 0);
  gate_.PushChar(platform::kVkEscape);
  gate_.WindowResized(kResizeRefresh);
}

void TDlgKavrel32Main::closeEvent(QCloseEvent* event) {
  if (ended_ || !running_) {
    event->accept();
    return;
  }
  // The window goes once the session has ended: an allowed close has posted the quit.
  event->ignore();
  if (MainFileCommands().CloseQuery(*fileKeys_) && steps_.close) steps_.close();
}

bool TDlgKavrel32Main::TakesKey(QObject* watched, QEvent*) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  QWidget* top = widget->window();
  // The main window and its tool windows when they float; dialogs and boxes keep their keys.
  if (top != this && !(top->parentWidget() == this && (qobject_cast<QDockWidget*>(top) || qobject_cast<QToolBar*>(top)))) {
    return false;
  }
  return !EditsText(QApplication::focusWidget());
}

bool TDlgKavrel32Main::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Every key is the command core's: no shortcut of a menu takes it first.
      if (running_ && TakesKey(watched, event)) {
        event->accept();
        return true;
      }
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (running_ && TakesKey(watched, event)) {
        platform::SendQtKeyEvent(gate_, *static_cast<QKeyEvent*>(event));
        return true;
      }
      break;
    case QEvent::MouseButtonRelease: {
      const bool onToolWindow = std::find(docks_.begin(), docks_.end(), watched) != docks_.end() ||
                                std::find(toolBars_.begin(), toolBars_.end(), watched) != toolBars_.end();
      if (onToolWindow && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        gate_.PushVirtualKey(platform::kVkF1 + 9, platform::kShiftSetShift);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kv
