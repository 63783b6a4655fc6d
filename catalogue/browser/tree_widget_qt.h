#pragma once
// The catalogue tree as the browser shows it: a QTreeWidget that mirrors the tree model
// (tree_model.h) node for node, with the category list's icons, and hands the model what the
// pointer hit. A press followed by a move of more than 5 pixels starts a drag, a dragging pointer
// within 11 pixels of the top or bottom edge scrolls one line, and a change of selection reaches
// the model 50 ms after it happened, as the tree always reported it.
#include <QtWidgets/QTreeWidget>
#include <functional>

#include "catalogue/browser/tree_model.h"

class QTimer;

namespace kv {

class TBtlTreeWidget final : public QTreeWidget {
 public:
  explicit TBtlTreeWidget(TCommonBtlTreeView& model, QWidget* parent = nullptr);
  ~TBtlTreeWidget() override;

  // The widget's items made anew from the model's nodes.
  void Mirror();
  QTreeWidgetItem* ItemOf(const TBtlTreeNode* node) const;
  static TBtlTreeNode* NodeOf(const QTreeWidgetItem* item);
  // What the point (viewport pixels) is over: the indent, the icon, the label or right of it.
  TBtlTreeHit HitAt(const QPoint& point) const;
  TCommonBtlTreeView& Model() const { return model_; }

  // Starts the drag of the selected node; by default a Qt drag within this widget. Tests replace it.
  std::function<void()> StartDrag;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void AddChildren(QTreeWidgetItem* parent, const TBtlTreeNode& node);
  void NameEdited(QTreeWidgetItem* item, int column);
  void RunDrag();

  TCommonBtlTreeView& model_;
  QTimer* changeDelay_ = nullptr;
  bool mirroring_ = false;
};

// The icon of the category list's image n with its transparent colour left out; a null icon when
// the list has no such image.
QIcon CategoryIcon(const TCommonBtlTreeView& model, int n);

}  // namespace kv
