#pragma once
// The database navigator's form TFDBBrowser (705 x 415, on top): a tool bar with Insert, Edit,
// Delete and Open, the grid page and the edit page, the bottom panel with the colour patches and
// OK and Storno, the picture panel at the right, three status panels. It draws the model
// (db_browser.h) and forwards every click and key to it. Its bounds and tool bar place are kept in
// Kavrel32.ini, section "DBBROWSER".
#include <QtCore/QAbstractTableModel>
#include <array>

#include "catalogue/navigator/db_browser.h"
#include "shell/dialogs/kv_form_qt.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;
class QAction;
class QWidget;

namespace kv {

class TBrowserGridModel final : public QAbstractTableModel {
 public:
  explicit TBrowserGridModel(TFDBBrowser& browser) : browser_(browser) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  TFDBBrowser& browser_;
};

class TNavigatorForm final : public TKvForm, public TDBBrowserView {
 public:
  explicit TNavigatorForm(QWidget* owner = nullptr);
  ~TNavigatorForm() override;

  int ShowBrowserModal(TFDBBrowser& browser) override;
  // Shows the model without running the form modally (ShowBrowserModal does it first).
  void Attach(TFDBBrowser& browser);
  void Refresh();

  QToolBar* TBdb() const { return toolBar_; }
  QTableView* DBGrid() const { return grid_; }
  QStackedWidget* NB() const { return pages_; }
  QFrame* Shape1() const { return shape1_; }
  QFrame* Shape2() const { return shape2_; }
  QLabel* Panel(int n) const { return panels_[n]; }
  QWidget* EditPage() const { return editPage_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The grid's and the edit boxes' keys go to the model first, as the form's key preview takes them.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildEditBoxes();
  bool ForwardKey(QKeyEvent* event);
  void SaveBounds();

  TFDBBrowser* browser_ = nullptr;
  std::unique_ptr<TBrowserGridModel> model_;
  QToolBar* toolBar_;
  QAction* insert_;
  QAction* edit_;
  QAction* delete_;
  QAction* open_;
  QAction* openSeparator_;
  QStackedWidget* pages_;
  QTableView* grid_;
  QScrollArea* scroll_;
  QWidget* editPage_;
  std::vector<QLineEdit*> edits_;
  QFrame* shape1_;
  QFrame* shape2_;
  QLabel* kavrelColour_;
  QLabel* colourName_;
  QLabel* penColour_;
  QLabel* column_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QWidget* pofPanel_;
  QLabel* picture_;
  QLabel* material_;
  QLabel* fileSize_;
  QLabel* fileDate_;
  QLabel* fileTime_;
  std::array<QLabel*, 3> panels_{};
  QTimer* timer_;
  bool refreshing_ = false;
};

TDBBrowserViewMaker NavigatorFormMaker();

}  // namespace kv
