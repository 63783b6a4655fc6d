// The object browser's window: the two button rows, the tree and the grid, drawn from
// TObjectBrowserModel. Widgets are found by the component names they had as a form
// ("TreeView1", "StringGrid1", ...), which the tests use too.
#include "database/objects/object_browser_form.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "database/objects/object_browser.h"
#include "platform/text/qt_text.h"

namespace kv {
namespace {

// FormCreate divides this width into 290 for the tree, 7 for the splitter handle and 293 for the
// grid.
constexpr int kFormWidth = 590;
constexpr int kFormHeight = 424;
// Only a starting height: Arrange replaces it with the height of the rows at the first resize.
constexpr int kButtonPanelHeight = 41;
constexpr int kSplitterWidth = 7;
constexpr int kRightPanelWidth = 293;
constexpr int kStatusBarHeight = 19;
// Two less than kButtonStep, which leaves a gap of two pixels. The wrap test in LayoutButtonRow
// counts on this size, so the two must change together.
constexpr int kSpeedButtonSize = 20;
constexpr int kTreeIndent = 19;
constexpr int kDefaultColumnWidth = 100;
constexpr int kDefaultRowHeight = 20;

// A small picture: a coloured square with a short label.
QIcon LabelIcon(const QString& label, int hue) {
  QPixmap pixmap(16, 16);
  // The hue must stay below 360 and callers pass more: entity type 37 asks for 200 + 9 * 37 = 533,
  // which becomes 173.
  pixmap.fill(QColor::fromHsv(hue % 360, 90, 235));
  QPainter painter(&pixmap);
  QFont font = painter.font();
  // Labels of three or more characters need the smaller font to fit into 16 pixels.
  font.setPixelSize(label.size() > 2 ? 6 : 8);
  painter.setFont(font);
  // The outline covers one pixel more than the given size, so 15 reaches the last pixel of the 16.
  painter.drawRect(0, 0, 15, 15);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, label);
  return QIcon(pixmap);
}

// The tree pictures: the drawing, an attribute, a symbol definition, the symbol group, a layer,
// the layer group, then one per entity type.
std::vector<QIcon> TreeImages() {
  std::vector<QIcon> images;
  const char* const fixed[] = {"DWG", "A", "S", "SS", "L", "LL"};
  // The order of the labels must match the constants kImageDrawing to kImageLayerGroup, since a
  // node's image is used as an index into this list.
  for (int i = 0; i < kImageEntityBase; ++i) images.push_back(LabelIcon(fixed[i], 40 * i));
  // Types without a button get a picture too, so that type t always sits at t + kImageEntityBase.
  for (int type = 0; type <= kMaxEntityType; ++type) images.push_back(LabelIcon(QString::number(type), 200 + 9 * type));
  return images;
}

// The value-kind button glyphs: "Sortiert", then the eleven value kinds.
std::vector<QIcon> TypeImages() {
  std::vector<QIcon> images;
  images.push_back(LabelIcon("AZ", 0));
  for (int k = 0; k < kValueKindCount; ++k) {
    QString tag = platform::OemToQString(ValueKindTag(k));
    // The underscores only pad the tag: "s__" is drawn as "s".
    tag.remove('_');
    images.push_back(LabelIcon(tag, 30 * k + 60));
  }
  return images;
}

// A panel of speed buttons in rows that wrap at its width; its height follows the rows.
class ButtonPanel final : public QWidget {
 public:
  explicit ButtonPanel(QWidget* parent) : QWidget(parent) { setFixedHeight(kButtonPanelHeight); }

  // Buttons are laid out in the order they are added, and a new one gets its place at the next
  // Arrange. The panel owns the button as its Qt parent; buttons_ only refers to it. The checked
  // state is set before the caller connects to toggled, so creating a button triggers no handler.
  QToolButton* AddButton(const QString& name, const QString& hint, const QIcon& icon, bool down) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setChecked(down);
    button->setAutoRaise(true);
    button->setFixedSize(kSpeedButtonSize, kSpeedButtonSize);
    buttons_.push_back(button);
    return button;
  }

