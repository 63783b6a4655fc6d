/*
 * Shows a TFDBBrowser in a Qt dialog and sends the user's clicks and keys back to it. The state
 * lives in the browser: a handler calls it, its onChanged callback runs Refresh, and Refresh
 * copies titles, texts, colours, page and cursor into the widgets. The refreshing_ flag keeps the
 * signals that Refresh itself causes from being written back as user input. Attach must come
 * before anything is shown from a browser, and ShowBrowserModal wraps it with the timer and the
 * modal loop. The last functions supply the maker through which the navigator creates this form.
 */
#include "catalogue/navigator/navigator_form_qt.h"
#include "catalogue/editors/db_editor_form_qt.h"

#include "catalogue/browser/browser_form_qt.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include "catalogue/catalogue_services.h"
#include "files/drawing_preview.h"
#include "foundation/files/paths.h"
#include "platform/files/files.h"
#include "platform/text/qt_text.h"

namespace kv {
namespace {
namespace navigator_form {

constexpr const char* kSection = "DBBROWSER";

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A missing entry reads as text that is no number, and so does one like "12px"; both give the
// fallback.
int IniInt(const char* key, int fallback) {
  const std::string text = ReadOptionString(kSection, key);
  bool ok = false;
  const int value = QString::fromStdString(text).toInt(&ok);
  return ok ? value : fallback;
}

// Sets the visibility from the patch alone, so Refresh has to narrow it afterwards for tables
// without pen labels. The form's test searches the style text for "rgb(255,0,0)", so the format
// must stay free of blanks.
void Patch(QFrame* frame, const TBrowserPatch& patch) {
  frame->setVisible(patch.visible);
  frame->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border: 1px solid black;")
                           .arg(patch.rgb.red)
                           .arg(patch.rgb.green)
                           .arg(patch.rgb.blue));
}

}  // namespace navigator_form
}  // namespace

// The table is flat: a valid parent is a cell, and cells have no children, so both counts are 0
// for it.
int TBrowserGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : browser_.RowCount(); }
int TBrowserGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : browser_.ColumnCount();
}
// The colour is worked out from the browser's current row at the moment of painting. Nothing here
// signals a change, so the grid depends on Reset being called after the cursor moves.
QVariant TBrowserGridModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DisplayRole) return platform::OemToQString(browser_.CellText(index.row(), index.column()));
  // The current record's row on red, the others on white.
  if (role == Qt::BackgroundRole) return QColor(index.row() == browser_.CurrentRow() ? Qt::red : Qt::white);
  return {};
}
// Row headers carry no numbers, just an arrow at the current record and an empty text elsewhere.
QVariant TBrowserGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return platform::OemToQString(browser_.ColumnTitle(section));
  return section == browser_.CurrentRow() ? QVariant(QString::fromUtf8("▶")) : QVariant(QString());
}

