/*
 * Shows a module tree for choosing a macro and passes what the user does on to the chooser model.
 * A change goes to the model first, and Rebuild then draws the whole tree again from it, so tree
 * items are short-lived and are found by the node id stored in them. Filling the tree raises the
 * same signals as the user's edits, and the rebuilding_ flag keeps those apart. The handlers do
 * nothing until a chooser is attached.
 */
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>
#include <map>
#include <memory>

#include "shell/dialogs/module_chooser_qt.h"

namespace kv {
namespace {

// Holds the model's node id in each item. An id of 0 stands for no node.
constexpr int kModuleFormIdRole = Qt::UserRole + 1;

QString ModuleFormText(std::string_view utf8) {
  // The length is passed along because a string_view need not end in a zero.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

TFormModule::TFormModule(QWidget* owner) : QDialog(owner) {
  setObjectName("FormModule");
  setWindowTitle(QString::fromUtf8("Výběr modulů"));
  resize(560, 380);
  auto* column = new QVBoxLayout(this);

  auto* tools = new QToolBar(this);
  newCategory_ = tools->addAction(QString::fromUtf8("Nová"));
  newCategory_->setToolTip(QString::fromUtf8("Založení nové kategorie modulů"));
  renameCategory_ = tools->addAction(QString::fromUtf8("Přejmenovat"));
  renameCategory_->setToolTip(QString::fromUtf8("Přejmenování kategorie modulů"));
  deleteCategory_ = tools->addAction(QString::fromUtf8("Vymazat"));
  deleteCategory_->setToolTip(QString::fromUtf8("Vymazání kategorie modulů"));
  column->addWidget(tools);

  auto* splitter = new QSplitter(this);
  tree_ = new QTreeWidget(splitter);
  tree_->setObjectName("TreeView1");
  tree_->setHeaderLabel(ModuleFormText(kModuleRootText));
  tree_->setDragDropMode(QAbstractItemView::InternalMove);
  // Two filters are needed: drops arrive at the tree's viewport, key presses at the tree itself.
  // eventFilter tells them apart by the watched object.
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  auto* pages = new QTabWidget(splitter);
  description_ = new QTextEdit(pages);
  description_->setObjectName("RichEdit1");
  description_->setReadOnly(true);
  pages->addTab(description_, QString::fromUtf8("Popis"));
  splitter->setStretchFactor(1, 1);
  column->addWidget(splitter, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(QString::fromUtf8("OK"), this);
  ok_->setObjectName("BtnOK");
  cancel_ = new QPushButton(QString::fromUtf8("Storno"), this);
  cancel_->setObjectName("BtnCancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);
  column->addWidget(new QStatusBar(this));

  connect(ok_, &QPushButton::clicked, this, [this] { ChooseSelected(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(kModuleChooserCancel); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowSelection(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Posted, so that the tree has finished with the click before the form closes.
    if (chooser_ && item && chooser_->Tree().IsMacro(item->data(0, kModuleFormIdRole).toInt()))
      QMetaObject::invokeMethod(this, [this] { ChooseSelected(); }, Qt::QueuedConnection);
  });
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    // Setting texts and flags in Rebuild also raises itemChanged. Without this test, drawing the
    // tree would rename nodes and start another rebuild.
    if (rebuilding_ || !chooser_) return;
    chooser_->Tree().RenameCategory(item->data(0, kModuleFormIdRole).toInt(), item->text(0).toStdString());
    // Sorting follows the renaming, so that the new name decides the place. The rebuild then shows
    // the text the model holds, whatever was typed.
    chooser_->Tree().Sort();
    Rebuild();
  });
  connect(newCategory_, &QAction::triggered, this, [this] {
    if (!chooser_) return;
    const int id = chooser_->Tree().NewCategory();
    // Selected before the rebuild so that the new category becomes the current item. Its item
    // exists only afterwards, hence the lookup by id. The typed name comes back through
    // itemChanged.
    chooser_->Select(id);
    Rebuild();
    if (QTreeWidgetItem* item = ItemOf(id)) tree_->editItem(item);
  });
  connect(renameCategory_, &QAction::triggered, this, [this] {
    const int id = SelectedId();
    if (chooser_ && chooser_->Tree().CanEditText(id)) tree_->editItem(ItemOf(id));
  });
  connect(deleteCategory_, &QAction::triggered, this, [this] {
    if (chooser_ && chooser_->Tree().DeleteCategory(SelectedId())) {
      // The selected node is gone from the model, so the selection is cleared before the tree is
      // drawn again.
      chooser_->Select(0);
      Rebuild();
    }
  });
}

// Keeps only the address: the chooser must live as long as it stays attached.
void TFormModule::Attach(TModuleChooser& chooser) {
  chooser_ = &chooser;
  Rebuild();
}

int TFormModule::RunModuleChooser(TModuleChooser& chooser) {
  Attach(chooser);
  const int result = exec();
  // Detached once the dialog has ended, so later signals find no chooser and do nothing. A result
  // other than OK, such as that of Esc, counts as cancel.
  chooser_ = nullptr;
  return result == kModuleChooserOk ? kModuleChooserOk : kModuleChooserCancel;
}

void TFormModule::ChooseSelected() {
  if (!chooser_) return;
  chooser_->Select(SelectedId());
  // The form closes with whatever Choose returns, also when the selected node is not a macro.
  done(chooser_->Choose());
}

// The pointer holds only until the next Rebuild, since clear() deletes the items.
QTreeWidgetItem* TFormModule::ItemOf(int id) const {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, kModuleFormIdRole).toInt() == id) return *it;
  return nullptr;
}

int TFormModule::SelectedId() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return item ? item->data(0, kModuleFormIdRole).toInt() : 0;
}

// Needs an attached chooser. The flag is set before the tree is emptied, so that no passing
// current item is written to the model before its selection is read below.
void TFormModule::Rebuild() {
  rebuilding_ = true;
  tree_->clear();
  const TModuleTree& model = chooser_->Tree();
  std::map<int, QTreeWidgetItem*> items;
  for (const int id : model.Nodes()) {
    const int parent = model.Parent(id);
    // Relies on Nodes() giving a parent before its children. Otherwise items[parent] would be null
    // and the child would hang nowhere in the tree.
    auto* item = parent == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items[parent]);
    item->setText(0, ModuleFormText(model.Text(id)));
    item->setData(0, kModuleFormIdRole, id);
    // Flags start from the bare minimum because a new item is draggable and a drop target by
    // default. Here macros can be dragged and only nodes at the category level accept them.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (model.CanEditText(id)) flags |= Qt::ItemIsEditable;
    if (model.IsMacro(id)) flags |= Qt::ItemIsDragEnabled;
    if (model.Level(id) == kModuleCategoryLevel) flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    items[id] = item;
  }
  tree_->expandAll();
  if (QTreeWidgetItem* selected = ItemOf(chooser_->Selected())) tree_->setCurrentItem(selected);
  // Cleared before ShowSelection, which returns at once while the flag is set and would leave the
  // old description standing.
  rebuilding_ = false;
  ShowSelection();
}

void TFormModule::ShowSelection() {
  if (rebuilding_ || !chooser_) return;
  // The model must know the selection first, as Description takes no id.
  chooser_->Select(SelectedId());
  description_->setPlainText(QString::fromStdString(chooser_->Description()));
}

bool TFormModule::eventFilter(QObject* watched, QEvent* event) {
  // An edited name's Enter goes to its editor, not to the tree.
  if (chooser_ && watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return && chooser_->Tree().IsMacro(SelectedId())) {
    ChooseSelected();
    // The key ends here, so the tree and the dialog do not act on it a second time.
    return true;
  }
  if (chooser_ && watched == tree_->viewport() && event->type() == QEvent::Drop) {
    // The model decides what a drop does; the tree is drawn again from it.
    auto* drop = static_cast<QDropEvent*>(event);
    const QTreeWidgetItem* target = tree_->itemAt(drop->position().toPoint());
    // The dragged node is taken from the tree's current item, not from the data of the drop.
    const int id = SelectedId();
    if (target && chooser_->Tree().Drop(id, target->data(0, kModuleFormIdRole).toInt())) {
      chooser_->Select(id);
      // Queued, because the drag is still running inside the tree and Rebuild deletes its items.
      QMetaObject::invokeMethod(this, [this] { Rebuild(); }, Qt::QueuedConnection);
    }
    // With a move action the tree would remove the dragged row itself once the drag ends. Ignoring
    // the action leaves that to the rebuild.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TModuleChooserViewMaker ModuleChooserFormMaker() {
  // Without an owner widget, the returned pointer alone decides when the form is deleted.
  return [] { return std::make_unique<TFormModule>(); };
}

}  // namespace kv
