/*
 * Shows a TFPrintSetup as a Qt dialog and passes the user's actions back to it. The widgets decide
 * almost nothing themselves: a signal or a lost focus goes through Forward to a handler of the
 * setup object, and Refresh then copies the whole state of that object back into the widgets. The
 * filling_ flag is up during that copy, so signals raised by the copy itself are not taken for
 * user input. The form holds only a pointer to the setup, so Fill or RunPrintSetup must supply one
 * before any action has an effect, and the object must outlive its use here.
 */
#include "output/print/print_setup_form_qt.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <memory>
#include <string>

#include "platform/text/qt_text.h"
#include "shell/dialogs/own_controls_qt.h"

namespace kv {
namespace {

// The captions in this file are UTF-8 literals, while texts from the setup object are in the OEM
// code page and go through OemToQString and QStringToOem instead. Mixing the two would garble
// accented letters.
QString SetupUtf8(const char* text) { return QString::fromUtf8(text); }

// A sheet of paper with a folded corner, upright or lying; the rotated one carries an arrow that
// shows which way the drawing runs.
QPixmap SetupPaperPicture(bool landscape, bool arrow) {
  const int w = landscape ? 34 : 26, h = landscape ? 26 : 34;
  QPixmap picture(w + 2, h + 2);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  const int fold = 7;
  const QPolygon sheet({QPoint(1, 1), QPoint(w - fold, 1), QPoint(w, 1 + fold), QPoint(w, h), QPoint(1, h)});
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawPolygon(sheet);
  p.setBrush(QColor(210, 210, 210));
  p.drawPolygon(QPolygon({QPoint(w - fold, 1), QPoint(w - fold, 1 + fold), QPoint(w, 1 + fold)}));
  p.setPen(QPen(QColor(120, 120, 120), 1));
  // The text lines stop short of the lower edge: an upright sheet (h = 34) gets five, at 12 to 28,
  // and a lying one (h = 26) gets three, at 12 to 20.
  for (int y = 12; y < h - 3; y += 4) p.drawLine(5, y, w - 5, y);
  if (arrow) {
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawLine(6, h - 6, w - 8, h - 6);
    p.drawLine(w - 8, h - 6, w - 12, h - 10);
    p.drawLine(w - 8, h - 6, w - 12, h - 2);
  }
  return picture;
}

QLabel* SetupPictureLabel(QWidget* parent, const char* name, bool landscape, bool arrow) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(SetupPaperPicture(landscape, arrow));
  return label;
}

QRadioButton* SetupRadio(QWidget* parent, const char* name, const char* caption) {
  auto* radio = new QRadioButton(SetupUtf8(caption), parent);
  radio->setObjectName(name);
  // By default Qt lets one radio button per parent be checked and refuses to uncheck it from code.
  // Here the setup object decides, and a pair such as RadioFitTo and RadioFactor may both have to
  // be off, so Refresh must be able to clear each button on its own.
  radio->setAutoExclusive(false);
  return radio;
}

// Accepts digits only, so a sign or a decimal point cannot be typed. low and high bound the
// field's range, stepped by 1: factor and copies use 1 to 1000, the angle 0 to 360.
TEdit_Field* SetupNumberField(QWidget* parent, const char* name, int low, int high) {
  auto* field = new TEdit_Field(parent);
  field->setObjectName(name);
  field->SetCharAllowed(u"0123456789");
  field->SetButtonFormat(TButtonFormat::bfSpin);
  field->SetRange(TSpinRange{low, high, 1});
  field->setFixedWidth(80);
  return field;
}

// Rebuilds the list from scratch. Qt selects the first item by itself when a list stops being
// empty, so the index is set last; -1 leaves nothing selected.
void SetupComboItems(QComboBox* combo, const std::vector<std::string>& items, int index) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(platform::OemToQString(item));
  combo->setCurrentIndex(index);
}

}  // namespace

