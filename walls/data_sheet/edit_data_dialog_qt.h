#pragma once
// "EditData" (TDlgEditData): the element data editor's window over TElementDataEditor. A tool
// window that stays on top with the tool bar "Výběr" / "Změny", sixteen row labels, thirteen
// operator combo boxes and sixteen value fields; OK and Storno show only while a modal edit runs,
// which a nested event loop holds while the command that asked waits. Its bounds are kept in
// section "EDITDATADLG" of Kavrel32.ini.
#include <QtWidgets/QWidget>

#include <array>
#include <string>

#include "shell/dialogs/kv_form_qt.h"
#include "walls/data_sheet/edit_data_editor.h"

class QComboBox;
class QEventLoop;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;

namespace kv {

class TEdit_Field;

class TDlgEditData final : public TKvForm, public TEditDataView {
 public:
  // The editor the window shows; the bounds are read from the INI file (the program's when empty).
  TDlgEditData(TElementDataEditor& editor, QWidget* owner = nullptr, std::string iniFileName = {});
  ~TDlgEditData() override;

  // TEditDataView
  void ShowSheet(const std::string& caption, const std::vector<std::string>& labels,
                 const std::vector<TEditDataItemView>& items, bool edit) override;
  void RedrawItems(const std::vector<TEditDataItemView>& items) override;
  void SetToolButtons(bool select, bool change) override;
  void ShowWindow() override;
  void HideWindow() override;
  bool IsShown() const override { return isVisible(); }
  bool RunModal(TElementDataEditor& editor) override;
  bool ControlText(int n, bool combos, std::string& text) override;
  void ShowUserInfo(bool shown) override;

  // The controls by their form names, for the tests.
  QToolButton* SelectEntities() const { return select_; }
  QToolButton* ChangeEntities() const { return change_; }
  QLabel* Label(int row) const { return labels_[static_cast<std::size_t>(row - 1)]; }
  QComboBox* ComboForItem(int n) const;
  TEdit_Field* EditForItem(int n) const { return edits_[static_cast<std::size_t>(n - 1)]; }
  QPushButton* ButtonOK() const { return ok_; }
  QPushButton* ButtonCancel() const { return cancel_; }
  QWidget* UserInfo() const { return userInfo_; }
  // Ends a running modal edit as the buttons do.
  void EndModal(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void ModalDress(bool modal);
  void ShowItems(const std::vector<TEditDataItemView>& items, bool rebuildCombos);
  bool FormKey(QKeyEvent* event);
  void ReadBounds();
  void WriteBounds();

  TElementDataEditor& editor_;
  std::string iniFileName_;
  QToolBar* toolBar_ = nullptr;
  QToolButton* select_ = nullptr;
  QToolButton* change_ = nullptr;
  std::array<QLabel*, 16> labels_{};
  std::array<QComboBox*, 13> combos_{};
  std::array<TEdit_Field*, kDataSheetItems> edits_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* userInfo_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool modalOk_ = false;
  bool filling_ = false;
};

// The Qt key as the Windows virtual key the editor takes; 0 for keys it does not know.
int EditDataVirtualKey(int qtKey);

}  // namespace kv
