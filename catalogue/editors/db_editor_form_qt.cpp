/*
 * Shows a TFDBEditor as a modal Qt dialog and feeds the user's input back to its frame.
 * ShowEditorModal attaches the form, which builds the controls for the frame's type, and then runs
 * the dialog. Connected controls copy their value into the frame's field first and then call the
 * matching Leave method, which passes it to the item. The buttons end the dialog through Finish,
 * which stores result and place in the form. The form and its frame are borrowed, so they must
 * outlive the running dialog.
 */
#include "catalogue/editors/db_editor_form_qt.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"

namespace kv {
namespace {

// The frame area gets what is left above the panel and the 2 pixel bevel: 453 - 41 - 2 = 410
// pixels.
constexpr int kCommandPanelHeight = 41;
constexpr int kLabelX = 16, kEditX = 150, kRow = 28;

// The frames keep OEM text, so whatever is read from a control passes through here; OemToQString
// is the way back.
std::string ToOem(const QString& text) { return platform::Utf8ToOem(text.toStdString()); }

}  // namespace

TDBEditorForm::TDBEditorForm(QWidget* owner) : TKvForm(owner) {
  // CustomizeWindowHint switches off the default title bar hints, so only the title itself is
  // asked for, without a close button.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(kEditorClientWidth, kEditorClientHeight);
  frame_ = new QWidget(this);
  frame_->setGeometry(0, 0, kEditorClientWidth, kEditorClientHeight - kCommandPanelHeight - 2);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("BCmd");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(0, kEditorClientHeight - kCommandPanelHeight - 2, kEditorClientWidth, 2);
  auto* panel = new QWidget(this);
  panel->setObjectName("PCmd");
  panel->setGeometry(0, kEditorClientHeight - kCommandPanelHeight, kEditorClientWidth, kCommandPanelHeight);
  back_ = new QPushButton(QString::fromUtf8("Zpět"), panel);
  back_->setObjectName("BtnBack");
  forward_ = new QPushButton(QString::fromUtf8("Dokončit"), panel);
  forward_->setObjectName("BtnForward");
  forward_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8("Storno"), panel);
  cancel_->setObjectName("BtnCancel");
  // Three buttons of 80 pixels with gaps of 8: x starts at 632 - 264 - 8 = 360, then comes 448 and
  // 536, which leaves 16 pixels free at the right edge.
  int x = kEditorClientWidth - 3 * 88 - 8;
  for (QPushButton* b : {back_, forward_, cancel_}) {
    b->setGeometry(x, 8, 80, 25);
    x += 88;
  }
  connect(back_, &QPushButton::clicked, this, [this] { Finish(kEditorBack); });
  connect(forward_, &QPushButton::clicked, this, [this] { Finish(kEditorFinish); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Finish(kEditorCancel); });
}

void TDBEditorForm::Label(int x, int y, const char* utf8, bool enabled) {
  auto* label = new QLabel(QString::fromUtf8(utf8), frame_);
  label->setGeometry(x, y + 3, kEditX - x - 4, 18);
  label->setEnabled(enabled);
}

// Creates a line edit from OEM text and enters it in controls_ under its name. The widget belongs
// to its parent frame_; the map merely points to it.
QLineEdit* TDBEditorForm::Edit(const std::string& name, int x, int y, int width, const std::string& text,
                               bool enabled) {
  auto* edit = new QLineEdit(platform::OemToQString(text), frame_);
  edit->setObjectName(QString::fromStdString(name));
  edit->setGeometry(x, y, width, 22);
  edit->setEnabled(enabled);
  edit->setReadOnly(!enabled);
  controls_[name] = edit;
  return edit;
}

QWidget* TDBEditorForm::Control(const std::string& name) const {
  const auto found = controls_.find(name);
  return found != controls_.end() ? found->second : nullptr;
}

