/*
 * Builds the text style form from fixed coordinates and keeps it in step with a dialog model that
 * owns the state. Controls are registered in maps under the model's bit numbers, which is how its
 * enabled and visible masks reach the widgets. Clicks and choices go through Act to the model, and
 * ShowModel then writes the whole state back. Typing takes a separate path: the model filters the
 * text in place, and an event filter reports focus changes and Esc. In the other direction the
 * model calls the form as its view for boxes, focus and repainting. The model must therefore be
 * opened before the form is built, and released from it before the form ends.
 */
#include "annotation/styles/text_style_dialog_qt.h"

#include <QtCore/QEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <memory>
#include <tuple>

#include "annotation/styles/text_style_preview_qt.h"
#include "engine/font_choice/font_choice_qt.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace text_style_dialog_qt {

// The children are placed by absolute coordinates for this size. The right-hand groups end at 256
// + 421 = 677 and 408 + 269 = 677, which leaves the 8 pixel margin used on the left, so a new
// width means moving them too.
constexpr int kFormWidth = 685;
constexpr int kFormHeight = 467;

// Resource strings are ANSI, whereas style names and field values are OEM and the style file path
// is UTF-8. Each kind needs its own conversion, or accented letters come out wrong.
QString Text(int id) { return platform::AnsiToQString(platform::ResourceString(id)); }

// The paint box of the preview: the model's edited style, read from the controls at each paint.
class TPreviewBox final : public QWidget {
 public:
  // Keeps only a reference to the model, so the model has to outlive the widget.
  TPreviewBox(TTextStyleDialog& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    setObjectName("PreviewBox");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintStylePreview(painter, width(), height(), dialog_.StyleForPreview());
  }

 private:
  TTextStyleDialog& dialog_;
};

// Finds the window to centre on: the owner's top-level window, otherwise the first visible
// QMainWindow. The result is null when neither exists, and the constructor then centres on the
// primary screen.
QWidget* MainWindowOf(QWidget* owner) {
  if (owner) return owner->window();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
  return nullptr;
}

}  // namespace text_style_dialog_qt
}  // namespace

using namespace text_style_dialog_qt;