// Builds the widgets, then restores the bounds, then connects the signals. No browser is known
// yet, and none is left after a modal showing, so each handler tests browser_ first.
TNavigatorForm::TNavigatorForm(QWidget* owner) : TKvForm(owner) {
  setObjectName("FDBBrowser");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The font is taken over before the layout is built, because button, label and status bar sizes
  // below are measured from it.
  if (QWidget* main = QApplication::activeWindow()) setFont(main->font());
  resize(705, 415);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  toolBar_ = new QToolBar(navigator_form::Utf8("Databázový navigátor"), this);
  toolBar_->setObjectName("TBdb");
  openSeparator_ = toolBar_->addSeparator();
  insert_ = toolBar_->addAction(navigator_form::Utf8("Vložit"));
  insert_->setToolTip(navigator_form::Utf8("Vložit nový záznam"));
  edit_ = toolBar_->addAction(navigator_form::Utf8("Upravit"));
  edit_->setToolTip(navigator_form::Utf8("Editovat aktuální záznam"));
  delete_ = toolBar_->addAction(navigator_form::Utf8("Vymazat"));
  delete_->setToolTip(navigator_form::Utf8("Vymazat aktuální záznam"));
  open_ = toolBar_->addAction(navigator_form::Utf8("Otevřít"));
  open_->setToolTip(navigator_form::Utf8("Otevřít databázový soubor"));
  // Any value other than "Left", a missing one included, gives a horizontal bar.
  const bool vertical = ReadOptionString(navigator_form::kSection, "ToolbarDock") == "Left";
  toolBar_->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);

  auto* middle = new QHBoxLayout();
  pages_ = new QStackedWidget(this);
  pages_->setObjectName("NB");
  grid_ = new QTableView(pages_);
  grid_->setObjectName("DBGrid");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // The table view would use up key presses itself; the filter lets the browser have them first.
  grid_->installEventFilter(this);
  // The order of adding matters: the grid becomes page 0 and the edit page 1, the indexes Refresh
  // switches between.
  pages_->addWidget(grid_);
  scroll_ = new QScrollArea(pages_);
  editPage_ = new QWidget();
  editPage_->setObjectName("Edit");
  scroll_->setWidget(editPage_);
  // BuildEditBoxes sizes the edit page by its number of fields, so the scroll area must not
  // stretch it.
  scroll_->setWidgetResizable(false);
  pages_->addWidget(scroll_);
  middle->addWidget(pages_, 1);

  pofPanel_ = new QWidget(this);
  pofPanel_->setObjectName("PPofPanel");
  pofPanel_->setFixedWidth(85);
  auto* pof = new QVBoxLayout(pofPanel_);
  picture_ = new QLabel(pofPanel_);
  picture_->setFixedSize(75, 75);
  picture_->setScaledContents(true);
  material_ = new QLabel(pofPanel_);
  fileSize_ = new QLabel(pofPanel_);
  fileDate_ = new QLabel(pofPanel_);
  fileTime_ = new QLabel(pofPanel_);
  for (QWidget* w : {static_cast<QWidget*>(picture_), static_cast<QWidget*>(material_), static_cast<QWidget*>(fileSize_),
                     static_cast<QWidget*>(fileDate_), static_cast<QWidget*>(fileTime_)}) {
    pof->addWidget(w);
  }
  pof->addStretch();
  middle->addWidget(pofPanel_);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("POKCancel");
  auto* bottomRow = new QHBoxLayout(bottom);
  const QFontMetrics metrics(font());
  const int buttonHeight = metrics.height() + 10;
  const int buttonWidth = metrics.horizontalAdvance("Storno") + 20;
  const int labelWidth = metrics.horizontalAdvance(QString(11, 'W')) + 5;
  auto* kavrelColumn = new QVBoxLayout();
  kavrelColour_ = new QLabel(navigator_form::Utf8("Kavrel - barva"), bottom);
  kavrelColour_->setObjectName("LKavrelFarbe");
  colourName_ = new QLabel(bottom);
  colourName_->setObjectName("LFarbName");
  kavrelColumn->addWidget(kavrelColour_);
  kavrelColumn->addWidget(colourName_);
  kavrelColour_->setFixedWidth(labelWidth);
  bottomRow->addLayout(kavrelColumn);
  shape1_ = new QFrame(bottom);
  shape1_->setObjectName("Shape1");
  shape1_->setFixedSize(buttonWidth, 2 * buttonHeight);
  bottomRow->addWidget(shape1_);
  auto* penColumn = new QVBoxLayout();
  penColour_ = new QLabel(navigator_form::Utf8("Barva pera "), bottom);
  penColour_->setObjectName("LPenFarbe");
  column_ = new QLabel(bottom);
  column_->setObjectName("LColumn");
  penColour_->setFixedWidth(labelWidth);
  penColumn->addWidget(penColour_);
  penColumn->addWidget(column_);
  bottomRow->addLayout(penColumn);
  shape2_ = new QFrame(bottom);
  shape2_->setObjectName("Shape2");
  shape2_->setFixedSize(buttonWidth, 2 * buttonHeight);
  bottomRow->addWidget(shape2_);
  bottomRow->addStretch();
  ok_ = new QPushButton("OK", bottom);
  ok_->setObjectName("BtnOk");
  ok_->setToolTip(navigator_form::Utf8("Potvrdit aktuální operaci"));
  cancel_ = new QPushButton("Storno", bottom);
  cancel_->setObjectName("BtnCancel");
  cancel_->setToolTip(navigator_form::Utf8("Opustit aktuální operaci"));
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedSize(buttonWidth, buttonHeight);
    // An auto-default button becomes the dialog's default when it gets the focus. Turning that off
    // keeps OK as the default even while Storno has the focus.
    b->setAutoDefault(false);
    bottomRow->addWidget(b);
  }
  ok_->setDefault(true);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status->setFixedHeight(font().pointSize() + 12 + 6);
  const int widths[] = {500, 50, 50};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(status);
    // Panel 0 takes what the others leave, so a narrower form still shows the state and the count.
    if (i > 0) panels_[i]->setMinimumWidth(widths[i]);
    if (i == 1) panels_[i]->setAlignment(Qt::AlignCenter);
    if (i == 0) {
      status->addWidget(panels_[i], 1);
    } else {
      status->addPermanentWidget(panels_[i]);
    }
  }

  root->addWidget(toolBar_);
  root->addLayout(middle, 1);
  root->addWidget(bottom);
  root->addWidget(status);

  // This is the form's own geometry, used as the fallback for the position. Width and height fall
  // back to 640 and 480, which then replace the size set by resize above.
  const QRect screen = geometry();
  setGeometry(navigator_form::IniInt("Left", screen.left()), navigator_form::IniInt("Top", screen.top()),
              navigator_form::IniInt("Width", 640), navigator_form::IniInt("Height", 480));

  // Created stopped; ShowBrowserModal starts it, so a form that is merely attached sends no ticks.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (browser_) browser_->TimerTick();
  });
  connect(insert_, &QAction::triggered, this, [this] { if (browser_) browser_->InsertClicked(); });
  connect(edit_, &QAction::triggered, this, [this] { if (browser_) browser_->EditClicked(); });
  connect(delete_, &QAction::triggered, this, [this] { if (browser_) browser_->DeleteClicked(); });
  connect(open_, &QAction::triggered, this, [this] { if (browser_) browser_->OpenClicked(); });
  connect(ok_, &QPushButton::clicked, this, [this] { if (browser_) browser_->OkClicked(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { if (browser_) browser_->CancelClicked(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { if (browser_) browser_->GridDoubleClicked(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { if (browser_) browser_->ColumnTitleClicked(column); });
}

// The browser may outlive the form, and its callback holds this form's address, so the callback is
// cleared while a browser is still attached.
TNavigatorForm::~TNavigatorForm() {
  SaveBounds();
  if (browser_) browser_->onChanged = nullptr;
}

// geometry() leaves out the window frame, just as setGeometry in the constructor does, so the
// stored position does not drift from one showing to the next.
void TNavigatorForm::SaveBounds() {
  const QRect r = geometry();
  WriteOptionString(navigator_form::kSection, "Left", std::to_string(r.left()));
  WriteOptionString(navigator_form::kSection, "Top", std::to_string(r.top()));
  WriteOptionString(navigator_form::kSection, "Width", std::to_string(r.width()));
  WriteOptionString(navigator_form::kSection, "Height", std::to_string(r.height()));
  WriteOptionString(navigator_form::kSection, "ToolbarDock",
                    toolBar_->orientation() == Qt::Vertical ? "Left" : "Top");
}

// Keeps a plain pointer, so the browser must live as long as it is attached. setModel gives the
// grid a new selection model, which is why the connection to currentChanged is made after it.
void TNavigatorForm::Attach(TFDBBrowser& browser) {
  browser_ = &browser;
  model_ = std::make_unique<TBrowserGridModel>(browser);
  grid_->setModel(model_.get());
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Refresh moves the grid's cursor itself; without the refreshing_ test that move would
            // be written back to the browser as if the user had made it.
            if (!browser_ || refreshing_ || !current.isValid()) return;
            browser_->SetSelectedColumn(current.column());
            browser_->SetCurrentRow(current.row());
          });
  browser.onChanged = [this] { Refresh(); };
  BuildEditBoxes();
  Refresh();
}

// Works in two passes: the labels are placed first to find the widest, and only then is the left
// edge of the boxes known.
void TNavigatorForm::BuildEditBoxes() {
  for (QObject* child : editPage_->children()) delete child;
  edits_.clear();
  if (!browser_) return;
  std::vector<TFDBBrowser::TEditField>& fields = browser_->EditFields();
  const QFontMetrics metrics(font());
  // Each row takes the font height plus 12, and a box the font height plus 6. With a height of 16,
  // boxes of 22 pixels stand at 20, 48 and 76, with 6 pixels between them.
  const int step = metrics.height() + 12;
  int widest = 0;
  std::vector<QLabel*> labels;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto* label = new QLabel(platform::OemToQString(fields[i].label), editPage_);
    label->move(20, 20 + static_cast<int>(i) * step);
    label->adjustSize();
    widest = std::max(widest, label->width());
    labels.push_back(label);
  }
  // Labels start at 20, so this leaves a gap of 10: a widest label of 60 ends at 80 and the boxes
  // begin at 90.
  const int left = widest + 30;
  const int formWidth = width();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto* box = new QLineEdit(editPage_);
    box->setObjectName(QString("DBEd%1").arg(i));
    // A field without a length limit gets 50 pixels. With a form width of 640, left 90 and a "W"
    // of 11 pixels, length 3 gives 33 and is raised to 50, length 20 gives 220, and length 60
    // gives 660 and is cut to 530.
    int w = 50;
    if (fields[i].maxLength > 0) {
      box->setMaxLength(fields[i].maxLength);
      w = std::max(50, std::min(fields[i].maxLength * metrics.horizontalAdvance('W'), formWidth - left - 20));
    }
    box->setGeometry(left, 20 + static_cast<int>(i) * step, w, metrics.height() + 6);
    box->installEventFilter(this);
    const int index = static_cast<int>(i);
    // textEdited comes from the user's typing and not from setText, so filling the boxes in
    // Refresh does not write back to the fields. The index is checked because the browser's field
    // list can be shorter by then than when the box was made.
    connect(box, &QLineEdit::textEdited, this, [this, index](const QString& text) {
      if (browser_ && index < static_cast<int>(browser_->EditFields().size())) {
        browser_->EditFields()[index].text = platform::QStringToOem(text);
      }
    });
    edits_.push_back(box);
  }
  editPage_->resize(std::max(formWidth - 30, left + 60), 40 + static_cast<int>(fields.size()) * step);
}

// Runs after each change the browser reports. A call that arrives while one is already running is
// dropped, since the steps below can set off signals that lead back here.
void TNavigatorForm::Refresh() {
  if (!browser_ || refreshing_) return;
  refreshing_ = true;
  TFDBBrowser& b = *browser_;
  setWindowTitle(QString::fromStdString("") + platform::AnsiToQString(b.Caption()));
  // Caption and panels are ANSI texts while table contents and field texts are OEM; mixing up the
  // two conversions would spoil accented letters.
  for (int i = 0; i < 3; ++i) panels_[i]->setText(platform::AnsiToQString(b.Panels()[i]));
  insert_->setEnabled(b.InsertEnabled());
  edit_->setEnabled(b.EditEnabled());
  delete_->setEnabled(b.DeleteEnabled());
  open_->setEnabled(b.OpenEnabled());
  open_->setVisible(b.OpenVisible());
  openSeparator_->setVisible(b.OpenVisible());
  if (static_cast<int>(edits_.size()) != static_cast<int>(b.EditFields().size())) BuildEditBoxes();
  const bool editing = b.Page() == TBrowserPage::Edit;
  if (editing) {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      const QString text = platform::OemToQString(b.EditFields()[i].text);
      // setText moves the cursor to the end of the box, so it is called only on a real difference;
      // otherwise typing in the middle of a text would be disturbed.
      if (edits_[i]->text() != text) edits_[i]->setText(text);
    }
  }
  if (pages_->currentIndex() != (editing ? 1 : 0)) {
    pages_->setCurrentIndex(editing ? 1 : 0);
    if (editing && !edits_.empty()) edits_[0]->setFocus();
  }
  // The browser's choice of box wins over the first box focused on a page change. The range test
  // covers a negative index and one past the boxes that exist.
  if (editing && b.FocusedEdit() >= 0 && b.FocusedEdit() < static_cast<int>(edits_.size()) &&
      !edits_[b.FocusedEdit()]->hasFocus()) {
    edits_[b.FocusedEdit()]->setFocus();
  }
  // A reset clears the grid's current cell, so the cell is set again after it, not before. With a
  // negative row the grid is left without one.
  if (model_) model_->Reset();
  if (b.CurrentRow() >= 0) grid_->setCurrentIndex(model_->index(b.CurrentRow(), b.SelectedColumn()));
  const bool pens = b.PenLabelsVisible();
  for (QWidget* w : {static_cast<QWidget*>(kavrelColour_), static_cast<QWidget*>(colourName_),
                     static_cast<QWidget*>(penColour_), static_cast<QWidget*>(column_)}) {
    w->setVisible(pens);
  }
  navigator_form::Patch(shape1_, b.Shape1());
  navigator_form::Patch(shape2_, b.Shape2());
  // Patch has just set the visibility from the patch alone; here the pen labels' condition is
  // added.
  shape1_->setVisible(pens && b.Shape1().visible);
  shape2_->setVisible(pens && b.Shape2().visible);
  colourName_->setText(platform::OemToQString(b.ColourName()));
  column_->setText(platform::OemToQString(b.ColumnName()));
  pofPanel_->setVisible(b.PicturePanelVisible());
  // Separate from the panel's own visibility: the panel can be there while its picture and texts
  // are hidden.
  const bool shown = b.PictureShown();
  for (QLabel* l : {picture_, material_, fileSize_, fileDate_, fileTime_}) l->setVisible(shown);
  if (shown) {
    material_->setText(platform::OemToQString(b.MaterialText()));
    fileSize_->setText(QString::fromStdString(b.FileSizeText()));
    fileDate_->setText(QString::fromStdString(b.FileDateText()));
    fileTime_->setText(QString::fromStdString(b.FileTimeText()));
    std::string system;
    if (platform::ResolvePath(b.LastPicture(), system) == 0) {
      QImage image;
      // The ending is compared without regard to case, so "a.pof" and "A.POF" both count. The
      // length test comes first so that the substr offset cannot fall below zero.
      const bool pof = system.size() > 4 && QString::fromStdString(system.substr(system.size() - 4)).toUpper() == ".POF";
      // A QImage built on raw pixels only points at them. This buffer ends with the block, which
      // is why the image is detached with copy().
      TPreviewPicture own;
      if (!pof) {
        image.load(QString::fromStdString(system));
      } else if (PofPreviewPort().ReadPofPicture(system, own) && !own.Empty()) {
        // The own pixel format through its reader; none until one is installed.
        image = QImage(reinterpret_cast<const uchar*>(own.pixels.data()), own.width, own.height,
                       QImage::Format_RGB32)
                    .copy();
      }
      picture_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    }
  }
  // done() ends the modal loop started by exec. A result set before the form is visible is not
  // acted on here; ShowBrowserModal reads it from the browser in the end.
  if (b.ModalResult() != kBrowserNone && isVisible()) done(b.ModalResult());
  refreshing_ = false;
}