// Lays the controls out from top to bottom, with y as the running position: the common fields
// first, then those of the frame's own type. Each control gets its value before its signal is
// connected, so filling the page does not write into the item.
void TDBEditorForm::BuildFrame() {
  TCustomDBEditorFrame& f = *form_->Frame;
  int y = 12;
  Label(kLabelX, y, "ELEMENT:", false);
  Edit("EdElement", kEditX, y, 150, f.EdElement, false);
  y += kRow;
  Label(kLabelX, y, "Jméno: ");
  QLineEdit* name = Edit("EdName", kEditX, y, 300, f.EdName, true);
  // Qt sends editingFinished on Enter or when the focus leaves, so the item is updated once per
  // edit and not with every key.
  connect(name, &QLineEdit::editingFinished, this, [this, name] {
    form_->Frame->EdName = ToOem(name->text());
    form_->Frame->LeaveName();
  });
  y += kRow;
  Label(kLabelX, y, "Popis: ");
  auto* memo = new QPlainTextEdit(platform::OemToQString(f.MDescription), frame_);
  memo->setObjectName("MDescription");
  memo->setGeometry(kEditX, y, 460, 60);
  controls_["MDescription"] = memo;
  y += 70;
  auto checkBox = [this](const std::string& objectName, const char* text, int x, int yy, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(text), frame_);
    box->setObjectName(QString::fromStdString(objectName));
    box->setGeometry(x, yy, 200, 22);
    // Set before the caller connects toggled; otherwise a box that starts checked would call its
    // Leave method while the page is being built.
    box->setChecked(checked);
    controls_[objectName] = box;
    return box;
  };
  // Door frames derive from TWinDBEditorFrame and come through here too; the inner cast then adds
  // what only doors have. A plain TCustomDBEditorFrame matches no branch and shows just the common
  // fields.
  if (auto* window = dynamic_cast<TWinDBEditorFrame*>(&f)) {
    if (form_->Kind == kEditorWindow) Label(kLabelX, y - 4, "Definice: ");
    const std::pair<const char*, std::string*> rows[] = {
        {"Šířka : ", &window->EdWidth},      {"Výška : ", &window->EdHeight},
        {"3D symbol :", &window->Ed3DSym},   {"Symbol otvoru:", &window->EdHoleSym},
        {"2D symbol:", &window->Ed2DSym},    {"Symbol řezu: ", &window->EdCutSym}};
    // Runs parallel to rows: the same index gives a field's label and value there and its control
    // name here, so the two must be reordered together.
    const char* names[] = {"EdWidth", "EdHeight", "Ed3DSym", "EdHoleSym", "Ed2DSym", "EdCutSym"};
    y += 20;
    // The six rows stand 28 pixels apart, from y = 158 to 298, and are for display only.
    for (int i = 0; i < 6; ++i) {
      Label(kLabelX, y, rows[i].first, false);
      Edit(names[i], kEditX, y, 200, *rows[i].second, false);
      y += kRow;
    }
    QCheckBox* fix = checkBox("CbFix", "Pevný rozměr", 400, 120, window->CbFix);
    connect(fix, &QCheckBox::toggled, this, [this, window](bool on) {
      window->CbFix = on;
      window->LeaveFix();
    });
    if (auto* door = dynamic_cast<TDoorDBEditorFrame*>(&f)) {
      Label(400, 150, "TYP : ");
      QCheckBox* twin = checkBox("CbDoubleDoor", "Dvojité dveře", 400, 176, door->CbDoubleDoor);
      connect(twin, &QCheckBox::toggled, this, [door](bool on) {
        door->CbDoubleDoor = on;
        door->LeaveDoubleDoor();
      });
    }
  } else if (auto* wall = dynamic_cast<TWallDBEditorFrame*>(&f)) {
    Label(kLabelX, y, "Definice: ");
    y += 24;
    Label(kLabelX, y, "Typ: ");
    auto* typ = new QComboBox(frame_);
    typ->setObjectName("CbTyp");
    // The first item added to an empty combo box becomes the current one. That is why the frame's
    // index is set afterwards and the signal connected last: otherwise LeaveTyp would set the wall
    // to type 0.
    for (const std::string& t : wall->CbTypItems) typ->addItem(platform::OemToQString(t));
    typ->setGeometry(kEditX, y, 220, 22);
    typ->setCurrentIndex(wall->CbTypIndex);
    controls_["CbTyp"] = typ;
    connect(typ, &QComboBox::currentIndexChanged, this, [wall](int index) {
      wall->CbTypIndex = index;
      wall->LeaveTyp();
    });
    y += kRow;
    Label(kLabelX, y, "Tloušťka stěny: ");
    QLineEdit* thickness = Edit("EdWall", kEditX, y, 100, wall->EdWall, true);
    // Sends the field's key presses through eventFilter first. The hatch factor below has no such
    // filter, so its text is checked only by LeaveHatchFactor.
    thickness->installEventFilter(this);
    connect(thickness, &QLineEdit::editingFinished, this, [wall, thickness] {
      wall->EdWall = ToOem(thickness->text());
      // A refusal has already shown its error box; the focus then returns to the field so the
      // value can be corrected.
      if (!wall->LeaveWall()) thickness->setFocus();
    });
    QCheckBox* fix = checkBox("CbFix", "Pevný rozměr", 400, y, wall->CbFix);
    connect(fix, &QCheckBox::toggled, this, [wall](bool on) {
      wall->CbFix = on;
      wall->LeaveFix();
    });
    y += kRow;
    Label(kLabelX, y, "2D symbol:", false);
    Edit("Ed2DSym", kEditX, y, 200, wall->Ed2DSym, false);
    y += kRow;
    Label(kLabelX, y, "Šrafura:");
    auto* hatch = new QComboBox(frame_);
    hatch->setObjectName("CbHatch");
    hatch->setEditable(true);
    hatch->setEditText(platform::OemToQString(wall->CbHatch));
    hatch->setGeometry(kEditX, y, 200, 22);
    controls_["CbHatch"] = hatch;
    // The combo box is editable, so the signal comes from its inner line edit, and currentText
    // gives the typed text even if it is in no list.
    connect(hatch->lineEdit(), &QLineEdit::editingFinished, this, [wall, hatch] {
      wall->CbHatch = ToOem(hatch->currentText());
      wall->LeaveHatch();
    });
    y += kRow;
    Label(kLabelX, y, "Faktor šrafury: ");
    auto* factor = new QComboBox(frame_);
    factor->setObjectName("CbHatchF");
    factor->setEditable(true);
    for (const std::string& v : TWallDBEditorFrame::HatchFactors()) factor->addItem(QString::fromStdString(v));
    // Has to follow addItem, because the first item added would otherwise put its own text, "1.0",
    // into the field in place of the wall's factor.
    factor->setEditText(QString::fromStdString(wall->CbHatchF));
    factor->setGeometry(kEditX, y, 120, 22);
    controls_["CbHatchF"] = factor;
    connect(factor->lineEdit(), &QLineEdit::editingFinished, this, [wall, factor] {
      wall->CbHatchF = ToOem(factor->currentText());
      if (!wall->LeaveHatchFactor()) factor->setFocus();
    });
    y += kRow;
    Label(kLabelX, y, "DIN276:");
    QLineEdit* din = Edit("EdDIN", kEditX, y, 60, wall->EdDIN, true);
    // The same limit as in LeaveDIN, so nothing typed here is cut off there.
    din->setMaxLength(4);
    connect(din, &QLineEdit::editingFinished, this, [wall, din] {
      wall->EdDIN = ToOem(din->text());
      wall->LeaveDIN();
    });
  } else if (auto* jamb = dynamic_cast<TJambDBEditorFrame*>(&f)) {
    y += 20;
    Label(kLabelX, y, "Hloubka ostění: ");
    QLineEdit* depth = Edit("EdDepth", kEditX, y, 100, jamb->EdDepth, true);
    depth->installEventFilter(this);
    // Works like the wall thickness: copy, let the frame check, and take the focus back on
    // refusal.
    connect(depth, &QLineEdit::editingFinished, this, [jamb, depth] {
      jamb->EdDepth = ToOem(depth->text());
      if (!jamb->LeaveDepth()) depth->setFocus();
    });
    y += kRow;
    Label(kLabelX, y, "Název symbolu: ", false);
    Edit("EdSymbolname", kEditX, y, 200, jamb->EdSymbolname, false);
  }
}

