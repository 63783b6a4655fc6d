/*
 * Builds the pen table window from widgets at fixed positions, passes what the user does to the
 * TPenTableDialog model and copies the model's state back into the widgets. Run attaches a model
 * for one modal loop; outside it model_ is null. Refresh raises filling_ while it writes, so that
 * the signals its own writes set off do not reach the model as edits. The window is also the
 * model's TPenTableView: during a handler the model can call back for a colour, a message or a
 * file name. A second, smaller dialog settles what to do when a file name is already in use.
 */
#include "symbols/pens/pen_table_dialog_qt.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <filesystem>

#include "foundation/core/system_variables.h"
#include "platform/text/codepages.h"
#include "shell/dialogs/colour_dialog_qt.h"
#include "symbols/pens/colour_text.h"

namespace kv {
namespace {
namespace pen_table_qt {

// For texts the model holds in the OEM code page: caption, row labels, list lines, colour name.
// Literals of this file, widths and file names are UTF-8 and go through Utf; swapping the two
// garbles accented letters.
QString Oem(std::string_view text) { return QString::fromStdString(platform::OemToUtf8(text)); }
// The length goes along because a string_view need not end in a zero byte.
QString Utf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
std::string Path(const QString& text) { return text.toStdString(); }

constexpr int kRowTop = 40;
constexpr int kRowStep = 20;

void Place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(x, y, width, height); }

}  // namespace pen_table_qt
}  // namespace

TFPenTable::TFPenTable(QWidget* owner) : QDialog(owner), colourDialog_(std::make_unique<TFrmColorDlg>(this)) {
  setObjectName("FPenTable");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(399, 411);
  setWindowTitle("Tabulka per - [STANDARD.PEN]");
  Build();
}

// Defined here, where TFrmColorDlg is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFPenTable::~TFPenTable() = default;