// Builds the widgets and connects them, but shows no settings: lists and values stay empty until
// Fill. The widgets have a Qt parent, which deletes them, so the member pointers own nothing.
TPrintSetupForm::TPrintSetupForm(QWidget* owner) : QDialog(owner) {
  setObjectName("FPrintSetup");
  setWindowTitle(SetupUtf8("Parametry tiskárny / plotru"));
  // CustomizeWindowHint drops the default title bar buttons, so just the title and the close
  // button named here remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // The left column gets three parts of any extra width and the right column two.
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);

  groupPrinter_ = new QGroupBox(SetupUtf8("Tiskárna"), this);
  groupPrinter_->setObjectName("GroupPrinter");
  auto* printerGrid = new QGridLayout(groupPrinter_);
  auto* labelName = new QLabel(SetupUtf8("Jméno:"), groupPrinter_);
  labelName->setObjectName("LabelName");
  comboPrinters_ = new QComboBox(groupPrinter_);
  comboPrinters_->setObjectName("ComboPrinters");
  comboPrinters_->setMinimumWidth(240);
  comboDrivers_ = new QComboBox(groupPrinter_);
  comboDrivers_->setObjectName("ComboDrivers");
  buttonSetup_ = new QPushButton(SetupUtf8("Vlastnosti"), groupPrinter_);
  buttonSetup_->setObjectName("ButtonSetup");
  printerGrid->addWidget(labelName, 0, 0);
  printerGrid->addWidget(comboPrinters_, 0, 1);
  printerGrid->addWidget(comboDrivers_, 1, 1);
  printerGrid->addWidget(buttonSetup_, 0, 2);
  left->addWidget(groupPrinter_);

  auto* groupPaper = new QGroupBox(SetupUtf8("Papír"), this);
  groupPaper->setObjectName("GroupPaper");
  auto* paperGrid = new QGridLayout(groupPaper);
  labelSize_ = new QLabel(SetupUtf8("Velikost:"), groupPaper);
  labelSize_->setObjectName("LabelSize");
  comboSizes_ = new QComboBox(groupPaper);
  comboSizes_->setObjectName("ComboSizes");
  comboToFile_ = new QComboBox(groupPaper);
  comboToFile_->setObjectName("ComboToFile");
  radioFitTo_ = SetupRadio(groupPaper, "RadioFitTo", "Zalícovat na:");
  comboSizesTo_ = new QComboBox(groupPaper);
  comboSizesTo_->setObjectName("ComboSizesTo");
  radioFactor_ = SetupRadio(groupPaper, "RadioFactor", "Použít faktor:");
  spinEditFactor_ = SetupNumberField(groupPaper, "SpinEditFactor", 1, 1000);
  labelPct_ = new QLabel("%", groupPaper);
  labelPct_->setObjectName("LabelPct");
  labelWidth_ = new QLabel(SetupUtf8("Šířka:"), groupPaper);
  labelWidth_->setObjectName("LabelWidth");
  editWidth_ = new QLineEdit(groupPaper);
  editWidth_->setObjectName("EditWidth");
  // The filter reports when the field loses focus, which the setup treats separately from typing.
  // EditLength and ERotationAngle get the same filter; eventFilter tells the three apart by
  // pointer.
  editWidth_->installEventFilter(this);
  labelLength_ = new QLabel(SetupUtf8("Délka:"), groupPaper);
  labelLength_->setObjectName("LabelLength");
  editLength_ = new QLineEdit(groupPaper);
  editLength_->setObjectName("EditLength");
  editLength_->installEventFilter(this);
  // Each size field has an upright and a lying picture side by side. Refresh shows at most one of
  // the two, according to the paper's orientation.
  portraitWidth_ = SetupPictureLabel(groupPaper, "PortraitWidth", false, false);
  landscapeWidth_ = SetupPictureLabel(groupPaper, "LandscapeWidth", true, false);
  portraitLength_ = SetupPictureLabel(groupPaper, "PortraitLength", false, false);
  landscapeLength_ = SetupPictureLabel(groupPaper, "LandscapeLength", true, false);
  labelEffectiveSize_ = new QLabel(groupPaper);
  labelEffectiveSize_->setObjectName("LabelEffectiveSize");
  paperGrid->addWidget(labelSize_, 0, 0);
  paperGrid->addWidget(comboSizes_, 0, 1, 1, 3);
  paperGrid->addWidget(comboToFile_, 1, 1, 1, 3);
  paperGrid->addWidget(radioFitTo_, 2, 0);
  paperGrid->addWidget(comboSizesTo_, 2, 1, 1, 3);
  paperGrid->addWidget(radioFactor_, 3, 0);
  paperGrid->addWidget(spinEditFactor_, 3, 1);
  paperGrid->addWidget(labelPct_, 3, 2);
  paperGrid->addWidget(labelWidth_, 4, 0);
  paperGrid->addWidget(editWidth_, 4, 1);
  paperGrid->addWidget(portraitWidth_, 4, 2);
  paperGrid->addWidget(landscapeWidth_, 4, 3);
  paperGrid->addWidget(labelLength_, 5, 0);
  paperGrid->addWidget(editLength_, 5, 1);
  paperGrid->addWidget(portraitLength_, 5, 2);
  paperGrid->addWidget(landscapeLength_, 5, 3);
  paperGrid->addWidget(labelEffectiveSize_, 6, 0, 1, 4);
  left->addWidget(groupPaper);

  auto* routes = new QGroupBox(this);
  routes->setObjectName("GroupRoute");
  auto* routeRow = new QHBoxLayout(routes);
  rbPresentation_ = SetupRadio(routes, "RBPresentationplot", "Prezentační tisk");
  rbTest_ = SetupRadio(routes, "RBTestPlot", "Testovací tisk");
  rbToFile_ = SetupRadio(routes, "RBToFile", "Do souboru");
  routeRow->addWidget(rbPresentation_);
  routeRow->addWidget(rbTest_);
  routeRow->addWidget(rbToFile_);
  left->addWidget(routes);
  left->addStretch(1);

  auto* orientation = new QGroupBox(SetupUtf8("Orientace papíru na výstupním zařízení"), this);
  orientation->setObjectName("PaperOrientation");
  auto* orientationGrid = new QGridLayout(orientation);
  // Both radio buttons of this pair show a single flag of the setup, so Refresh always sets them
  // to opposite states.
  radioDeviceNormal_ = SetupRadio(orientation, "RadioDeviceNormal", "Normální");
  radioDeviceRotated_ = SetupRadio(orientation, "RadioDeviceRotated", "Otočená");
  orientationGrid->addWidget(SetupPictureLabel(orientation, "ImageDeviceNormal", false, false), 0, 0);
  orientationGrid->addWidget(radioDeviceNormal_, 0, 1);
  orientationGrid->addWidget(SetupPictureLabel(orientation, "ImageDeviceRotated", true, false), 1, 0);
  orientationGrid->addWidget(radioDeviceRotated_, 1, 1);
  right->addWidget(orientation);

  auto* units = new QGroupBox(SetupUtf8("Jednotky"), this);
  units->setObjectName("GroupUnits");
  auto* unitColumn = new QVBoxLayout(units);
  radioEnglish_ = SetupRadio(units, "RadioEnglish", "Anglické (palce)");
  radioMetric_ = SetupRadio(units, "RadioMetric", "Metrické (milimetry)");
  unitColumn->addWidget(radioEnglish_);
  unitColumn->addWidget(radioMetric_);
  right->addWidget(units);

  auto* layout = new QGroupBox(SetupUtf8("Orientace sestavy KAVRELu"), this);
  layout->setObjectName("GroupLayout");
  auto* layoutGrid = new QGridLayout(layout);
  radioLayoutNormal_ = SetupRadio(layout, "RadioLayoutNormal", "Normální");
  radioLayoutRotated_ = SetupRadio(layout, "RadioLayoutRotated", "Otočená");
  auto* label1 = new QLabel(SetupUtf8("Úhel otočení:"), layout);
  label1->setObjectName("Label1");
  // No text signal of this field is connected: the angle reaches the setup when the field loses
  // focus.
  eRotationAngle_ = SetupNumberField(layout, "ERotationAngle", 0, 360);
  eRotationAngle_->installEventFilter(this);
  layoutGrid->addWidget(SetupPictureLabel(layout, "LayoutNormal", false, true), 0, 0);
  layoutGrid->addWidget(radioLayoutNormal_, 0, 1);
  layoutGrid->addWidget(SetupPictureLabel(layout, "LayoutRotated", true, true), 1, 0);
  layoutGrid->addWidget(radioLayoutRotated_, 1, 1);
  layoutGrid->addWidget(label1, 2, 0, 1, 2);
  layoutGrid->addWidget(eRotationAngle_, 2, 2);
  right->addWidget(layout);

  auto* copies = new QGroupBox(SetupUtf8("Počet kopií"), this);
  copies->setObjectName("GroupBox4");
  auto* copiesRow = new QHBoxLayout(copies);
  spinEditNumCopies_ = SetupNumberField(copies, "SpinEditNumCopies", 1, 1000);
  copiesRow->addWidget(spinEditNumCopies_);
  copiesRow->addStretch(1);
  right->addWidget(copies);

  auto* buttons = new QGroupBox(this);
  buttons->setObjectName("GroupBox3");
  auto* buttonRow = new QHBoxLayout(buttons);
  ok_ = new QPushButton("OK", buttons);
  ok_->setObjectName("ButtonOK");
  ok_->setDefault(true);
  cancel_ = new QPushButton("Storno", buttons);
  cancel_->setObjectName("ButtonCancel");
  buttonRow->addWidget(ok_);
  buttonRow->addWidget(cancel_);
  right->addWidget(buttons);
  right->addStretch(1);

  // activated fires only when the user picks an item. currentIndexChanged would also fire while
  // Refresh clears and refills the list. Picking the item already shown is reported too.
  connect(comboPrinters_, &QComboBox::activated, this, [this](int i) { Forward([i](TFPrintSetup& s) { s.ComboPrintersClick(i); }); });
  connect(comboSizes_, &QComboBox::activated, this, [this](int i) { Forward([i](TFPrintSetup& s) { s.ComboSizesClick(i); }); });
  connect(comboSizesTo_, &QComboBox::activated, this, [this](int i) { Forward([i](TFPrintSetup& s) { s.FitToSizesClick(i); }); });
  connect(comboToFile_, &QComboBox::activated, this, [this](int i) { Forward([i](TFPrintSetup& s) { s.ComboToFileClick(i); }); });
  connect(comboDrivers_, &QComboBox::activated, this, [this](int i) { Forward([i](TFPrintSetup& s) { s.ComboDriversClick(i); }); });
  connect(buttonSetup_, &QPushButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.ButtonSetupClick(); }); });
  // clicked comes from the user and not from setChecked, so Refresh does not set it off. Without
  // auto-exclusion a click on a checked button unchecks it, and the Refresh after the handler puts
  // back the state the setup holds.
  connect(radioFitTo_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.FitToClick(); }); });
  connect(radioFactor_, &QRadioButton::clicked, this, [this] {
    // Choosing the factor route hands over the number already in the field, so the setup need not
    // wait for an edit.
    const int v = spinEditFactor_->Value();
    Forward([v](TFPrintSetup& s) { s.FactorClick(v); });
  });
  connect(spinEditFactor_, &QLineEdit::textChanged, this, [this] {
    const int v = spinEditFactor_->Value();
    // textChanged also fires for setText, so filling_ is what stops the value written by Refresh
    // from coming back as input. While the factor button is off, a new number must not select the
    // factor route, so it is not forwarded.
    if (radioFactor_->isChecked()) Forward([v](TFPrintSetup& s) { s.FactorClick(v); });
  });
  // textEdited fires for typing but not for setText, so each keystroke reaches the setup and a
  // text written by Refresh does not.
  connect(editWidth_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const std::string text = platform::QStringToOem(t);
    Forward([text](TFPrintSetup& s) { s.EditWidthChange(text); });
  });
  connect(editLength_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const std::string text = platform::QStringToOem(t);
    Forward([text](TFPrintSetup& s) { s.EditLengthChange(text); });
  });
  connect(radioDeviceNormal_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.DeviceNormalClick(); }); });
  connect(radioDeviceRotated_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.DeviceRotatedClick(); }); });
  connect(radioEnglish_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.englishclick(); }); });
  connect(radioMetric_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.metricclick(); }); });
  connect(radioLayoutNormal_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.LayoutNormalClick(); }); });
  connect(radioLayoutRotated_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.LayoutRotatedClick(); }); });
  // textChanged fires for setText as well; Forward drops those calls while filling_ is set.
  connect(spinEditNumCopies_, &QLineEdit::textChanged, this, [this] {
    const int v = spinEditNumCopies_->Value();
    Forward([v](TFPrintSetup& s) { s.SpinEditNumCopiesChange(v); });
  });
  connect(rbPresentation_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.RBPresentationplotClick(); }); });
  connect(rbTest_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.RBTestPlotClick(); }); });
  connect(rbToFile_, &QRadioButton::clicked, this, [this] { Forward([](TFPrintSetup& s) { s.RBToFileClick(); }); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (!setup_) return;
    // A size still being typed counts as left.
    const std::string width = platform::QStringToOem(editWidth_->text());
    const std::string length = platform::QStringToOem(editLength_->text());
    setup_->WidthText = width;
    setup_->LengthText = length;
    const bool stored = setup_->BtnOKClick();
    // Runs even when the setup was not stored, so that changes made by BtnOKClick, such as a
    // request to focus the width, become visible. The dialog closes only on success and otherwise
    // stays open for correction.
    Refresh();
    if (stored) accept();
  });
  // Closes without calling the setup. Changes already forwarded stay in that object, and the
  // caller learns of the cancel from the false returned by RunPrintSetup.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The single way from a widget to a handler, apart from the OK button. It does nothing while
