#pragma once
// The catalogue browser's dialog (640 x 480 at least): tool bars with the item, category and icon
// actions and the detail combo, the tree with its category header above the preview on the left,
// the "Atributy" page with the kind's properties and the description on the right, OK and Storno,
// a status bar for hints and messages. It draws the browser's state (btl_browser.h) and forwards
// clicks, keys and drops to it. Its place and splitters are kept in Kavrel32.ini, one section a
// kind.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/browser/btl_browser.h"
#include "shell/dialogs/kv_form_qt.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace kv {
namespace platform {
class TamDropTarget;
}

class TGdtDLL;
class TBtlSettings;
class TBtlTreeWidget;
class TBtlPropsFrame;

class TBtlBrowserForm final : public TKvForm, public TBtlBrowserView {
 public:
  explicit TBtlBrowserForm(TCommonBtlBrowser& browser, QWidget* owner = nullptr);
  ~TBtlBrowserForm() override;

  int ShowModal(TCommonBtlBrowser& browser) override;
  // Draws the browser's state again.
  void Refresh();
  // What a drop brought: local files are copied, an address is fetched.
  void DropFiles(const std::vector<std::string>& files);
  void DropUrl(const std::string& url);

  QAction* Action(TBtlAction a) const { return actions_[a]; }
  QTreeWidget* Tree() const { return tree_; }
  QComboBox* DetailCombo() const { return combo_; }
  QSplitter* SplitProperties() const { return splitProperties_; }
  QSplitter* SplitItems() const { return splitItems_; }
  QTabWidget* Pages() const { return pages_; }
  QStatusBar* State() const { return status_; }
  QLabel* Header() const { return header_; }
  // The category's icon left of the header's text; empty for a node without one.
  QLabel* HeaderIcon() const { return headerIcon_; }
  TBtlPropsFrame* PropsFrame() const { return props_; }
  TGdtDLL* PreviewControl() const { return preview_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void BuildActions();
  void BuildLayout();
  void FlushTreeSelection();
  void OpenPreview();
  void RunAction(TBtlAction a);
  void PostChoose();
  void EndIfDone();
  void LoadWindowSettings();
  void SaveWindowSettings();
  void ShowFrame();

  TCommonBtlBrowser& browser_;
  std::array<QAction*, kBtlActionCount> actions_{};
  QToolBar* tools_ = nullptr;
  QToolBar* previewBar_ = nullptr;
  QComboBox* combo_ = nullptr;
  QSplitter* splitProperties_ = nullptr;
  QSplitter* splitItems_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* headerIcon_ = nullptr;
  // The catalogue's tree widget; a plain empty tree when the catalogue could not be loaded.
  QTreeWidget* tree_ = nullptr;
  TBtlTreeWidget* catalogueTree_ = nullptr;
  TBtlPropsFrame* props_ = nullptr;
  TGdtDLL* preview_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QPlainTextEdit* hint_ = nullptr;
  QStatusBar* status_ = nullptr;
  QWidget* frameBox_ = nullptr;
  std::vector<TBtlPropsFrame*> pageFrames_;
  QMenu* itemMenu_ = nullptr;
  QMenu* categoryMenu_ = nullptr;
  QMenu* previewMenu_ = nullptr;
  std::unique_ptr<TBtlSettings> settings_;
  platform::TamDropTarget* dropTarget_ = nullptr;
  bool droppedFiles_ = false;
  bool refreshing_ = false;
  bool previewTried_ = false;
};

TBtlBrowserViewMaker BtlBrowserFormMaker();

}  // namespace kv