// Runs once, from the constructor, while model_ is still null. The widgets get a parent here, so
// Qt deletes them with the dialog and the raw member pointers need no cleanup.
void TFPenTable::Build() {
  using namespace pen_table_qt;
  auto* group2 = new QGroupBox(Utf("Přiřazení barev"), this);
  Place(group2, 6, 4, 190, 300);
  list_ = new QListWidget(group2);
  list_->setObjectName("ListBoxPens");
  // The list takes no focus: the keys stay in the pen field, and eventFilter turns its arrow and
  // page keys into list moves.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFont(QFont("Monospace", 8));
  Place(list_, 8, 20, 174, 272);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 comes when the list is cleared; filling_ keeps the selection set by RefreshList from
    // counting as a click.
    if (filling_ || model_ == nullptr || row < 0) return;
    model_->ListBoxPensClick(row);
    Refresh();
    editPen_->setFocus();
    // With the old number selected, the next digit typed replaces it.
    editPen_->selectAll();
  });

  auto* group3 = new QGroupBox(this);
  Place(group3, 6, 306, 190, 36);
  panelColour_ = new QFrame(group3);
  panelColour_->setObjectName("PanelColor");
  panelColour_->setFrameShape(QFrame::Box);
  panelColour_->setAutoFillBackground(true);
  Place(panelColour_, 8, 8, 21, 21);
  labelColour_ = new QLabel("Multi", group3);
  labelColour_->setObjectName("LabelColor");
  Place(labelColour_, 34, 10, 70, 16);
  auto* label21 = new QLabel("= pero", group3);
  Place(label21, 104, 10, 40, 16);
  editPen_ = new QLineEdit("15", group3);
  editPen_->setObjectName("EditPen");
  Place(editPen_, 146, 8, 36, 21);
  editPen_->installEventFilter(this);
  // textEdited is given for the user's typing but not for setText, so writing the field back in
  // Refresh does not return here.
  connect(editPen_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (filling_ || model_ == nullptr) return;
    model_->EditPenChange(text.toStdString());
    Refresh();
  });

  const auto button = [this](const char* text, const char* name, int x, int y, int w) {
    auto* b = new QPushButton(Utf(text), this);
    b->setObjectName(name);
    // In a QDialog an auto-default button would be clicked by Enter pressed in a field; here Enter
    // belongs to the fields.
    b->setAutoDefault(false);
    Place(b, x, y, w, 25);
    return b;
  };
  QPushButton* reset = button("Původní hodnoty", "BtnReset", 6, 348, 190);
  QPushButton* load = button("Načíst", "BtnLoad", 6, 378, 92);
  QPushButton* save = button("Uložit", "BtnSave", 104, 378, 92);
  ok_ = button("OK", "BtnOk", 206, 378, 90);
  cancel_ = button("Storno", "BtnCancel", 302, 378, 90);
  connect(reset, &QPushButton::clicked, this, [this] {
    model_->Reset();
    Refresh();
  });
  connect(load, &QPushButton::clicked, this, [this] {
    model_->Load(*this);
    Refresh();
  });
  connect(save, &QPushButton::clicked, this, [this] {
    model_->Save(*this);
    Refresh();
  });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });

  auto* group1 = new QGroupBox(Utf("Hodnoty per"), this);
  Place(group1, 202, 4, 190, 340);
  Place(new QLabel(Utf("Pero číslo"), group1), 8, 20, 60, 16);
  Place(new QLabel(Utf("Tl. (mm)"), group1), 70, 20, 60, 16);
  headColour_ = new QLabel(Utf("Barva"), group1);
  Place(headColour_, 132, 20, 40, 16);
  // Rows count from 1 as in the model, so slot 0 of the three widget arrays stays null.
  for (int r = 1; r <= kPenRows; ++r) {
    // Row 1 stands at 40 + 0 * 20 = 40 and row 15 at 40 + 14 * 20 = 320, inside the group's height
    // of 340.
    const int y = kRowTop + (r - 1) * kRowStep;
    labels_[r] = new QLabel(group1);
    labels_[r]->setObjectName(QString("Label%1").arg(r));
    labels_[r]->setFont(QFont("Monospace", 9));
    Place(labels_[r], 12, y + 2, 50, 16);
    widths_[r] = new QLineEdit(group1);
    widths_[r]->setObjectName(QString("Edit%1").arg(r));
    Place(widths_[r], 70, y, 56, 19);
    widths_[r]->installEventFilter(this);
    // Unlike textEdited, textChanged is also given for setText, so the filling_ test is what
    // separates typing from a refresh.
    connect(widths_[r], &QLineEdit::textChanged, this, [this, r](const QString& text) {
      if (filling_ || model_ == nullptr) return;
      // The model gets the text at each change but the form is not refreshed, so the field is left
      // alone under the user's cursor.
      model_->PenWidthOnChange(r, text.toStdString());
    });
    // Leaving the field checks it (Enter is checked by the key filter).
    connect(widths_[r], &QLineEdit::editingFinished, this, [this, r] { CheckWidth(r); });
    boxes_[r] = new QCheckBox(group1);
    boxes_[r]->setObjectName(QString("CheckBox%1").arg(r));
    Place(boxes_[r], 134, y, 19, 19);
    connect(boxes_[r], &QCheckBox::clicked, this, [this, r](bool checked) {
      if (filling_ || model_ == nullptr) return;
      model_->CheckBoxClick(*this, r, checked);
      // Qt has already turned the box when clicked arrives; this puts it back to the state the
      // model holds after the call and colours it.
      RefreshRow(r);
    });
  }
  scroll_ = new QScrollBar(Qt::Vertical, group1);
  scroll_->setObjectName("ScrollBar1");
  scroll_->setRange(1, kPenCount);
  // A page is one step, as the form's scroll bar had it: each event moves the cursor one row.
  scroll_->setPageStep(1);
  scroll_->setValue(1);
  // 15 * 20 - 2 = 298 pixels, so the bar runs beside the fifteen rows.
  Place(scroll_, 166, kRowTop, 16, kPenRows * kRowStep - 2);
  connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { OnScrollAction(action); });
  // A drag reaches the model here, once, at the release: the position first, then the end of the
  // scroll, with the form refreshed between them.
  connect(scroll_, &QScrollBar::sliderReleased, this, [this] {
    if (model_ == nullptr) return;
    model_->UserOnScroll(TPenScroll::kPosition, scroll_->sliderPosition());
    Refresh();
    model_->UserOnScroll(TPenScroll::kEndScroll, scroll_->value());
  });

  auto* panel = new QFrame(this);
  panel->setObjectName("PanelAllBlack");
  panel->setFrameShape(QFrame::Panel);
  Place(panel, 206, 348, 186, 26);
  checkAllBlack_ = new QCheckBox(panel);
  checkAllBlack_->setObjectName("CheckAllBlack");
  Place(checkAllBlack_, 8, 4, 20, 18);
  labelAllBlack_ = new QLabel(Utf("Vše černě"), panel);
  Place(labelAllBlack_, 30, 5, 120, 16);
  connect(checkAllBlack_, &QCheckBox::clicked, this, [this](bool checked) {
    if (filling_ || model_ == nullptr) return;
    model_->AllBlackClick(checked);
    Refresh();
  });
}

