/*
 * Draws the zone table in a modal Qt dialog and prints it, while the model alone holds the texts
 * and decides what an edit or key does. Typed text goes to SetEditText, cell moves to SelectCell,
 * and Tab, Enter and Esc to KeyDown; Refresh then rewrites the grid, the buttons and the status
 * panels from the model. The model counts its header as row 0, so grid row r is model row r + 1 in
 * both directions. The open cell editor is closed before the model is asked to change rows,
 * because the editor's connection keeps the row number it was opened with.
 */
#include "building/zones/zone_table_editor_qt.h"

#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace kv {
namespace {
namespace zone_table_editor_qt {

// The length is passed along because a piece cut out with substr has no terminating zero behind
// it.
QString Q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// "short|long": the tool tip and the status tip of a button.
void SetHints(QAction* action, std::string_view hint) {
  // "Tisk|Tisk definice zón." gives the tool tip "Tisk" and the status tip "Tisk definice zón.";
  // with no bar, find returns npos, substr(0, npos) is the whole hint, and both tips show it.
  const std::size_t bar = hint.find('|');
  action->setToolTip(Q(hint.substr(0, bar)));
  action->setStatusTip(Q(bar == std::string_view::npos ? hint : hint.substr(bar + 1)));
}

}  // namespace zone_table_editor_qt
}  // namespace

// The grid's cell editor: it reports every change of its text to the model, as OnSetEditText
// does, and writes nothing back on closing (the model holds the texts).
class TFZoneEditForm::TCellDelegate final : public QStyledItemDelegate {
 public:
  // The form is the parent because an item view does not take ownership of its delegate.
  TCellDelegate(TFZoneEditForm& form) : QStyledItemDelegate(&form), form_(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cast holds as long as the items carry strings, for which Qt's default factory makes a
    // QLineEdit; a date or a number in an item would bring another widget.
    auto* edit = static_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    const int row = index.row() + 1, col = index.column();
    // textEdited fires for typing but not for setText, so filling the editor with the cell's
    // present text does not start an edit in the model.
    connect(edit, &QLineEdit::textEdited, &form_,
            [this, row, col](const QString& text) { form_.model_.SetEditText(col, row, text.toStdString()); });
    // eventFilter recognises the editor by this pointer; as a QPointer it turns null by itself
    // when the view destroys the widget.
    form_.cellEditor_ = edit;
    return edit;
  }
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
  // The view puts this filter on the editor after the form could: the form's keys go first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (form_.eventFilter(watched, event)) return true;
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  TFZoneEditForm& form_;
};