// Returns true when the browser took the key, and the caller must then not pass it on. Keys are
// tried first as commands with a kVk code, then as typed characters.
bool TNavigatorForm::ForwardKey(QKeyEvent* event) {
  if (!browser_) return false;
  TBrowserShift shift;
  shift.alt = event->modifiers() & Qt::AltModifier;
  shift.ctrl = event->modifiers() & Qt::ControlModifier;
  shift.shift = event->modifiers() & Qt::ShiftModifier;
  int key = 0;
  switch (event->key()) {
    case Qt::Key_Backspace: key = kVkBack; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = kVkReturn; break;
    case Qt::Key_Escape: key = kVkEscape; break;
    case Qt::Key_End: key = kVkEnd; break;
    case Qt::Key_Home: key = kVkHome; break;
    case Qt::Key_Up: key = kVkUp; break;
    case Qt::Key_Down: key = kVkDown; break;
    case Qt::Key_Insert: key = kVkInsert; break;
    // D and P are commands only with Ctrl. Without it the code stays 0 and the letter goes on as
    // an ordinary character.
    case Qt::Key_D: key = shift.ctrl ? 'D' : 0; break;
    case Qt::Key_P: key = shift.ctrl ? 'P' : 0; break;
    default: break;
  }
  const bool grid = browser_->Page() == TBrowserPage::Browse;
  // On the grid the arrows and Home/End move its cursor; Backspace edits the record there and
  // deletes a character in an edit box.
  const bool gridMove = grid && (key == kVkUp || key == kVkDown || key == kVkHome || key == kVkEnd);
  // On the edit page plain Home and End stay in the box, but with Alt they go to the browser, as
  // Up, Down, Enter and Escape do.
  const bool boxMove = !grid && (key == kVkBack || ((key == kVkHome || key == kVkEnd) && !shift.alt));
  if (key != 0 && !gridMove && !boxMove) {
    browser_->KeyDown(key, shift);
    return true;
  }
  const QString text = event->text();
  if (text.size() == 1 && !shift.ctrl) {
    const char16_t c = text[0].unicode();
    // Only printable ASCII is passed on from the grid, so an accented letter is left to Qt.
    if (grid && c >= 32 && c <= 126) {
      browser_->KeyPress(static_cast<char>(c));
      return true;
    }
    // A comma from the numeric keypad goes to the browser marked by the second argument; one from
    // the main keys is typed into the box as usual.
    if (!grid && c == ',' && (event->modifiers() & Qt::KeypadModifier)) {
      browser_->KeyPress(',', true);
      return true;
    }
  }
  return false;
}