// Translates Qt's step and page actions into the model's scroll codes. Other actions return early,
// among them the slider moves of a drag, which sliderReleased handles.
void TFPenTable::OnScrollAction(int action) {
  if (model_ == nullptr) return;
  TPenScroll code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = TPenScroll::kLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = TPenScroll::kLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = TPenScroll::kPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = TPenScroll::kPageUp; break;
    default: return;
  }
  // Qt gives actionTriggered after moving sliderPosition but before changing value, so
  // sliderPosition is already the stepped one. Refresh then sets the bar to the model's position;
  // setValue moves sliderPosition too, so that position stands when Qt finishes the action.
  model_->UserOnScroll(code, scroll_->sliderPosition());
  Refresh();
  // Qt's action ends here: what the end-of-scroll event did, clear the guard of the reload.
  model_->UserOnScroll(TPenScroll::kEndScroll, model_->scrollPosition);
}

void TFPenTable::RefreshRow(int r) {
  using namespace pen_table_qt;
  const TPenRow& row = model_->rows[r];
  labels_[r]->setText(Oem(model_->labels[r]));
  // setText would move the cursor to the end and drop the selection, so an equal text is not
  // written again.
  if (widths_[r]->text().toStdString() != row.width) widths_[r]->setText(Utf(row.width));
  boxes_[r]->setChecked(row.checked);
  boxes_[r]->setEnabled(model_->coloursEnabled);
  // A checked box shows its pen's colour around the mark, an unchecked one the face colour.
  TRgb rgb;
  // rgb is used only after TextToColour succeeds; a checked row whose colour text cannot be read
  // gets the plain style.
  if (row.checked && TextToColour(row.colour, rgb)) {
    boxes_[r]->setStyleSheet(QString("QCheckBox { background-color: rgb(%1, %2, %3); padding-left: 2px; }")
                                 .arg(rgb.red)
                                 .arg(rgb.green)
                                 .arg(rgb.blue));
  } else {
    boxes_[r]->setStyleSheet("QCheckBox { padding-left: 2px; }");
  }
}

// Rebuilds the items only when their number differs, as at the first filling; otherwise it
// rewrites just the lines whose text changed. Both clear and setCurrentRow give currentRowChanged,
// so the caller must have filling_ set.
void TFPenTable::RefreshList() {
  using namespace pen_table_qt;
  if (list_->count() != static_cast<int>(model_->list.size())) {
    list_->clear();
    for (const std::string& line : model_->list) list_->addItem(Oem(line));
  } else {
    for (int i = 0; i < list_->count(); ++i) {
      const QString text = Oem(model_->list[static_cast<std::size_t>(i)]);
      if (list_->item(i)->text() != text) list_->item(i)->setText(text);
    }
  }
  list_->setCurrentRow(model_->selectedLine);
}