// The model is held by reference and must outlive the form.
TFZoneEditForm::TFZoneEditForm(QWidget* owner, TFZoneEdit& model) : TKvForm(owner), model_(model) {
  using zone_table_editor_qt::Q;
  using namespace zone_editor_texts;
  setWindowTitle(Q(kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  if (owner != nullptr) setFont(owner->font());
  const QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QApplication::primaryScreen();
  // Without any screen a height of 2000 stands in, so that the limits below still get a usable
  // number.
  const int screenHeight = screen != nullptr ? screen->availableGeometry().height() : 2000;
  setMinimumSize(kWidth, kMinHeight);
  // Minimum and maximum share the width 516, so the user can change the height alone. The inner
  // max keeps the maximum from falling under the minimum on a very low screen.
  setMaximumSize(kWidth, std::max(kMinHeight, screenHeight));
  // Opens 325 high, or lower when the screen is: 300 available pixels give 300, and 150 give the
  // minimum of 200.
  resize(kWidth, std::min(kZoneColHeight, std::max(kMinHeight, screenHeight)));
  // Centring comes after resize, as rect() must already have the final size.
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBar_ = new QToolBar(this);
  toolBar_->setMovable(false);
  const QStyle* st = style();
  print_ = toolBar_->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), Q(kPrintHint.substr(0, kPrintHint.find('|'))));
  delete_ = toolBar_->addAction(st->standardIcon(QStyle::SP_TrashIcon), Q(kDeleteHint.substr(0, kDeleteHint.find('|'))));
  toolBar_->addSeparator();
  insert_ = toolBar_->addAction(st->standardIcon(QStyle::SP_FileDialogNewFolder), Q(kInsertHint.substr(0, kInsertHint.find('|'))));
  zone_table_editor_qt::SetHints(print_, kPrintHint);
  zone_table_editor_qt::SetHints(delete_, kDeleteHint);
  zone_table_editor_qt::SetHints(insert_, kInsertHint);
  layout->addWidget(toolBar_);

  grid_ = new QTableWidget(this);
  grid_->setColumnCount(kZoneColCount);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(24);
  grid_->verticalHeader()->setMinimumSectionSize(24);
  grid_->horizontalHeader()->setDefaultSectionSize(100);
  grid_->horizontalHeader()->setSectionsClickable(false);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                         QAbstractItemView::EditKeyPressed);
  // With the view's own Tab navigation off, the order of cells is left to the model, which skips
  // the ceiling and the total row.
  grid_->setTabKeyNavigation(false);
  delegate_ = new TCellDelegate(*this);
  grid_->setItemDelegate(delegate_);
  // Covers keys pressed while no cell is being edited; those typed in a cell editor come through
  // the delegate's filter.
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);

  auto* panel = new QWidget(this);
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(8, 6, 8, 6);
  neighbours_ = new QCheckBox(Q(kNeighbours), panel);
  ok_ = new QPushButton(QStringLiteral("OK"), panel);
  cancel_ = new QPushButton(QStringLiteral("Storno"), panel);
  buttons->addWidget(neighbours_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addWidget(panel);

  statusBar_ = new QStatusBar(this);
  statusBar_->setSizeGripEnabled(false);
  panels_[0] = new QLabel(statusBar_);
  panels_[0]->setFixedWidth(370);
  panels_[1] = new QLabel(statusBar_);
  // The last panel takes the rest of the bar, as a count with its words needs more than its 80.
  panels_[1]->setMinimumWidth(80);
  statusBar_->addWidget(panels_[0]);
  statusBar_->addWidget(panels_[1], 1);
  const QFontInfo info(font());
  // QFontInfo gives the pixel size even for a font set in points, where QFont::pixelSize() would
  // return -1.
  statusBar_->setFixedHeight(info.pixelSize() + 12);
  layout->addWidget(statusBar_);

  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int, int) { OnCurrentCellChanged(row, col); });
  connect(neighbours_, &QCheckBox::toggled, this, [this](bool on) { model_.SetAdjustNeighbours(on); });
  connect(insert_, &QAction::triggered, this, [this] {
    // Closed first, since inserting sorts the rows again and an editor left open would report its
    // text under its old row number.
    CloseCellEditor();
    model_.Insert();
    Refresh();
  });
  connect(delete_, &QAction::triggered, this, [this] {
    CloseCellEditor();
    model_.Delete();
    Refresh();
  });
  connect(print_, &QAction::triggered, this, [this] { Print(); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    CloseCellEditor();
    // An edit typed but not yet confirmed with Tab is committed here, so OK does not skip the
    // checks and the neighbour's adjustment.
    if (model_.EditPending()) model_.CommitPendingEdit();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

TFZoneEditForm::~TFZoneEditForm() = default;

void TFZoneEditForm::Refresh() {
  using zone_table_editor_qt::Q;
  // setRowCount and setCurrentCell below can raise currentCellChanged; while the flag is set,
  // OnCurrentCellChanged ignores it and the model's selection stays as it is.
  refreshing_ = true;
  // The model's header row becomes the grid's horizontal header: three zones and the total are 5
  // model rows but 4 grid rows.
  const int rows = model_.RowCount() - 1;
  QStringList headers;
  for (int c = 0; c < kZoneColCount; ++c) headers << Q(model_.Cell(c, 0));
  grid_->setHorizontalHeaderLabels(headers);
  grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const bool zone = model_.IsZoneRow(r + 1);
    for (int c = 0; c < kZoneColCount; ++c) {
      // Items are reused from one refresh to the next; a cell of a newly added row has none yet
      // and gets one, which the table then owns.
      QTableWidgetItem* item = grid_->item(r, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        grid_->setItem(r, c, item);
      }
      item->setText(Q(model_.Cell(c, r + 1)));
      const bool editable = zone && c >= kZoneColBase && c <= kZoneColHeight;
      // Enabled without selectable keeps the total row and the ceiling column readable but out of
      // a selection.
      Qt::ItemFlags flags = Qt::ItemIsEnabled;
      if (zone && c != kZoneColCeiling) flags |= Qt::ItemIsSelectable;
      if (editable) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      if (c >= kZoneColBase) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // The grid follows the model's selection, not the other way round; with no zone row to stand on,
  // its current cell is left alone.
  if (model_.IsZoneRow(model_.Row())) grid_->setCurrentCell(model_.Row() - 1, model_.Col());
  delete_->setEnabled(model_.DeleteEnabled());
  neighbours_->setChecked(model_.AdjustNeighbours());
  panels_[0]->setText(Q(model_.StatusText(0)));
  panels_[1]->setText(Q(model_.StatusText(1)));
  refreshing_ = false;
}

void TFZoneEditForm::OnCurrentCellChanged(int row, int col) {
  // Qt reports -1 for the row and column when no cell is current.
  if (refreshing_ || row < 0 || col < 0) return;
  model_.SelectCell(col, row + 1);
  // A refused or redirected move shows where the model put the selection.
  if (model_.Row() - 1 != row || model_.Col() != col) QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
  panels_[0]->setText(zone_table_editor_qt::Q(model_.StatusText(0)));
}

void TFZoneEditForm::CloseCellEditor() {
  // Cleared before the close, so a key event still on its way to the old editor no longer counts
  // as the grid's.
  cellEditor_ = nullptr;
  if (QWidget* editor = grid_->indexWidget(grid_->currentIndex()))
    Q_EMIT delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TFZoneEditForm::GridKey(int key) {
  TZoneGridKey k = TZoneGridKey::other;
  if (key == Qt::Key_Tab) k = TZoneGridKey::tab;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) k = TZoneGridKey::enter;
  if (key == Qt::Key_Escape) k = TZoneGridKey::escape;
  // Ordinary keys stay with Qt, which opens the cell editor and types. When row 1 is no zone the
  // table is empty, and any key goes to the model, which treats it as Tab.
  if (k == TZoneGridKey::other && model_.IsZoneRow(1)) return false;
  // Closing loses nothing: the model has received each change of the text already, and KeyDown now
  // commits or restores it.
  CloseCellEditor();
  model_.KeyDown(k);
  Refresh();
  // The closed editor had the focus; back on the grid, the next typed character starts editing the
  // new current cell.
  grid_->setFocus(Qt::OtherFocusReason);
  return true;
}

bool TFZoneEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == grid_ || watched == cellEditor_)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's decimal key gives "," on a Czech keyboard: the grid takes "." from it.
    if ((key->modifiers() & Qt::KeypadModifier) &&
        (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period || key->text() == QStringLiteral(","))) {
      // The replacement carries no keypad modifier, so when sendEvent leads it through this same
      // filter it fails the test above and is not replaced again.
      QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
      QApplication::sendEvent(watched, &point);
      return true;
    }
    if (GridKey(key->key())) return true;
  }
  return TKvForm::eventFilter(watched, event);
}