// All widgets get a parent inside this form, so Qt deletes them with it and the raw pointers in
// the members and maps own nothing. The model is held by reference and must already be open,
// because its face list and state are read here.
TFrmTextStyle::TFrmTextStyle(TTextStyleDialog& dialog, QWidget* owner) : TKvForm(owner), dialog_(dialog) {
  setObjectName("FrmTextStyle");
  setWindowTitle(Text(kStyleFormCaptionText));
  setFixedSize(kFormWidth, kFormHeight);

  // Does not enter the label in controls_, so a label follows the model's masks only where the
  // caller stores the returned pointer itself.
  auto label = [](QWidget* parent, const char* name, int text, int x, int y, int w) {
    auto* l = new QLabel(Text(text), parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 21);
    return l;
  };
  auto edit = [this](QWidget* parent, int bit, const char* name, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 23);
    e->installEventFilter(this);
    fields_[bit] = e;
    controls_[bit] = e;
    // textEdited fires for the user's typing but not for setText, so writing a field from
    // ShowModel or FieldEdited does not come back here.
    connect(e, &QLineEdit::textEdited, this, [this, bit] { FieldEdited(bit); });
    return e;
  };
  // A text id of 0 gives a box without a caption, as the change boxes need: the label beside them
  // names the parameter.
  auto check = [this](QWidget* parent, int bit, const char* name, int text, int x, int y, int w) {
    auto* c = new QCheckBox(text ? Text(text) : QString(), parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, 21);
    controls_[bit] = c;
    return c;
  };

  auto* styleGroup = new QGroupBox(Text(kStyleGroupStyleText), this);
  styleGroup->setObjectName("GroupBoxTextStyle");
  styleGroup->setGeometry(8, 6, 240, 56);
  styleBox_ = new QComboBox(styleGroup);
  styleBox_->setObjectName("CBTextStyle");
  styleBox_->setGeometry(10, 22, 220, 24);
  controls_[kStyleBitStyleName] = styleBox_;

  auto* fileGroup = new QGroupBox(Text(kStyleGroupFileText), this);
  fileGroup->setObjectName("GroupBoxStyleFile");
  fileGroup->setGeometry(256, 6, 421, 56);
  styleFile_ = new QLineEdit(fileGroup);
  styleFile_->setObjectName("StyleFile");
  styleFile_->setReadOnly(true);
  styleFile_->setGeometry(10, 22, 365, 24);
  openFile_ = new QPushButton("...", fileGroup);
  openFile_->setObjectName("OpenStyleFile");
  openFile_->setGeometry(381, 22, 30, 24);

  auto* para = new QGroupBox(Text(kStyleGroupParametersText), this);
  para->setObjectName("GroupBoxTextPara");
  para->setGeometry(8, 68, 392, 350);
  const int cx = 8, lx = 30, vx = 150;
  for (auto [bit, name, y] : {std::tuple{kStyleBitChangeFontname, "ChBxChangeFontname", 24},
                              std::tuple{kStyleBitChangeHeight, "ChBxChangeHeight", 56},
                              std::tuple{kStyleBitChangeWeight, "ChBxChangeWeight", 114},
                              std::tuple{kStyleBitChangeSlant, "ChBxChangeSlant", 144},
                              std::tuple{kStyleBitChangeAspect, "ChBxChangeAspect", 174}}) {
    // The box starts at 8 and is 18 wide, so it ends at 26, exactly where the vertical line
    // begins.
    QCheckBox* box = check(para, bit, name, 0, cx, y, 18);
    changes_[bit] = box;
    // Unlike clicked, toggled also fires when ShowModel calls setChecked. The updating_ test in
    // Act is what keeps that from being reported to the model as a click.
    connect(box, &QCheckBox::toggled, this, [this, bit](bool on) { Act([&] { dialog_.ClickChange(bit, on); }); });
  }
  auto* bevel1 = new QFrame(para);
  bevel1->setObjectName("Bevel1");
  bevel1->setFrameShape(QFrame::VLine);
  bevel1->setGeometry(26, 20, 2, 180);
  controls_[kStyleBitBevel1] = bevel1;
  label(para, "Label1", kStyleFaceLabelText, lx, 24, 110);
  faceFrame_ = new TFontCombo(para);
  faceFrame_->setObjectName("FaceName");
  faceFrame_->setGeometry(vx, 22, 230, 26);
  // The inner combo box carries the index and the signals, while the surrounding chooser is what
  // gets registered, so enabling or hiding it covers the combo box as well.
  face_ = static_cast<TFontCombo*>(faceFrame_)->Combo();
  controls_[kStyleBitFaceName] = faceFrame_;
  label(para, "Label2", kStyleHeightLabelText, lx, 56, 110);
  edit(para, kStyleBitHeight, "Height", vx, 55, 100);
  byPlotScale_ = check(para, kStyleBitByPlotScale, "ByPlotScale", kStyleByPlotScaleText, lx, 84, 350);
  label(para, "Label3", kStyleCutLabelText, lx, 114, 70);
  bold_ = check(para, kStyleBitBold, "bold", kStyleBoldText, lx + 72, 114, 80);
  label(para, "Label4", kStyleWidthLabelText, vx + 10, 114, 170);
  edit(para, kStyleBitWidth, "Width", 332, 113, 50);
  italic_ = check(para, kStyleBitItalic, "italic", kStyleItalicText, lx + 72, 144, 80);
  label(para, "Label5", kStyleSlantLabelText, vx + 10, 144, 170);
  edit(para, kStyleBitItalicAngle, "ItalicAngle", 332, 143, 50);
  label(para, "Label6", kStyleAspectLabelText, lx, 174, 110);
  edit(para, kStyleBitAspect, "Aspect", vx, 173, 100);
  auto* bevel2 = new QFrame(para);
  bevel2->setObjectName("Bevel2");
  bevel2->setFrameShape(QFrame::HLine);
  bevel2->setGeometry(8, 204, 376, 2);
  controls_[kStyleBitBevel2] = bevel2;
  controls_[kStyleBitLineDistLabel] = label(para, "LblLineDist", kStyleLineDistLabelText, lx, 214, 110);
  fixed_ = new QRadioButton(Text(kStyleLineDistFixedText), para);
  fixed_->setObjectName("RBLineDistFixed");
  fixed_->setGeometry(lx, 242, 100, 21);
  controls_[kStyleBitLineDistFixed] = fixed_;
  lineDist_ = new QComboBox(para);
  lineDist_->setObjectName("LineDistCombo");
  lineDist_->setGeometry(vx, 240, 140, 24);
  // One resource string holds all the entries, separated by bars. Their order matters, since the
  // position is the index passed to ChooseLineDist and selected from lineDistIndex.
  lineDist_->addItems(Text(kStyleLineDistItemsText).split('|'));
  controls_[kStyleBitLineDistCombo] = lineDist_;
  free_ = new QRadioButton(Text(kStyleLineDistFreeText), para);
  free_->setObjectName("RBLineDistFree");
  free_->setGeometry(lx, 274, 100, 21);
  controls_[kStyleBitLineDistFree] = free_;
  edit(para, kStyleBitLineDistance, "LineDistance", vx, 272, 100);
  auto* hint = label(para, "LblChangeTextHint", kStyleChangeHintText, lx, 310, 350);
  hint->setStyleSheet("color: red");
  controls_[kStyleBitChangeHint] = hint;

  auto* previewGroup = new QGroupBox(Text(kStyleGroupPreviewText), this);
  previewGroup->setObjectName("GroupBoxPreview");
  previewGroup->setGeometry(408, 68, 269, 350);
  auto* panel = new QFrame(previewGroup);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setGeometry(10, 22, 249, 318);
  preview_ = new TPreviewBox(dialog_, panel);
  // Leaves 2 pixels on each side for the panel's sunken frame: 249 - 4 = 245 and 318 - 4 = 314.
  preview_->setGeometry(2, 2, 245, 314);
  controls_[kStyleBitPreview] = preview_;

  // The button helper advances x by reference, so the order of the calls sets the positions: 8,
  // 104, 200 and 296, then after the extra gap of 4 come 396, 492 and 588. The last button ends at
  // 678, inside the width of 685.
  int x = 8;
  auto button = [&](int bit, const char* name, int text) {
    auto* b = new QPushButton(Text(text), this);
    b->setObjectName(name);
    b->setGeometry(x, 430, 90, 27);
    x += 96;
    controls_[bit] = b;
    return b;
  };
  QPushButton* save = button(kStyleBitSave, "Save", kStyleSaveText);
  QPushButton* saveAs = button(kStyleBitSaveAs, "SaveAs", kStyleSaveAsText);
  QPushButton* rename = button(kStyleBitRename, "Rename", kStyleRenameText);
  QPushButton* erase = button(kStyleBitDelete, "Delete", kStyleDeleteText);
  x += 4;
  QPushButton* ok = button(kStyleBitOk, "Ok", kStyleOkText);
  cancel_ = button(kStyleBitCancel, "Cancel", kStyleCancelText);
  QPushButton* help = button(kStyleBitHelp, "Help", kStyleHelpText);
  ok->setDefault(true);

  connect(save, &QPushButton::clicked, this, [this] { Act([&] { dialog_.Save(); }); });
  connect(saveAs, &QPushButton::clicked, this, [this] { Act([&] { dialog_.SaveAs(); }); });
  connect(rename, &QPushButton::clicked, this, [this] { Act([&] { dialog_.Rename(); }); });
  connect(erase, &QPushButton::clicked, this, [this] { Act([&] { dialog_.Delete(); }); });
  // Help bypasses Act, so the controls are not rewritten afterwards.
  connect(help, &QPushButton::clicked, this, [this] { dialog_.Help(); });
  // Accepting only ends exec with a result. The edited style is collected from the model later, in
  // RunTextStyleDialog.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(openFile_, &QPushButton::clicked, this, [this] { ChooseStyleFile(); });
  // activated and clicked report the user's actions only, so setting an index or a check mark from
  // ShowModel does not raise them.
  connect(styleBox_, &QComboBox::activated, this, [this](int index) { Act([&] { dialog_.ChooseStyle(index); }); });
  connect(face_, &QComboBox::activated, this, [this](int index) { Act([&] { dialog_.ChooseFace(index); }); });
  connect(bold_, &QCheckBox::clicked, this, [this](bool on) { Act([&] { dialog_.ClickBold(on); }); });
  connect(italic_, &QCheckBox::clicked, this, [this](bool on) { Act([&] { dialog_.ClickItalic(on); }); });
  connect(byPlotScale_, &QCheckBox::clicked, this, [this](bool on) { Act([&] { dialog_.ClickByPlotScale(on); }); });
  connect(fixed_, &QRadioButton::clicked, this, [this] { Act([&] { dialog_.ClickLineDistFixed(true); }); });
  connect(free_, &QRadioButton::clicked, this, [this] { Act([&] { dialog_.ClickLineDistFixed(false); }); });
  connect(lineDist_, &QComboBox::activated, this, [this](int index) { Act([&] { dialog_.ChooseLineDist(index); }); });

  // The faces are filled in once, and before ShowModel, which merely selects an index in the list.
  static_cast<TFontCombo*>(faceFrame_)->SetItems(dialog_.Controls().faces);
  // From here on the model can call back into the form, so this waits until the widgets those
  // calls use exist.
  dialog_.SetView(this);
  ShowModel();
  if (QWidget* main = MainWindowOf(owner)) {
    // The centre of a 685 x 467 form is (342, 233), so a main window centred at (960, 540) puts
    // the form's corner at (618, 307).
    move(main->geometry().center() - rect().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// Gives null for an unregistered bit, whereas the at() lookups in ShowModel and FieldEdited throw
// for one.
QWidget* TFrmTextStyle::Control(int bit) const {
  const auto found = controls_.find(bit);
  return found == controls_.end() ? nullptr : found->second;
}

QLineEdit* TFrmTextStyle::Field(int bit) const {
  const auto found = fields_.find(bit);
  return found == fields_.end() ? nullptr : found->second;
}

// Copies the model's whole state into the controls. It can be called repeatedly, and updating_
// makes Act and FieldEdited ignore signals raised by the copying.
void TFrmTextStyle::ShowModel() {
  const TStyleDialogControls& c = dialog_.Controls();
  updating_ = true;
  // The list is rebuilt each time because an action may have changed the names. clear() drops the
  // selection, so the index has to be set after the items are added.
  styleBox_->clear();
  for (const std::string& name : c.styleItems) styleBox_->addItem(platform::OemToQString(name));
  styleBox_->setCurrentIndex(c.styleIndex);
  // A grey style box: the shown parameters are not those of the saved style.
  styleBox_->setStyleSheet(c.styleBoxGrey ? "QComboBox { background: palette(button); }" : QString());
  styleFile_->setText(QString::fromUtf8(c.styleFile));
  face_->setCurrentIndex(c.faceIndex);
  const std::pair<int, const std::string*> texts[] = {{kStyleBitHeight, &c.height},
                                                      {kStyleBitWidth, &c.width},
                                                      {kStyleBitItalicAngle, &c.italicAngle},
                                                      {kStyleBitAspect, &c.aspect},
                                                      {kStyleBitLineDistance, &c.lineDistance}};
  for (const auto& [bit, text] : texts) {
    QLineEdit* field = fields_.at(bit);
    const QString shown = platform::OemToQString(*text);
    // setText moves the cursor to the end and drops the selection and undo history, so a field
    // that already shows the right text is left alone.
    if (field->text() != shown) field->setText(shown);
  }
  byPlotScale_->setChecked(c.byPlotScale);
  bold_->setChecked(c.bold);
  italic_->setChecked(c.italic);
  // Both buttons share a parent and so exclude each other, and Qt ignores unchecking the one that
  // is checked. When switching to free, the first call has no effect and the second one, checking
  // free_, clears fixed_.
  fixed_->setChecked(c.lineDistFixed);
  free_->setChecked(!c.lineDistFixed);
  lineDist_->setCurrentIndex(c.lineDistIndex);
  changes_.at(kStyleBitChangeFontname)->setChecked(c.changes.fontName);
  changes_.at(kStyleBitChangeHeight)->setChecked(c.changes.height);
  changes_.at(kStyleBitChangeWeight)->setChecked(c.changes.weight);
  changes_.at(kStyleBitChangeSlant)->setChecked(c.changes.slant);
  changes_.at(kStyleBitChangeAspect)->setChecked(c.changes.aspect);
  for (const auto& [bit, control] : controls_) {
    control->setEnabled(c.Enabled(bit));
    control->setVisible(c.Visible(bit));
  }
  updating_ = false;
}

// Lets the model correct the text and caret after each edit. With "2x" typed into the height the
// model keeps "2", which differs from the typed text, so the field is rewritten. A comma in the
// aspect likewise turns into a point.
void TFrmTextStyle::FieldEdited(int bit) {
  if (updating_) return;
  QLineEdit* field = fields_.at(bit);
  const QString typed = field->text();
  TEditField edit{platform::QStringToOem(typed), field->cursorPosition()};
  const bool refused = dialog_.EditField(bit, edit);
  const QString kept = platform::OemToQString(edit.text);
  if (kept != typed) {
    field->setText(kept);
    // setText has put the cursor at the end, so the model's caret is restored to let typing in the
    // middle of a value continue there.
    field->setCursorPosition(edit.caret);
  }
  if (refused) QApplication::beep();
}

// Watches the value fields only. Apart from Esc, events are observed and then passed on, so the
// fields still handle them normally.
bool TFrmTextStyle::eventFilter(QObject* watched, QEvent* event) {
  for (const auto& [bit, field] : fields_) {
    if (watched != field) continue;
    if (event->type() == QEvent::FocusIn) {
      dialog_.EnterField(bit);
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Esc takes back the typing, not the dialog.
      dialog_.EscapeField(bit);
      ShowModel();
      // Swallows the key. Passed on, Esc would reach QDialog and reject the whole form.
      return true;
    } else if (event->type() == QEvent::FocusOut && !checking_ && isVisible()) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Another window taking the focus (a box, the desktop) is no leaving of the field.
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      // Qt has already switched focusWidget to the new widget when FocusOut arrives, so this sees
      // where the focus is going. The pointer resting over Cancel counts as well.
      const bool toCancel = QApplication::focusWidget() == cancel_ || cancel_->underMouse();
      // LeaveField may open a box or move the focus before it returns, which sends further
      // FocusOut events through this filter. The flag must span the whole call, or the check would
      // start again inside itself.
      checking_ = true;
      dialog_.LeaveField(bit, toCancel);
      checking_ = false;
      ShowModel();
    }
    break;
  }
  return TKvForm::eventFilter(watched, event);
}

int TFrmTextStyle::ShowStyleBox(std::string_view text, std::string_view caption, unsigned style) {
  if (boxHook) return boxHook(text, caption, style);
  return platform::MakeQtMessageBox()->ShowMessageBox(text, caption, style);
}

// On entry name is the suggestion, on success the answer in ANSI. Cancel leaves it untouched,
// while an empty answer confirmed with OK is returned as an empty name with true.
bool TFrmTextStyle::AskStyleName(std::string_view caption, std::string_view prompt, std::string& name) {
  if (nameHook) return nameHook(caption, prompt, name);
  bool ok = false;
  const QString answer = QInputDialog::getText(this, platform::AnsiToQString(caption), platform::AnsiToQString(prompt),
                                               QLineEdit::Normal, platform::AnsiToQString(name), &ok);
  if (!ok) return false;
  name = platform::Utf8ToAnsi(answer.toStdString());
  return true;
}

// A bit without a value field is ignored. Selecting the text lets the next keystroke replace the
// value.
void TFrmTextStyle::FocusStyleField(int bit) {
  if (QLineEdit* field = Field(bit)) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
  }
}