void TFPenTable::Refresh() {
  using namespace pen_table_qt;
  if (model_ == nullptr) return;
  // Must be set before the first widget is written and cleared after the last, the focus change
  // included.
  filling_ = true;
  setWindowTitle(Oem(model_->caption));
  for (int r = 1; r <= kPenRows; ++r) RefreshRow(r);
  RefreshList();
  if (editPen_->text().toStdString() != model_->editPen) editPen_->setText(Utf(model_->editPen));
  labelColour_->setText(Oem(model_->labelColour));
  QPalette palette = panelColour_->palette();
  palette.setColor(QPalette::Window, QColor(model_->panelColour.red, model_->panelColour.green, model_->panelColour.blue));
  panelColour_->setPalette(palette);
  scroll_->setValue(model_->scrollPosition);
  checkAllBlack_->setChecked(model_->allBlack);
  headColour_->setEnabled(model_->coloursEnabled);
  // Moving the focus can make the width field that loses it give editingFinished; CheckWidth
  // ignores that while filling_ is set. A focusRow of 0 leaves the focus where it is.
  if (model_->focusRow >= 1 && model_->focusRow <= kPenRows) widths_[model_->focusRow]->setFocus();
  filling_ = false;
}

// Reached by leaving a width field and by Enter through eventFilter.
void TFPenTable::CheckWidth(int r) {
  // The box of a failed check takes the focus from the field, which would check it again.
  if (filling_ || checking_ || model_ == nullptr) return;
  checking_ = true;
  // The focus goes back while checking_ is still set, so a field that loses it through this call
  // is not checked in turn.
  if (!model_->WidthCheck(*this, r)) widths_[r]->setFocus();
  checking_ = false;
}

void TFPenTable::Run(TPenTableDialog& model) {
  model_ = &model;
  // model_ is set before this call because Show gets this window as its view, and Refresh does
  // nothing while model_ is null.
  model.Show(*this);
  if (QWidget* owner = parentWidget()) {
    // Centres over the owner: for one 1000 wide, (1000 - 399) / 2 gives x = 300 in its
    // coordinates, which mapToGlobal turns into screen coordinates.
    move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
  }
  editPen_->setFocus();
  exec();
  // exec returns only after the dialog has closed; dropping the pointer keeps later signals from
  // reaching a model that may be gone.
  model_ = nullptr;
}

void TFPenTable::OnOk() {
  // A false answer leaves the dialog open with its contents.
  if (model_->Ok(*this)) accept();
}

void TFPenTable::OnCancel() {
  model_->Cancel();
  reject();
}

// Sees key presses of the pen field and the width fields before they do. Returning true swallows
// the key; the base class call lets it go on to the field.
bool TFPenTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || model_ == nullptr) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == editPen_) {
    using K = TPenTableDialog::TListKey;
    // Stays unset only on the default path, which returns before it is used.
    K move;
    switch (key->key()) {
      case Qt::Key_PageUp: move = K::kPageUp; break;
      case Qt::Key_PageDown: move = K::kPageDown; break;
      case Qt::Key_End: move = K::kEnd; break;
      case Qt::Key_Home: move = K::kHome; break;
      case Qt::Key_Up: move = K::kUp; break;
      case Qt::Key_Down: move = K::kDown; break;
      default: return QDialog::eventFilter(watched, event);
    }
    model_->EditPenKeyDown(move);
    Refresh();
    editPen_->setFocus();
    editPen_->selectAll();
    // Swallowed, or the field would also act on the key itself, as Home and End move its cursor.
    return true;
  }
  for (int r = 1; r <= kPenRows; ++r) {
    if (watched != widths_[r]) continue;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      CheckWidth(r);
      // Enter must not go on to the field, which would give editingFinished and have the width
      // checked a second time.
      return true;
    }
    const QString text = key->text();
    // Arrows and function keys have an empty text and go straight to the field. Backspace carries
    // one control character, so it does pass through the filter.
    if (text.size() != 1 || text[0].unicode() > 0x7F) return QDialog::eventFilter(watched, event);
    char out = 0;
    // Returning true without inserting anything is what drops a refused key.
    if (!FilterPenFieldKey(widths_[r]->text().toStdString(), static_cast<char>(text[0].unicode()), out)) return true;
    if (out != text[0].unicode()) {
      // The changed character goes in at the cursor and the original key is swallowed. Typing
      // "0,35x" thus gives "0.35": the comma is replaced and the x dropped.
      widths_[r]->insert(QString(QChar(out)));
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  return QDialog::eventFilter(watched, event);
}