void TFZoneEditForm::Print() {
  CloseCellEditor();
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The size is taken from the font of the main window around the parent, or from the form's own
  // when it has no parent.
  const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : this;
  PrintZoneLines(printer, model_.PrintLines(), main->font());
}

QFont ZonePrintFont(const QFont& font) {
  // The size of the window's font, the pitch fixed: the columns line up under their headers.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setFixedPitch(true);
  fixed.setStyleHint(QFont::TypeWriter);
  // A font set in pixels reports -1 here; the system's fixed font then keeps its own size.
  if (font.pointSizeF() > 0) fixed.setPointSizeF(font.pointSizeF());
  return fixed;
}

void PrintZoneLines(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font) {
  const QFont fixed = ZonePrintFont(font);
  QPainter painter;
  // begin fails when the printer cannot be started, and nothing is printed.
  if (!painter.begin(&printer)) return;
  painter.setFont(fixed);
  // Measured on the printer, not the screen: at high resolution the same point size takes many
  // more device pixels.
  const QFontMetricsF metrics(fixed, &printer);
  const int page = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  const double advance = metrics.horizontalAdvance(QLatin1Char('0'));
  double y = metrics.ascent();
  for (const std::string& line : lines) {
    // y is the baseline of the next line. With a page of 1000, an ascent of 80 and a spacing of
    // 100, ten lines stand at 80 to 980; the eleventh, at 1080, starts a new page at 80.
    if (y > page) {
      printer.newPage();
      y = metrics.ascent();
    }
    // Each character at its column: a reader of the page finds the columns where they were.
    const QString text = QString::fromStdString(line);
    // The index counts UTF-16 units, so "ó" takes one column although it is two bytes in UTF-8.
    // With an advance of 60, the character at index 5 is drawn at x = 300.
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text[i] != QLatin1Char(' ')) painter.drawText(QPointF(static_cast<double>(i) * advance, y), QString(text[i]));
    y += metrics.lineSpacing();
  }
  painter.end();
}

TZoneEditorRunner ZoneEditorFormRunner(QWidget* owner) {
  // The owner is captured as a plain pointer and must live as long as the runner. The active
  // window is looked up at each call, not when the runner is made.
  return [owner](TFZoneEdit& model) {
    TFZoneEditForm form(owner != nullptr ? owner : QApplication::activeWindow(), model);
    return form.exec() == QDialog::Accepted;
  };
}

}  // namespace kv