  // Places the buttons for the current width and then adapts the height. The change of height
  // brings another resize event and with it a second call, but the layout depends only on the
  // count and the width, so that call finds the height already right and the recursion ends.
  void Arrange() {
    const TButtonLayout layout = LayoutButtonRow(static_cast<int>(buttons_.size()), width());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->move(layout.positions[i].first, layout.positions[i].second);
    }
    if (height() != layout.height) setFixedHeight(layout.height);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Arrange();
  }

 private:
  std::vector<QToolButton*> buttons_;
};

// Restores the cursor however the tree build ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and take away an override set by someone else.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The dialog joins the widgets to one TObjectBrowserModel. A kind button changes a flag and
// rebuilds the tree; a value button changes a flag and refills only the grid, so the selection
// survives. Tree items carry the addresses of model nodes, which ties their use to the time
// between two builds.
class TDlgObjects final : public QDialog {
 public:
  // Both picture lists are filled before the body runs, because FormCreate already takes icons
  // from them for the buttons and the tree.
  explicit TDlgObjects(QWidget* parent) : QDialog(parent), treeImages_(TreeImages()), typeImages_(TypeImages()) {
    setObjectName("DlgObjects");
    setWindowTitle("DlgObjects");
    resize(kFormWidth, kFormHeight);
    FormCreate();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    FormShow();
  }