// The middle button acts as OK and the right one as Storno, for releases that no child widget
// keeps for itself.
void TFPenTable::mouseReleaseEvent(QMouseEvent* event) {
  if (model_ != nullptr && event->button() == Qt::MiddleButton) return OnOk();
  if (model_ != nullptr && event->button() == Qt::RightButton) return OnCancel();
  QDialog::mouseReleaseEvent(event);
}

bool TFPenTable::ChooseColour(TRgb& colour) {
  // ActColor carries the colour both ways: the starting colour in, the chosen one out. On a cancel
  // the caller's colour is left as it was.
  colourDialog_->ActColor = QColor(colour.red, colour.green, colour.blue);
  if (!colourDialog_->Execute()) return false;
  const QColor c = colourDialog_->ActColor;
  colour = {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
  return true;
}

void TFPenTable::ShowMessage(std::string_view title, std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, pen_table_qt::Utf(title), pen_table_qt::Utf(text), QMessageBox::Ok, this);
  box.setObjectName("PenTableMessage");
  box.exec();
}

// title is a message number whose text is in the OEM code page. name and rgb are written only when
// a file was chosen.
bool TFPenTable::AskLoadFile(std::string_view folder, std::int16_t title, std::string& name, bool& rgb) {
  QFileDialog dialog(this, pen_table_qt::Oem(MessageText(title)), pen_table_qt::Utf(folder));
  dialog.setObjectName("PenTableOpen");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("PEN");
  const QStringList filters = {QString::fromUtf8("Soubory per (*.pen)"), QString::fromUtf8("RGB soubory (*.rgb)")};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[0]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  name = pen_table_qt::Path(dialog.selectedFiles().front());
  // Goes by the filter selected, not by the file's extension: a name ending in .rgb picked under
  // the first filter still gives false.
  rgb = dialog.selectedNameFilter() == filters[1];
  return true;
}

bool TFPenTable::AskSaveFile(std::string_view folder, std::int16_t title, std::string& name) {
  QFileDialog dialog(this, pen_table_qt::Oem(MessageText(title)), pen_table_qt::Utf(folder));
  dialog.setObjectName("PenTableSave");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added to a name typed without an extension, so "MINE" comes back as "MINE.pen".
  dialog.setDefaultSuffix("pen");
  dialog.setNameFilter("*.pen");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  name = pen_table_qt::Path(dialog.selectedFiles().front());
  return true;
}

// exec gives 0 for Storno or Esc, 1 for OK and 2 for Přepsat. name changes only with kNewName.
TPenTableView::TFileExistsAnswer TFPenTable::AskFileExists(std::string& name) {
  TFrmFileEx question(parentWidget() != nullptr ? parentWidget() : this, name);
  const int result = question.exec();
  if (result == TFrmFileEx::kOverwritten) return kOverwrite;
  // The name can be empty even after OK, since a cancelled Search clears it; that counts as
  // abandoning.
  if (result == QDialog::Accepted && !question.Name().empty()) {
    name = question.Name();
    return kNewName;
  }
  return kAbandon;
}

// ---- TFrmFileEx ----