// Refresh is writing or before a setup is attached; otherwise the handler runs first and the
// widgets are then redrawn from what it left behind. A handler may therefore change any field of
// the setup without telling the form.
template <typename F>
void TPrintSetupForm::Forward(F&& handler) {
  if (filling_ || !setup_) return;
  handler(*setup_);
  Refresh();
}

// Blocks until the dialog is closed and returns true only when it was accepted, which the OK
// button does after a successful store. The widgets are filled before the dialog is placed and
// shown, so it never opens empty.
bool TPrintSetupForm::RunPrintSetup(TFPrintSetup& setup) {
  Fill(setup);
  if (QWidget* owner = parentWidget()) {
    // Puts the form's centre on the owner's: with the owner centred at (800, 500) and a form of
    // 600 x 400, whose own centre is (299, 199), the corner goes to (501, 301). Without an owner
    // the primary screen is used, and without a screen Qt chooses the place.
    move(owner->geometry().center() - rect().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  return exec() == QDialog::Accepted;
}

// Keeps the address, not a copy: handlers change the caller's object directly, and it has to stay
// alive while the form can still deliver events. Since nothing is shown or waited for here, the
// form can also be filled without running it.
void TPrintSetupForm::Fill(TFPrintSetup& setup) {
  setup_ = &setup;
  Refresh();
}

// Copies the whole state every time instead of tracking what changed, so a handler's side effects
// on other controls cannot be missed. Setup texts are converted from OEM on the way.
void TPrintSetupForm::Refresh() {
  if (!setup_) return;
  const TFPrintSetup& s = *setup_;
  // Stays set until the last widget is written. Besides the text signals it also silences
  // eventFilter: a field that Refresh disables or hides loses its focus, and that must not count
  // as the user leaving it.
  filling_ = true;
  groupPrinter_->setTitle(platform::OemToQString(s.GroupPrinterCaption));
  SetupComboItems(comboPrinters_, s.PrinterItems, s.PrinterIndex);
  comboPrinters_->setEnabled(s.PrintersEnabled);
  SetupComboItems(comboSizes_, s.SizeItems, s.SizeIndex);
  SetupComboItems(comboSizesTo_, s.SizeToItems, s.SizeToIndex);
  SetupComboItems(comboToFile_, s.ToFileItems, s.ToFileIndex);
  SetupComboItems(comboDrivers_, s.DriverItems, s.DriverIndex);
  // A field being typed in is left alone, otherwise "29" on the way to "297" could be replaced
  // under the cursor. An empty field is filled even with the focus in it. The length field follows
  // the same rule, while the angle and the copies are skipped whenever they have the focus.
  if (!editWidth_->hasFocus() || editWidth_->text().isEmpty()) editWidth_->setText(platform::OemToQString(s.WidthText));
  if (!editLength_->hasFocus() || editLength_->text().isEmpty()) editLength_->setText(platform::OemToQString(s.LengthText));
  editWidth_->setEnabled(s.SizeEditsEnabled);
  editLength_->setEnabled(s.SizeEditsEnabled);
  radioEnglish_->setEnabled(s.UnitsEnabled);
  radioMetric_->setEnabled(s.UnitsEnabled);
  rbPresentation_->setChecked(s.PresentationChecked);
  rbTest_->setChecked(s.TestChecked);
  rbToFile_->setChecked(s.ToFileChecked);
  radioFitTo_->setChecked(s.FitToChecked);
  radioFactor_->setChecked(s.FactorChecked);
  spinEditFactor_->setText(QString::number(s.FactorValue));
  radioDeviceNormal_->setChecked(!s.DeviceRotatedChecked);
  radioDeviceRotated_->setChecked(s.DeviceRotatedChecked);
  radioEnglish_->setChecked(s.EnglishChecked);
  radioMetric_->setChecked(!s.EnglishChecked);
  radioLayoutNormal_->setChecked(!s.LayoutRotatedChecked);
  radioLayoutRotated_->setChecked(s.LayoutRotatedChecked);
  if (!eRotationAngle_->hasFocus()) eRotationAngle_->setText(platform::OemToQString(s.AngleText));
  eRotationAngle_->setEnabled(s.AngleEnabled);
  if (!spinEditNumCopies_->hasFocus()) spinEditNumCopies_->setText(QString::number(s.Copies));
  labelEffectiveSize_->setText(platform::OemToQString(s.EffectiveSizeText));
  buttonSetup_->setVisible(s.SetupShown);
  // The percent sign has two reasons to show: its own flag, or the test controls, whose factor
  // field it stands beside.
  labelPct_->setVisible(s.PctShown || s.TestControlsShown);
  comboToFile_->setVisible(s.ToFileShown);
  comboDrivers_->setVisible(s.ToFileShown);
  comboSizes_->setVisible(s.SizesShown);
  // The caption serves two lists, the printer's paper sizes and the list for printing to a file,
  // so it stays while either is shown.
  labelSize_->setVisible(s.SizesShown || s.ToFileShown);
  // The casts give the list one element type; pointers to different widget classes would not form
  // an initializer list.
  for (QWidget* w : {static_cast<QWidget*>(labelWidth_), static_cast<QWidget*>(editWidth_),
                     static_cast<QWidget*>(labelLength_), static_cast<QWidget*>(editLength_)})
    w->setVisible(s.SizeEditsShown);
  for (QWidget* w : {static_cast<QWidget*>(radioFitTo_), static_cast<QWidget*>(radioFactor_),
                     static_cast<QWidget*>(spinEditFactor_), static_cast<QWidget*>(comboSizesTo_)})
    w->setVisible(s.TestControlsShown);
  comboSizesTo_->setEnabled(s.SizesToEnabled);
  // The pictures belong to the size fields and disappear with them. With any other value of
  // Pictures neither kind is shown.
  const bool portrait = s.Pictures == TPaperPictures::portrait && s.SizeEditsShown;
  const bool landscape = s.Pictures == TPaperPictures::landscape && s.SizeEditsShown;
  portraitWidth_->setVisible(portrait);
  portraitLength_->setVisible(portrait);
  landscapeWidth_->setVisible(landscape);
  landscapeLength_->setVisible(landscape);
  filling_ = false;
  // FocusWidth is a one-time request from the setup and is cleared before it is carried out.
  // Moving the focus can take it from another filtered field, whose FocusOut runs a handler and a
  // nested Refresh; with the flag still set, that Refresh would ask for the focus again. filling_
  // is already down, so the field being left is still reported.
  if (setup_->FocusWidth) {
    setup_->FocusWidth = false;
    editWidth_->setFocus(Qt::OtherFocusReason);
  }
}

// Reports the three filtered fields to the setup when they lose focus. By then Qt has already
// moved the focus, so the Refresh inside Forward no longer skips the field and replaces what was
// typed with the setup's own text.
bool TPrintSetupForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && setup_ && !filling_) {
    if (watched == editWidth_) {
      const std::string text = platform::QStringToOem(editWidth_->text());
      Forward([text](TFPrintSetup& s) { s.EditWidthExit(text); });
    } else if (watched == editLength_) {
      const std::string text = platform::QStringToOem(editLength_->text());
      Forward([text](TFPrintSetup& s) { s.EditLengthExit(text); });
    } else if (watched == eRotationAngle_) {
      const std::string text = platform::QStringToOem(eRotationAngle_->text());
      Forward([text](TFPrintSetup& s) { s.ERotationAngleChange(text); });
    }
  }
  // The event is passed on rather than consumed, so the field still does its own FocusOut work,
  // such as hiding the cursor.
  return QDialog::eventFilter(watched, event);
}

// The active window is looked up when the returned function is called, not when it is made, so the
// form belongs to whatever window is in front at that moment. With none active the owner is null
// and RunPrintSetup centres on the screen. The unique_ptr must be released before that owner is
// destroyed, because Qt deletes child windows with their parent.
TPrintSetupViewMaker PrintSetupFormMaker() {
  return [] { return std::make_unique<TPrintSetupForm>(QApplication::activeWindow()); };
}

}  // namespace kv