 private:
  void FormCreate() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("Splitter1");
    splitter_->setHandleWidth(kSplitterWidth);
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_, 1);

    auto* panel3 = new QWidget(splitter_);
    panel3->setObjectName("Panel3");
    auto* left = new QVBoxLayout(panel3);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    kindPanel_ = new ButtonPanel(panel3);
    kindPanel_->setObjectName("Panel4");
    left->addWidget(kindPanel_);
    tree_ = new QTreeWidget(panel3);
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setIndentation(kTreeIndent);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(tree_, 1);

    auto* panel1 = new QWidget(splitter_);
    panel1->setObjectName("Panel1");
    auto* right = new QVBoxLayout(panel1);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    valuePanel_ = new ButtonPanel(panel1);
    valuePanel_->setObjectName("Panel2");
    right->addWidget(valuePanel_);
    grid_ = new QTableWidget(panel1);
    grid_->setObjectName("StringGrid1");
    grid_->setColumnCount(2);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setShowGrid(true);
    right->addWidget(grid_, 1);

    splitter_->addWidget(panel3);
    splitter_->addWidget(panel1);
    // Extra width from enlarging the dialog goes to the tree side, while the grid side keeps its
    // own.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // 590 - 293 - 7 leaves 290 for the tree.
    splitter_->setSizes({kFormWidth - kRightPanelWidth - kSplitterWidth, kRightPanelWidth});

    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setFixedHeight(kStatusBarHeight);
    status->setSizeGripEnabled(false);
    outer->addWidget(status);

    for (const TObjectButton& b : model_.KindButtons()) {
      // Kind buttons use the tree's pictures, so a button looks like the nodes it controls. An
      // index outside the list gives a button without a picture.
      const QIcon icon = b.image >= 0 && b.image < static_cast<int>(treeImages_.size())
                             ? treeImages_[static_cast<std::size_t>(b.image)]
                             : QIcon();
      QToolButton* button = kindPanel_->AddButton("Kind" + QString::number(b.tag), platform::OemToQString(b.hint),
                                                  icon, b.down);
      const int kind = b.tag;
      // The kind is captured by value, since b belongs to a list that is gone after the loop. The
      // flag has to change before BuildTree, which reads it.
      connect(button, &QToolButton::toggled, this, [this, kind](bool down) {
        model_.ClickKindButton(kind, down);
        BuildTree();
      });
    }
    for (const TObjectButton& b : model_.ValueKindButtons()) {
      QToolButton* button = valuePanel_->AddButton("ValueKind" + QString::number(b.tag),
                                                   platform::OemToQString(b.hint),
                                                   typeImages_[static_cast<std::size_t>(b.image)], b.down);
      const int tag = b.tag;
      // Sorting and value filters do not touch the tree, so filling the grid again for the current
      // node is enough.
      connect(button, &QToolButton::toggled, this, [this, tag](bool down) {
        model_.ClickValueKindButton(tag, down);
        ShowSelected();
      });
    }
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { FitLastColumn(); });

    // Comes last because it needs the tree, the grid and the pictures in place, and it ends in
    // ShowSelected.
    BuildTree();
  }

  // Runs at each show, when the layout has given the grid its real width. The grid stays hidden
  // until a node with a record becomes current.
  void FormShow() {
    grid_->hide();
    FitLastColumn();
  }

  // Gives the second column what the first leaves: 293 - 100 = 193 at the starting sizes. The
  // result stops at 0 when the first column is wider than the grid.
  void FitLastColumn() { grid_->setColumnWidth(1, std::max(0, grid_->width() - grid_->columnWidth(0))); }

  // Fills one item and, recursively, its children; constructing a child with its parent item also
  // attaches it.
  void AddNode(QTreeWidgetItem* item, const TObjectTreeNode& node) {
    item->setText(0, platform::OemToQString(node.text));
    if (node.image >= 0 && node.image < static_cast<int>(treeImages_.size())) {
      item->setIcon(0, treeImages_[static_cast<std::size_t>(node.image)]);
    }
    // The item stores the node's address as an integer, so node must be the element inside the
    // model's tree and not a copy. The address holds as long as the model does not build again.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    for (const TObjectTreeNode& child : node.children) AddNode(new QTreeWidgetItem(item), child);
  }

  void BuildTree() {
    WaitCursor wait;
    // The items point into the model's tree: they go before it is rebuilt.
    tree_->clear();
    model_.BuildTree();
    auto* root = new QTreeWidgetItem(tree_);
    AddNode(root, model_.Root());
    root->setExpanded(true);
    // Opens the two groups, so the layers and symbol definitions are visible while their contents
    // stay folded.
    for (int i = 0; i < root->childCount(); ++i) root->child(i)->setExpanded(true);
    // Clearing the tree removed the current item, so this hides the grid of the record selected
    // before.
    ShowSelected();
  }

  // Without a current item the node is null, which GridFor answers with a hidden grid, so the
  // empty selection needs no case of its own.
  void ShowSelected() {
    const QTreeWidgetItem* item = tree_->currentItem();
    const auto* node = item ? reinterpret_cast<const TObjectTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>())
                            : nullptr;
    const TPropertyGrid grid = model_.GridFor(node);
    if (!grid.visible) {
      grid_->hide();
      return;
    }
    grid_->clearContents();
    // The first row of the model's grid is the header, which goes into the table's header line
    // instead. A visible grid has at least that row, so the count cannot fall below 0.
    grid_->setRowCount(static_cast<int>(grid.rows.size()) - 1);
    grid_->setHorizontalHeaderLabels(
        {platform::OemToQString(grid.rows[0].first), platform::OemToQString(grid.rows[0].second)});
    for (std::size_t i = 1; i < grid.rows.size(); ++i) {
      // Row 1 of the model is row 0 of the table.
      const int row = static_cast<int>(i) - 1;
      auto* name = new QTableWidgetItem(platform::OemToQString(grid.rows[i].first));
      name->setBackground(palette().button());  // the fixed column
      grid_->setItem(row, 0, name);
      grid_->setItem(row, 1, new QTableWidgetItem(platform::OemToQString(grid.rows[i].second)));
    }
    grid_->show();
  }

  // Holds the nodes that the tree items point to, so it must not be rebuilt while those items
  // exist.
  TObjectBrowserModel model_;
  std::vector<QIcon> treeImages_;
  std::vector<QIcon> typeImages_;
  QSplitter* splitter_ = nullptr;
  ButtonPanel* kindPanel_ = nullptr;
  ButtonPanel* valuePanel_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace

std::unique_ptr<QDialog> NewObjectBrowser(QWidget* parent) { return std::make_unique<TDlgObjects>(parent); }

void ShowObjectBrowser() {
  // The active window may be null, and the dialog then has no parent. With a parent, the
  // unique_ptr still deletes the dialog first, and a deleted child leaves its parent's list.
  const std::unique_ptr<QDialog> dialog = NewObjectBrowser(QApplication::activeWindow());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The top left corner is the middle of the free screen area less half the dialog, so the
    // dialog's middle falls on that of the area.
    dialog->move(screen->availableGeometry().center() - dialog->rect().center());
  }
  // Returns when the dialog is closed; only then is it freed.
  dialog->exec();
}

}  // namespace kv