TFrmFileEx::TFrmFileEx(QWidget* owner, std::string name) : QDialog(owner), name_(std::move(name)) {
  using namespace pen_table_qt;
  setObjectName("FrmFileEx");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(Utf("Přepsání souboru potvrzeno. "));
  setFixedSize(500, 274);
  label1_ = new QLabel(Utf("Soubor ") + Utf(name_), this);
  Place(label1_, 16, 16, 468, 20);
  label2_ = new QLabel(Utf("již existuje!"), this);
  Place(label2_, 16, 44, 468, 20);
  Place(new QLabel(Utf("Nové jméno souboru"), this), 16, 92, 468, 20);
  edit_ = new QLineEdit(Utf(name_), this);
  edit_->setObjectName("Edit1");
  Place(edit_, 16, 116, 468, 24);
  // Given on Enter and when the field loses the focus, so a typed name is tried before a click on
  // a button takes effect. A refused name changes nothing.
  connect(edit_, &QLineEdit::editingFinished, this, [this] { TakeNewName(edit_->text().toStdString()); });
  const auto button = [this](const char* text, const char* objectName, int x) {
    auto* b = new QPushButton(Utf(text), this);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    Place(b, x, 224, 110, 28);
    return b;
  };
  QPushButton* search = button("Hledat", "BtnNewName", 16);
  QPushButton* overwrite = button("Přepsat", "BtnOvrwrite", 134);
  accept_ = button("OK", "BtnAccept", 252);
  QPushButton* cancel = button("Storno", "BtnCancel", 370);
  // Stays off until TakeNewName has accepted a name.
  accept_->setEnabled(false);
  connect(search, &QPushButton::clicked, this, [this] { Search(); });
  connect(overwrite, &QPushButton::clicked, this, [this] { done(kOverwritten); });
  connect(accept_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

bool TFrmFileEx::TakeNewName(const std::string& chosen) {
  using namespace pen_table_qt;
  std::error_code error;
  // The error_code form of exists reports trouble with the path by returning false instead of
  // throwing. name_ is the last name accepted, so offering the same one again returns false but
  // leaves OK enabled.
  if (chosen.empty() || chosen == name_ || std::filesystem::exists(chosen, error)) return false;
  name_ = chosen;
  accept_->setEnabled(true);
  label1_->setText(Utf("Jméno souboru ") + Utf(name_) + Utf(" převzít?"));
  label2_->clear();
  return true;
}

// Asks again until a free name is chosen or the file dialog is cancelled. A refused choice leaves
// name_ alone, so the next round starts from the same folder and file.
void TFrmFileEx::Search() {
  using namespace pen_table_qt;
  for (;;) {
    edit_->clear();
    const QString folder = Utf(std::filesystem::path(name_).parent_path().string());
    QFileDialog dialog(this, Utf("Zadejte nový název pro PEN soubor"), folder, "*.pen");
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix("PEN");
    dialog.selectFile(Utf(name_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      // An empty name makes a following OK count as abandoning; Přepsat still works, as
      // AskFileExists then leaves the caller's name untouched.
      name_.clear();
      return;
    }
    const std::string chosen = Path(dialog.selectedFiles().front());
    // setText does not give editingFinished, so the name is tried once, by the call below.
    edit_->setText(Utf(chosen));
    if (TakeNewName(chosen)) return;
    label1_->setText(Utf("Soubor ") + Utf(chosen));
    QMessageBox::warning(this, QString(), Utf("Soubor již existuje!"));
  }
}

// The runner is a copyable std::function, so the form pointer sits in a shared_ptr and its copies
// use one dialog. owner is kept as a bare pointer and must still exist when the form is first
// made.
TPenTableFormRunner PenTableFormRunner(QWidget* owner) {
  // Made at its first use, owned by the window it is shown over, and kept for the later uses.
  auto form = std::make_shared<QPointer<TFPenTable>>();
  return [owner, form](TPenTableDialog& model) {
    // QPointer turns null when the owner deletes the form, so a later call makes a new one instead
    // of using a dead pointer.
    if (form->isNull()) *form = new TFPenTable(owner != nullptr ? owner : QApplication::activeWindow());
    (*form)->Run(model);
  };
}

}  // namespace kv
