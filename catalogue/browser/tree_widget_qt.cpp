/*
 * Shows the model's catalogue tree in a Qt tree widget and turns mouse, drag and edit events into
 * calls on the model. Mirror throws the Qt items away and builds them again from the model's
 * nodes; each item carries its node's address, by which events find their way back. The model
 * answers through callbacks that the constructor sets and the destructor clears. During a rebuild
 * or a label correction mirroring_ is set, so that Qt's change signals are not taken for the
 * user's. Selection changes reach the model through a short timer, or at once when a drag begins.
 */
#include "catalogue/browser/tree_widget_qt.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

#include "platform/text/qt_text.h"

namespace kv {

namespace {
namespace btl_tree_widget {

constexpr int kNodeRole = Qt::UserRole + 1;
// Marks a drag as this tree's own. The payload is never read, because the drop acts on the node
// selected in the model.
constexpr const char* kNodeMime = "application/x-kavrel-catalogue-node";

// Node texts are OEM, as the core keeps them.
QString NodeText(const std::string& text) { return platform::OemToQString(text); }

}  // namespace btl_tree_widget
}  // namespace

// An empty icon stands for an index out of range or a bitmap whose pixel count does not equal
// width times height; the size check keeps the lookup below inside the buffer. Pixels are palette
// indexes, and one past the palette is drawn black.
QIcon CategoryIcon(const TCommonBtlTreeView& model, int n) {
  const TCommonBtlItems* items = model.Items();
  if (items == nullptr || !items->Categories || n < 0 ||
      n >= static_cast<int>(items->Categories->Images.size())) {
    return {};
  }
  const TCategoryIcon& icon = items->Categories->Images[static_cast<std::size_t>(n)];
  const platform::TBmpImage& bmp = icon.image;
  if (bmp.width <= 0 || bmp.height <= 0 || bmp.pixels.size() != std::size_t(bmp.width) * std::size_t(bmp.height)) {
    return {};
  }
  QImage image(bmp.width, bmp.height, QImage::Format_ARGB32);
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint8_t index = bmp.pixels[std::size_t(y) * std::size_t(bmp.width) + std::size_t(x)];
      const std::array<std::uint8_t, 3> rgb =
          index < bmp.palette.size() ? bmp.palette[index] : std::array<std::uint8_t, 3>{0, 0, 0};
      const bool clear = rgb == icon.transparent;
      image.setPixel(x, y, qRgba(rgb[0], rgb[1], rgb[2], clear ? 0 : 255));
    }
  }
  return QIcon(QPixmap::fromImage(image));
}

TBtlTreeWidget::TBtlTreeWidget(TCommonBtlTreeView& model, QWidget* parent) : QTreeWidget(parent), model_(model) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSortingEnabled(false);  // the lists come sorted
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAcceptDrops(true);
  setDragEnabled(false);  // drags start by the model's threshold, not Qt's
  setDropIndicatorShown(true);
  setMouseTracking(true);
  setIconSize(QSize(16, 16));
  // Each selection change restarts this timer, so running quickly through nodes with the arrow
  // keys selects only the last one in the model. The timeout reads the current item afresh, as the
  // one that started it may be gone by then.
  changeDelay_ = new QTimer(this);
  changeDelay_->setSingleShot(true);
  changeDelay_->setInterval(kBtlChangeDelayMs);
  connect(changeDelay_, &QTimer::timeout, this, [this] {
    if (TBtlTreeNode* node = NodeOf(currentItem())) model_.Select(node);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (!mirroring_ && item != nullptr) changeDelay_->start();
  });
  connect(this, &QTreeWidget::itemChanged, this, &TBtlTreeWidget::NameEdited);
  StartDrag = [this] { RunDrag(); };

  // These handlers capture this widget, and the model must outlive it: the destructor writes to
  // the model to clear them.
  model_.OnStructureChanged = [this] { Mirror(); };
  model_.OnBeginEdit = [this](TBtlTreeNode* node) {
    if (QTreeWidgetItem* item = ItemOf(node)) {
      setCurrentItem(item);
      editItem(item, 0);
    }
  };
  model_.OnScrollToTop = [this](TBtlTreeNode* node) {
    if (QTreeWidgetItem* item = ItemOf(node)) {
      setCurrentItem(item);
      scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
  };
  model_.OnOwnerVisible = [this](bool visible) {
    if (QWidget* owner = window(); owner != this) owner->setVisible(visible);
  };
  Mirror();
}

TBtlTreeWidget::~TBtlTreeWidget() {
  model_.OnStructureChanged = nullptr;
  model_.OnBeginEdit = nullptr;
  model_.OnScrollToTop = nullptr;
  model_.OnOwnerVisible = nullptr;
}

TBtlTreeNode* TBtlTreeWidget::NodeOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<TBtlTreeNode*>(item->data(0, btl_tree_widget::kNodeRole).value<quintptr>());
}

void TBtlTreeWidget::AddChildren(QTreeWidgetItem* parent, const TBtlTreeNode& node) {
  for (const auto& child : node.Children) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, btl_tree_widget::NodeText(child->Text));
    item->setIcon(0, CategoryIcon(model_, child->ImageIndex));
    item->setData(0, btl_tree_widget::kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    AddChildren(item, *child);
    item->setExpanded(child->Expanded);
  }
}

