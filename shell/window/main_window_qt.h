#pragma once
// TDlgKavrel32Main, the program's only main window: the drawing window in the middle, the tool
// windows docked around it, the menu bar, and the session of the command core. Its first show
// brings up what needs the graphics device (stages 2 and 3 and the drawing engine); the mode engine
// then runs from the window's own loop for the whole session, and the shutdown follows it.
//
// Keys typed anywhere in the window or in a floating tool window reach the event gate once, as the
// program's keys (dialogs keep theirs); F10 never opens the menu bar. The drawing window's pointer
// goes to the gate, a right click on a dock or tool window is Shift+F10 (back), and a tick every
// second gives the gate its timer. The window keeps its options, placement and docks in the INI
// file.
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "display/devices/gdt_dll_qt.h"
#include "platform/desktop/drop_target_qt.h"
#include "shell/window/main_window_state.h"

class QDockWidget;
class QToolBar;
class QAction;
class QMenu;

namespace kv {

class TEventGate;
class TTextStyleBarControls;
class TMainMenu;
class TKeyMenuWindow;
class TUndoBar;
class TInputLine;
class TInfoLine;
class TGateFileCommandKeys;
class TDigitizerItems;

class TDlgKavrel32Main final : public QMainWindow {
 public:
  struct TSteps {
    // Stages 2 and 3 and the engine's start; false when the start failed (it has said why).
    std::function<bool()> start;
    // The mode engine's loop, run once the start succeeded; it returns when the session ends.
    std::function<void()> run;
    // Stops the engine and closes the services; run once, whatever went before.
    std::function<void()> shutdown;
    // The user's close while the session runs was allowed by the close question, which has posted
    // the quit: whatever else the program does then. The window closes as the session ends.
    std::function<void()> close;
    // After the shutdown: the program may end (the application's loop is left).
    std::function<void()> ended;
  };
  TDlgKavrel32Main(TEventGate& gate, TSteps steps);
  ~TDlgKavrel32Main() override;

  // The graphics driver DEVICE1 names was loaded into the drawing window; without it there is no
  // drawing window and the program cannot run.
  bool GdtStarted() const { return gdtStarted_; }
  // The display-list driver DEVICE2 names was loaded after it; else the null display list stands in.
  bool DisplayListStarted() const { return displayListStarted_; }
  TGdtDLL* DrawingWindow() { return drawing_; }
  bool StartFailed() const { return startFailed_; }
  const TMainWindowOptions& Options() const { return options_; }
  TMainWindowOptions& Options() { return options_; }

  // The tool windows by their names ("KVDBTools", "KVDBNav", ... "KVDBInput", "KVDBInfo").
  QDockWidget* Dock(std::string_view name) const;
  QToolBar* ToolBar(std::string_view name) const;
  // The controls of the text style tool bar.
  TTextStyleBarControls* TextStyleBarControls() const { return textStyleBar_; }
  // The View menu's item that shows and hides a tool window.
  QAction* ToolWindowAction(std::string_view name) const;
  TMainMenu& Menu() { return *menu_; }
  // The hidden test menu's "ClassViewer".
  QAction* ClassViewerAction() const { return classViewer_; }
  // The point size of the tool windows' font.
  int ToolFontSize() const { return fontSize_; }
  // The "Soubor" menu's recent-file items, in menu order; each holds its full name (OEM bytes) as
  // its data.
  const std::vector<QAction*>& RecentActions() const { return recentActions_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // No menu of the docks: a right click there means "back".
  QMenu* createPopupMenu() override { return nullptr; }

 private:
  void CreateToolWindows();
  void CreateMenus();
  void CreateFileItems();
  void CreateHelpItems();
  // The program links' items (the visualisation preview, the O2C export, ...), where their paths say.
  void AddLinkMenuItems();
  void CreateRecognitionItem();
  void StartRecognition();
  void CreateOptionItems(QMenu* view);
  void RebuildRecentMenu();
  void Start();
  void Run();
  void Resized();
  void LoadLayout();
  void SaveLayout();
  bool TakesKey(QObject* watched, QEvent* event) const;

  struct TPorts;

  TEventGate& gate_;
  TSteps steps_;
  TMainWindowOptions options_;
  std::unique_ptr<TPorts> ports_;
  std::unique_ptr<TMainMenu> menu_;
  std::unique_ptr<TDigitizerItems> digitizer_;
  std::unique_ptr<TKeyMenuWindow> keyMenu_;
  TUndoBar* undoBar_ = nullptr;  // the bar's own
  std::unique_ptr<TInputLine> inputLine_;
  std::unique_ptr<TInfoLine> infoLine_;
  TGdtDLL* drawing_ = nullptr;
  bool gdtStarted_ = false;
  bool displayListStarted_ = false;
  int fontSize_ = 0;
  int toolWindowWidth_ = 0;
  TTextStyleBarControls* textStyleBar_ = nullptr;
  std::vector<QDockWidget*> docks_;
  std::vector<QToolBar*> toolBars_;
  std::vector<std::pair<QAction*, QWidget*>> toolWindowActions_;
  QAction* classViewer_ = nullptr;
  QAction* birdsEye_ = nullptr;
  QAction* roofTimber_ = nullptr;
  QAction* meetingViewer_ = nullptr;  // the viewer submenu
  bool meetingViewerAsked_ = false;   // whether a viewer is found is asked once, as "Export" opens
  QAction* recognition_ = nullptr;    // "Výběr písma", shown while the recognition runs
  bool recognizerHidden_ = false;     // hidden with the minimised window
  std::unique_ptr<TGateFileCommandKeys> fileKeys_;
  // Files and addresses dropped on the window go to the file commands: the files, else the address.
  platform::TamDropTarget* dropTarget_ = nullptr;
  bool filesDropped_ = false;
  QAction* recentAnchor_ = nullptr;  // the separator the recent items follow
  std::vector<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  QTimer ticks_;
  bool shown_ = false;
  bool running_ = false;
  bool ended_ = false;
  bool startFailed_ = false;
  bool layoutLoaded_ = false;
};

}  // namespace kv
