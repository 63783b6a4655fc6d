#pragma once
// The element data editor: the model behind the always-on-top window that shows the data sheet of
// the identified element and lets the user change the data of the identified or selected elements
// (the entity sheet) or type criteria for selecting elements by their data (the criteria sheet).
// It writes nothing into the drawing: it edits the two sheets and answers OK or cancel; the
// identify command then has the changes written back or runs the selection.
//
// The window is a view the model drives (TEditDataView): the Qt form in the program, a scripted
// twin in tests; without one installed a headless view answers every modal edit with a cancel.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/records/entity_record.h"
#include "walls/data_sheet/data_sheet.h"

namespace kv {

// Actions of RunElementDataEditor.
inline constexpr int kEditorRefresh = 0;
inline constexpr int kEditorChange = 1;
inline constexpr int kEditorCriteria = 2;

// Program keys the window posts to the event gate.
inline constexpr std::int16_t kEditorChangeKey = 8;
inline constexpr std::int16_t kEditorSelectKey = 9;
inline constexpr std::int16_t kEditorCloseKey = 349;

// Windows virtual keys the window reports.
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkDelete = 46;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF2 = 113;
inline constexpr int kVkF10 = 121;

// The control of item n: an edit, a combo box (an operator item) or none.
enum class TEditDataControl : std::uint8_t { none, edit, combo };
TEditDataControl EditDataControlOf(int n);
// The combo box (1 to 13) of item n, 0 for none; the label row of an item's row.
int EditDataComboIndex(int n);
// The operators a combo of the field kind offers after its blank entry.
std::vector<std::string> EditDataOperators(std::int16_t kind);
// The row label's text: characters 6 to 18 of the message, cut before a character 179.
std::string EditDataLabelText(std::int16_t message);

// How the window shows one item.
struct TEditDataItemView {
  std::string text;
  bool visible = false, enabled = false, readOnly = true;
  bool linkButton = false;
  std::string hint, allowedChars;
  std::vector<std::string> operators;  // a combo's list, blank first; empty when not rebuilt
};

class TElementDataEditor;

class TEditDataView {
 public:
  virtual ~TEditDataView() = default;
  // The caption, the 16 labels and the 33 items as the editor computed them.
  virtual void ShowSheet(const std::string& caption, const std::vector<std::string>& labels,
                         const std::vector<TEditDataItemView>& items, bool edit) = 0;
  // Only the texts and states of the items (after a rule ran).
  virtual void RedrawItems(const std::vector<TEditDataItemView>& items) = 0;
  virtual void SetToolButtons(bool select, bool change) = 0;
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  virtual bool IsShown() const = 0;
  // The modal edit: OK and Storno shown, runs until the user ends it; true for OK.
  virtual bool RunModal(TElementDataEditor& editor) = 0;
  // The text the control of item n holds now; false when it has none (a combo only with combos).
  virtual bool ControlText(int n, bool combos, std::string& text) = 0;
  virtual void ShowUserInfo(bool shown) = 0;
};

// The selection set the editor reads: the count and the member to load (the identify command's
// set 12 in the program; tests give their own).
struct TEditDataSelection {
  std::function<int(int set)> count;
  std::function<bool(int set, TEntityRecord& first)> first;
};

class TElementDataEditor {
 public:
  TElementDataEditor();
  void SetView(TEditDataView* view);
  TEditDataView& View();
  void SetSelection(TEditDataSelection selection) { selection_ = std::move(selection); }

  void Show();
  void Hide();
  bool Run(int set, int action);
  void Refresh(int set, bool reload);

  // The window's events.
  // A key in item n's edit (Windows virtual key): true when handled (consumed).
  bool EditFieldKey(int n, int virtualKey);
  // The link button of item 2, 5 or 32: the catalogue choice.
  void LinkButton(int n);
  // Leaving the edit of item 8, 10, 12, 14, 16, 18, 20 or 23.
  void EditExit(int n);
  // Form keys with the key preview: true when consumed.
  bool FormKey(int virtualKey);
  // Closing the window by its system button.
  void CloseQuery();
  void ChangeClicked();
  void SelectClicked();

  void ReadItem(TDataSheet& sheet, int n, bool combos);
  static void RevertSheet(TDataSheet& sheet);