// update() only schedules a paint, so the preview shows the style as it stands when paintEvent
// runs, and several calls can merge into one paint.
void TFrmTextStyle::RepaintPreview() { preview_->update(); }

void TFrmTextStyle::ChooseStyleFile() {
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::open;
  request.fileName = dialog_.Controls().styleFile;
  request.filter = platform::AnsiToUtf8(platform::ResourceString(kStyleFileFilterText)) + "|*.sty";
  request.defaultExtension = "sty";
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  // A cancelled choice leaves the model and the controls as they were.
  if (!answer.accepted) return;
  // Goes through Act so that the file name and the list of styles are shown anew from the model.
  Act([&] { dialog_.SetStyleFile(answer.fileName); });
}

// The model is declared before the form and so is destroyed after it, which keeps the form's
// reference valid. Returns true only for OK, and output is not passed to the model otherwise.
bool TQtTextStyleDialogView::RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) {
  TTextStyleDialog dialog;
  dialog.Open(input);
  TFrmTextStyle form(dialog);
  form.ShowModel();
  const bool ok = form.exec() == QDialog::Accepted;
  // Detaches the form before Close, so that the model no longer holds a pointer to a view about to
  // be destroyed.
  dialog.SetView(nullptr);
  if (ok) dialog.Close(output);
  return ok;
}

void InstallTextStyleForm() {
  // Static because the installed pointer is used long after this function returns. Repeated calls
  // install the same object.
  static TQtTextStyleDialogView view;
  InstallTextStyleDialogView(&view);
}

}  // namespace kv