void TDBEditorForm::Attach(TFDBEditor& form) {
  // Set before BuildFrame, which reads the frame through form_. Attach once per dialog: the
  // controls are added to frame_ without removing earlier ones.
  form_ = &form;
  setWindowTitle(platform::OemToQString(form.Caption));
  BuildFrame();
  move(form.Left, form.Top);
}

bool TDBEditorForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only single printable ASCII characters are judged. Backspace (8), arrows and other keys
    // without such a text go on to the field as usual.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127) {
      const char passed = ConvertComma(static_cast<char>(text[0].unicode()));
      // Answering true swallows the key, so a letter does not reach the field.
      if (passed == 0) return true;
      // A changed key has to be inserted by hand: for a comma the point goes in at the cursor,
      // replacing any selection as typing would, and the comma itself is swallowed.
      if (passed != text[0].unicode()) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->insert(QString(QChar(passed)));
        return true;
      }
    }
  }
  return TKvForm::eventFilter(watched, event);
}

void TDBEditorForm::Finish(int modalResult) {
  // Null before Attach and after ShowEditorModal has returned; then the dialog just ends.
  if (form_ != nullptr) {
    // A non-zero result also tells ShowEditorModal that the place has been stored, so it is not
    // saved a second time.
    form_->ModalResult = modalResult;
    form_->Left = pos().x();
    form_->Top = pos().y();
    form_->Close();
  }
  done(modalResult);
}

// Expects form.ModalResult to be 0 on entry, as in a new TFDBEditor, since 0 after exec is how it
// sees that no button was used.
int TDBEditorForm::ShowEditorModal(TFDBEditor& form) {
  Attach(form);
  const int result = exec();
  if (form.ModalResult == 0) {
    // Closed by the window's own means: its place is kept, the edit counts as cancelled.
    form.Left = pos().x();
    form.Top = pos().y();
    form.Close();
  }
  // The form belongs to the caller and may be gone after this, so the dialog lets go of it.
  form_ = nullptr;
  // A button's result wins. Without one, exec's 0 for a rejected dialog becomes kEditorCancel (2),
  // so the caller does not get 0.
  return form.ModalResult != 0 ? form.ModalResult : (result == 0 ? kEditorCancel : result);
}

// Answers a maker for InstallDBEditorForm. The owner is looked up each time the maker runs, not
// when it is installed, so a main window created in between is found. With several main windows
// the last one in Qt's list is taken; with none the dialog has no owner.
TDBEditorViewMaker DBEditorFormMaker() {
  return [] {
    QWidget* owner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMainWindow*>(w)) owner = w;
    }
    return std::make_unique<TDBEditorForm>(owner);
  };
}

}  // namespace kv