  TDataSheet& EntitySheet() { return *entity_; }
  TDataSheet& CriteriaSheet() { return *criteria_; }
  TDataSheet& ActiveSheet() { return changeOpen_ ? *entity_ : *criteria_; }
  bool CriteriaValid() const { return criteriaValid_; }
  bool ModalOpen() const { return changeOpen_ || selectOpen_; }
  // The items as the window shows them now (for redrawing after a rule).
  std::vector<TEditDataItemView> ItemViews(const TDataSheet& sheet, bool edit) const;
  // What the event gate would receive: the posted program keys, newest last.
  std::function<void(std::int16_t key)> postKey;

  // An update bracket (nested): the window is not refreshed inside it; a refresh asked for meanwhile
  // runs, without reloading, when the last bracket closes.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  bool Updating() const { return updating_ > 0; }
  // The set a macro gave the editor; -1 for none or one outside the selection sets.
  int MacroSet() const { return macroSet_; }
  void SetMacroSet(int set) { macroSet_ = set; }

 private:
  void ShowSheet(TDataSheet& sheet, bool edit);
  bool ReadFirst(int set, TEntityRecord& e);
  int Count(int set);
  void RedrawAll();

  std::unique_ptr<TFieldFormatTable> formats_;
  std::unique_ptr<TDataSheet> entity_, criteria_;
  bool criteriaValid_ = false, changeOpen_ = false, selectOpen_ = false;
  bool editShown_ = false;
  int updating_ = 0;
  bool refreshDeferred_ = false;
  int deferredSet_ = 0;
  int macroSet_ = -1;
  TEditDataView* view_ = nullptr;
  TEditDataSelection selection_;
};

// The program's one editor.
TElementDataEditor& ElementDataEditor();
void ShowElementDataEditor();
void HideElementDataEditor();
bool RunElementDataEditor(int set, int action);
// The selection by data reads the criteria of the editor's criteria sheet (TElementSheetPort).
void InstallEditorCriteriaSheet();
// The fixed-point hint of a building part, shown while an update runs.
void ShowEditDataUserInfo(bool shown);

// The entries macros reach the editor by.
void EditDataBeginUpdate();
void EditDataEndUpdate();
// Kind 0: set n (0 to 15) becomes the editor's set and 1 is answered; any other n leaves the editor
// without a set and answers 0. Kind 1: the member count of the editor's set (0 without one).
// Kind 2: 1 when the editor's set can be used (there is one and no modal edit is open), else 0.
// Any other kind answers 0.
inline constexpr int kEditDataSelect = 0;
inline constexpr int kEditDataCount = 1;
inline constexpr int kEditDataUsable = 2;
int EditDataSelectSet(int kind, int set);
// The operators of the criteria sheet's rows 1 to count (at most 13), one code a byte at the row's
// index (byte 0 and those past count stay 0), as the selection by data reads them.
using TDataSheetValues = std::array<std::uint8_t, 16>;
void ReadDataSheetValues(TDataSheetValues& out, int count);
// The entity sheet's changes written into every wall, opening and building polyline of the set, each
// an undo step of its own, without asking for points (an opening keeps its width where a point
// would fix it). The number of members written; 0 for a set outside 0-15.
int ApplyDataSheetToSet(int set);

// A view for tests and unattended runs: each modal edit takes the next script entry (the items
// typed, then OK or cancel); without one it cancels.
struct TEditDataScript {
  std::vector<std::pair<int, std::string>> typed;
  bool ok = true;
};
class TScriptedEditDataView final : public TEditDataView {
 public:
  void ShowSheet(const std::string& caption, const std::vector<std::string>& labels,
                 const std::vector<TEditDataItemView>& items, bool edit) override;
  void RedrawItems(const std::vector<TEditDataItemView>& items) override { items_ = items; }
  void SetToolButtons(bool select, bool change) override {
    selectEnabled = select;
    changeEnabled = change;
  }
  void ShowWindow() override { shown_ = true; }
  void HideWindow() override { shown_ = false; }
  bool IsShown() const override { return shown_; }
  bool RunModal(TElementDataEditor& editor) override;
  bool ControlText(int n, bool combos, std::string& text) override;
  void ShowUserInfo(bool shown) override { userInfo = shown; }

  std::deque<TEditDataScript> script;
  std::string caption;
  std::vector<std::string> labels;
  bool edit = false, selectEnabled = false, changeEnabled = false, userInfo = false;
  int modalRuns = 0;
  const std::vector<TEditDataItemView>& Items() const { return items_; }

 private:
  std::vector<TEditDataItemView> items_;
  bool shown_ = false;
};

}  // namespace kv