void TBtlTreeWidget::Mirror() {
  // clear, setText and setCurrentItem can all raise signals; without the flag they would start the
  // change timer or reach NameEdited as if the user had typed.
  mirroring_ = true;
  const TBtlTreeNode* selected = model_.Selected();
  clear();
  if (const TBtlTreeNode* root = model_.Root()) {
    auto* top = new QTreeWidgetItem(this);
    top->setText(0, btl_tree_widget::NodeText(root->Text));
    top->setIcon(0, CategoryIcon(model_, root->ImageIndex));
    top->setData(0, btl_tree_widget::kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root)));
    AddChildren(top, *root);
    top->setExpanded(true);
    if (QTreeWidgetItem* item = ItemOf(selected)) setCurrentItem(item);
  }
  mirroring_ = false;
}

QTreeWidgetItem* TBtlTreeWidget::ItemOf(const TBtlTreeNode* node) const {
  if (node == nullptr) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<TBtlTreeWidget*>(this)); *it; ++it) {
    if (NodeOf(*it) == node) return *it;
  }
  return nullptr;
}

TBtlTreeHit TBtlTreeWidget::HitAt(const QPoint& point) const {
  TBtlTreeHit hit;
  QTreeWidgetItem* item = itemAt(point);
  if (item == nullptr) return hit;
  hit.node = NodeOf(item);
  const QRect row = visualItemRect(item);
  const int iconLeft = row.left();
  // With a 16 pixel icon and row.left() at 40, the icon part runs from 40 to 59 and the label
  // starts at 60; a text 50 wide ends the label at 60 + 50 + 6 = 116. Without an icon the label
  // starts at 40.
  const int labelLeft = iconLeft + (item->icon(0).isNull() ? 0 : iconSize().width() + 4);
  const int labelRight = labelLeft + fontMetrics().horizontalAdvance(item->text(0)) + 6;
  if (point.x() < iconLeft) {
    hit.part = TBtlHitPart::kIndent;
  } else if (point.x() < labelLeft) {
    hit.part = TBtlHitPart::kIcon;
  } else if (point.x() < labelRight) {
    hit.part = TBtlHitPart::kLabel;
  } else {
    hit.part = TBtlHitPart::kRightOfLabel;
  }
  return hit;
}

void TBtlTreeWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const TBtlMouseButton button = event->button() == Qt::RightButton    ? TBtlMouseButton::kRight
                                 : event->button() == Qt::MiddleButton ? TBtlMouseButton::kMiddle
                                                                       : TBtlMouseButton::kLeft;
  // The model hears of the press before Qt moves the selection, so its mode and drag origin are
  // set first.
  model_.TreeMouseDown(button, at.x(), at.y(), HitAt(at));
  QTreeWidget::mousePressEvent(event);
}

void TBtlTreeWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (model_.TreeMouseMove((event->buttons() & Qt::LeftButton) != 0, at.x(), at.y())) {
    // The selection follows the press at once, so the drag carries the node pressed.
    if (changeDelay_->isActive()) {
      // Otherwise the pending timeout would select the node a second time during or after the
      // drag.
      changeDelay_->stop();
      if (TBtlTreeNode* node = NodeOf(currentItem())) model_.Select(node);
    }
    if (StartDrag) StartDrag();
    return;
  }
  // No rubber band or Qt drag of its own: the model decides what a held button does.
  if ((event->buttons() & Qt::LeftButton) == 0) QTreeWidget::mouseMoveEvent(event);
}

// exec blocks in its own event loop until the drop or cancel, and dragMoveEvent and dropEvent run
// inside it. The drag owns the mime data, and Qt disposes of the drag.
void TBtlTreeWidget::RunDrag() {
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(btl_tree_widget::kNodeMime, QByteArray("node"));
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
}

void TBtlTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this && event->mimeData()->hasFormat(btl_tree_widget::kNodeMime)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TBtlTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  const QPoint at = event->position().toPoint();
  int scroll = 0;
  const bool accepted = model_.TreeDragOver(HitAt(at), at.y(), viewport()->height(), scroll);
  if (scroll != 0) {
    verticalScrollBar()->triggerAction(scroll < 0 ? QAbstractSlider::SliderSingleStepSub
                                                  : QAbstractSlider::SliderSingleStepAdd);
    viewport()->update();
  }
  if (accepted) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TBtlTreeWidget::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  // QTreeWidget's own handler is not called, since it would move the Qt items by itself; the model
  // decides, and Mirror then shows the result, whether or not the drop was taken.
  model_.TreeDragDrop(HitAt(event->position().toPoint()));
  event->acceptProposedAction();
  Mirror();
}

void TBtlTreeWidget::NameEdited(QTreeWidgetItem* item, int column) {
  if (mirroring_ || column != 0) return;
  TBtlTreeNode* node = NodeOf(item);
  if (node == nullptr) return;
  std::string text = platform::QStringToOem(item->text(0));
  if (text == node->Text) return;
  if (!model_.TreeEditing(node)) {
    text = node->Text;
  } else {
    // May hand back a different text, such as the old name after an empty one was typed, so the
    // label is written again below. The flag keeps that setText from running this method's work
    // once more.
    model_.TreeEdited(node, text);
  }
  mirroring_ = true;
  item->setText(0, btl_tree_widget::NodeText(text));
  mirroring_ = false;
}

}  // namespace kv
