#pragma once
// The run-time macro dialog host (`TVisualVXal`): a form a macro builds control by control, shown
// without blocking the macro; what the user does comes back as events written into four variables
// of the macro, which it polls while it lets the window messages run (rows B161 to B173).
//
// The host is core state: the item list (id = index; ids 0 and 1 are placeholders, so the first
// control added has id 2), the kinds, which items contain others, the buttons' modal results, the
// pending modal result and the two text slots. The controls themselves belong to a view that the
// Qt side makes (visual_vxal_qt.cpp); without one (tests, unattended runs) a scripted view stands
// in whose shown form closes at once with the modal result 2. Texts in the core are OEM; the view
// converts at its controls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kVxalForm = 100;
inline constexpr int kVxalPageControl = 101;
inline constexpr int kVxalTabSheet = 102;
inline constexpr int kVxalLabel = 200;
inline constexpr int kVxalEdit = 300;
inline constexpr int kVxalButton = 400;
inline constexpr int kVxalCheckBox = 410;
inline constexpr int kVxalImage = 500;
inline constexpr int kVxalOpenDialog = 600;
inline constexpr int kVxalSaveDialog = 601;
inline constexpr int kVxalListBox = 701;
inline constexpr int kVxalComboBox = 702;

inline constexpr int kVxalEventClosed = 10100;
inline constexpr int kVxalEventEditLeft = 10300;
inline constexpr int kVxalEventClick = 10400;

inline constexpr int kVxalModalOk = 1;
inline constexpr int kVxalModalCancel = 2;

// What the view needs to make a control (texts OEM).
struct TVxalControl {
  int id = 0;
  int kind = 0;
  int parent = 0;  // the parent item's id; its container holds the control (the form when it has none)
  std::string caption;
  std::string hint;
  int left = 0, top = 0, width = 0, height = 0;
  bool checked = false;    // a check box checked by "checked=true"
  std::string comboText;   // a combo box's text (its options)
};

// A file dialog of kinds 600 and 601 (texts OEM).
struct TVxalFileRequest {
  bool save = false;
  std::string title;
  std::string fileName;
  std::string filter;
};

class TVisualVXal;

// The controls of one host. Every call names a control by its id.
class TVisualVXalView {
 public:
  virtual ~TVisualVXalView() = default;
  // False when the control cannot be made (the host then adds no item).
  virtual bool AddControl(const TVxalControl& control) = 0;
  // Kinds 300 the edit text, 410 "1" or "0", 702 the combo text.
  virtual std::string ControlText(int id, int kind) = 0;
  // Kinds 300, 200, 410 (already checked to be an integer: "0" clears, any other checks), 701
  // and 702 (a new item).
  virtual void SetControlText(int id, int kind, std::string_view text) = 0;
  virtual void ShowForm() = 0;
  virtual void CloseForm() = 0;
  // Lets the pending window messages run; the events they bring reach the host meanwhile.
  virtual void ProcessMessages() = 0;
  // Runs a file dialog modally: the chosen name (OEM), or false when cancelled.
  virtual bool RunFileDialog(const TVxalFileRequest& request, std::string& chosen) = 0;
};

using TVisualVXalViewMaker = std::function<std::unique_ptr<TVisualVXalView>(TVisualVXal& host)>;
// The maker hosts take their view from; answers the one it replaced. nullptr: the scripted view.
TVisualVXalViewMaker InstallVisualVXalView(TVisualVXalViewMaker maker);

// The event writer a shown form reports to: (id, value, event, flag). The rows queue what it
// reports and hand one event to the macro's variables at each B173.
using TVxalEventWriter = std::function<void(int id, int value, int event, int flag)>;

class TVisualVXal {
 public:
  TVisualVXal();
  ~TVisualVXal();
  TVisualVXal(const TVisualVXal&) = delete;
  TVisualVXal& operator=(const TVisualVXal&) = delete;

  // The new control's id, or -1 (the list unchanged). For kinds 600 and 601 the parent id (0 for
  // id 0), or -1 when cancelled; no item is added.
  int AddControl(int kind, int parent, std::string_view caption, std::string_view hint, int left, int top, int width,
                 int height, std::string_view options, std::string_view options2);
  std::string GetControlText(int id);
  bool SetControlText(int id, std::string_view text);
  bool ShowDialog(TVxalEventWriter writer);
  void ProcessMessages();

  // The view's reports.
  void ControlClicked(int id);
  void EditLeft(int id);
  void FormClosed();
  // The form closed as a button with that modal result closes it.
  void CloseWith(int modalResult);

  int ItemCount() const { return static_cast<int>(items_.size()); }
  int ItemKind(int id) const;
  TVisualVXalView& View() { return *view_; }

 private:
  struct TItem {
    int kind = 0;
    bool container = false;
    bool hasOptions = false;  // a button whose options hold tokens
    int modalResult = -1;     // a button's modal result; -1 none
  };
  bool ValidId(int id) const { return id >= 0 && id < static_cast<int>(items_.size()); }
  void Report(int id, int value, int event);

  std::vector<TItem> items_;
  std::unique_ptr<TVisualVXalView> view_;
  TVxalEventWriter writer_;
  int pendingModalResult_ = 0;
  bool formAdded_ = false;
  std::string fileSlot_;   // text slot 1
  std::string spareSlot_;  // text slot 2, nothing fills it
};

// The program's one host (nullptr when none) and the rows B161, B162, B169 to B173.
TVisualVXal* VisualVXalHost();
void RegisterVisualVXalRows();

}  // namespace kv