// Gets keys sent to the form itself and those its child widgets ignored. Enter and Escape are
// taken by the browser while one is attached, so the dialog's own handling of them does not run.
void TNavigatorForm::keyPressEvent(QKeyEvent* event) {
  if (!ForwardKey(event)) TKvForm::keyPressEvent(event);
}

bool TNavigatorForm::eventFilter(QObject* watched, QEvent* event) {
  // A box the user clicks into is the model's focused box, from which Up and Down go on.
  if (event->type() == QEvent::FocusIn && browser_ && !refreshing_) {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      if (edits_[i] == watched) browser_->SetFocusedEdit(static_cast<int>(i));
    }
  }
  // Returning true stops the event, so the grid or box does not act on a key the browser has
  // taken.
  if (event->type() == QEvent::KeyPress && ForwardKey(static_cast<QKeyEvent*>(event))) return true;
  return TKvForm::eventFilter(watched, event);
}

void TNavigatorForm::showEvent(QShowEvent* event) {
  TKvForm::showEvent(event);
  if (browser_) browser_->Activated();
}

// The browser's own result comes first. If it has none, as when the window is closed from its
// title bar, exec gives 0 and that becomes kBrowserCancelled. The browser is detached before
// returning, so later events find no browser to call.
int TNavigatorForm::ShowBrowserModal(TFDBBrowser& browser) {
  Attach(browser);
  timer_->start();
  const int result = exec();
  timer_->stop();
  browser.onChanged = nullptr;
  browser_ = nullptr;
  return browser.ModalResult() != kBrowserNone ? browser.ModalResult() : (result == 0 ? kBrowserCancelled : result);
}

// The main window is looked up at each call, not when the maker is installed. If there are
// several, the last one found becomes the owner; with none the form has no owner. The caller owns
// the form through the returned pointer.
TDBBrowserViewMaker NavigatorFormMaker() {
  return [] {
    QWidget* owner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMainWindow*>(w)) owner = w;
    }
    return std::make_unique<TNavigatorForm>(owner);
  };
}

// Has to run before the first navigation: with no maker installed, Navigate returns as cancelled
// without showing anything. The makers that were installed before are not kept.
void InstallCatalogueForms() {
  InstallDBBrowserForm(NavigatorFormMaker());
  InstallCatalogueBrowserView(BtlBrowserFormMaker());
  InstallDBEditorForm(DBEditorFormMaker());
}

}  // namespace kv
