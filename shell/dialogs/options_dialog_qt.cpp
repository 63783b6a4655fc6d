/*
 * Builds the options dialog's widgets over a TOptionsModel and runs the dialog against the main
 * window's options. The slider, the palette box and the colour button write into the model, and
 * the preview is painted from it; the other four check boxes hold their own values. Closing the
 * dialog only sets a result: the destructor stores the window's place and lets the model finish,
 * so a new background takes effect when the dialog object is destroyed.
 */
#include "shell/dialogs/options_dialog_qt.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <charconv>
#include <string>

#include "foundation/files/paths.h"
#include "shell/dialogs/colour_dialog_qt.h"
#include "shell/window/main_window_state.h"

namespace kv {
namespace {

QString OptionsText(const char* utf8) { return QString::fromUtf8(utf8); }

// The whole text has to be a number: "200" gives 200, while an empty text, "200px" or a value too
// large for int gives the fallback.
int OptionsIniInt(std::string_view key, int fallback) {
  const std::string text = ReadOptionString(kOptionsSection, key);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The parent widget owns the box and deletes it. The object name is what findChild looks it up by.
QCheckBox* OptionsCheck(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(OptionsText(caption), parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

// The model is constructed before the body runs, so the controls can take their first values from
// it. All widgets get the dialog as a direct or indirect parent, so the raw pointers kept in the
// members stay valid as long as the dialog lives.
TFOptions::TFOptions(QWidget* owner, std::int16_t paletteCapability) : QDialog(owner), model_(paletteCapability) {
  setObjectName("FOptions");
  setWindowTitle(OptionsText("KAVREL volby"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* column = new QVBoxLayout(this);

  auto* snap = new QGroupBox(OptionsText("Volby uchopení elementů"), this);
  auto* snapColumn = new QVBoxLayout(snap);
  virtualIntersections_ = OptionsCheck(snap, "VirtuelleSchnittpunkte", "Použít virtuální průsečíky");
  snapColumn->addWidget(virtualIntersections_);
  column->addWidget(snap);

  auto* display = new QGroupBox(OptionsText("Volby zobrazení"), this);
  auto* displayRow = new QHBoxLayout(display);
  auto* checks = new QVBoxLayout;
  info_ = OptionsCheck(display, "InfoAnzeigen", "bublinová nápověda");
  referencePoint_ = OptionsCheck(display, "BezugsPunktAnzeigen", "referenční bod");
  snapMarker_ = OptionsCheck(display, "FangPunktAnzeigen", "uchopovací značka");
  checks->addWidget(info_);
  checks->addWidget(referencePoint_);
  checks->addWidget(snapMarker_);
  background_ = new QPushButton(OptionsText("Barva pozadí"), display);
  background_->setObjectName("BtnHintegrund");
  // Qt makes the push buttons of a dialog auto-default; without this line Enter with the focus
  // here would open the colour dialog instead of pressing OK.
  background_->setAutoDefault(false);
  checks->addWidget(background_);
  paletteAdjust_ = OptionsCheck(display, "PaletteAendern", "Přizpůsobit paletu");
  paletteAdjust_->setEnabled(model_.PaletteAdjustEnabled());
  paletteAdjust_->setChecked(model_.PaletteAdjustTicked());
  checks->addWidget(paletteAdjust_);
  displayRow->addLayout(checks);

  auto* marker = new QVBoxLayout;
  auto* panel = new QFrame(display);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  preview_ = new QLabel(panel);
  preview_->setObjectName("FImageFangPunkt");
  preview_->setFixedSize(kOptionsPreviewSize, kOptionsPreviewSize);
  panelLayout->addWidget(preview_);
  marker->addWidget(panel, 0, Qt::AlignHCenter);
  marker->addWidget(new QLabel(OptionsText("velikost uchop. značky"), display));
  sizeBar_ = new QSlider(Qt::Horizontal, display);
  sizeBar_->setObjectName("FSizeBar");
  sizeBar_->setRange(0, kOptionsMarkSizeMax);
  sizeBar_->setTickInterval(1);
  sizeBar_->setTickPosition(QSlider::TicksBelow);
  sizeBar_->setPageStep(1);
  // Set before valueChanged is connected, so nothing is drawn yet; the DrawPreview at the end of
  // the constructor paints the first picture.
  sizeBar_->setValue(model_.FangMarkSize());
  marker->addWidget(sizeBar_);
  marker->addStretch(1);
  displayRow->addLayout(marker);
  column->addWidget(display);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(OptionsText("OK"), this);
  ok->setObjectName("BtnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(OptionsText("Storno"), this);
  cancel->setObjectName("Abbrechen");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  column->addLayout(buttons);

  // done() hides the dialog and makes exec() return this value; the destructor reads the same
  // value again through result().
  connect(ok, &QPushButton::clicked, this, [this] { done(kOptionsResultOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kOptionsResultCancel); });
  connect(background_, &QPushButton::clicked, this, [this] { ChooseBackground(); });
  // The model has to take the value first, because DrawPreview paints from the model and not from
  // the slider.
  connect(sizeBar_, &QSlider::valueChanged, this, [this](int value) {
    model_.SetFangMarkSize(value);
    DrawPreview();
  });
  connect(paletteAdjust_, &QCheckBox::toggled, this, [this](bool on) { model_.SetPaletteAdjustTicked(on); });
  move(OptionsIniInt("Left", kOptionsDefaultLeft), OptionsIniInt("Top", kOptionsDefaultTop));
  DrawPreview();
}

// The body runs while the widgets and the model still exist, so the place can be read and the
// model finished here. The place is stored after OK and Storno alike. A result of 0, as the
// frame's close button leaves it, is passed on as kOptionsResultCancel.
TFOptions::~TFOptions() {
  WriteOptionString(kOptionsSection, "Left", std::to_string(x()));
  WriteOptionString(kOptionsSection, "Top", std::to_string(y()));
  // A window closed by its frame ends as cancelled.
  model_.Finish(result() == kOptionsResultOk ? kOptionsResultOk : kOptionsResultCancel);
}

bool TFOptions::InfoAnzeigen() const { return info_->isChecked(); }
void TFOptions::SetInfoAnzeigen(bool on) { info_->setChecked(on); }
bool TFOptions::ReferencePunktAnzeigen() const { return referencePoint_->isChecked(); }
void TFOptions::SetReferencePunktAnzeigen(bool on) { referencePoint_->setChecked(on); }
bool TFOptions::FangTypAnzeigen() const { return snapMarker_->isChecked(); }
void TFOptions::SetFangTypAnzeigen(bool on) { snapMarker_->setChecked(on); }
bool TFOptions::VirtuelleSchnittpunkte() const { return virtualIntersections_->isChecked(); }
void TFOptions::SetVirtuelleSchnittpunkte(bool on) { virtualIntersections_->setChecked(on); }

// The model limits the size and the slider gets the limited value, so both agree: 20 becomes 12 in
// each. If the slider already stands there, it emits no valueChanged, hence the drawing call of
// its own.
void TFOptions::SetFangMarkSize(int size) {
  model_.SetFangMarkSize(size);
  sizeBar_->setValue(model_.FangMarkSize());
  DrawPreview();
}

void TFOptions::ChooseBackground() {
  // Made once and kept, so later clicks use the same colour dialog again.
  if (!colourDialog_) colourDialog_ = std::make_unique<TFrmColorDlg>(this);
  // This refers to the model's own colour. When the colour dialog is cancelled the model is
  // unchanged, so the reference still gives the colour to put back.
  const TRgb& b = model_.Background();
  colourDialog_->ActColor = QColor(b.red, b.green, b.blue);
  if (colourDialog_->Execute()) {
    const QColor c = colourDialog_->ActColor;
    // Answers false when the colour is the one already chosen, and then the preview needs no
    // repainting.
    if (model_.ChooseBackground(TRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                                     static_cast<std::uint8_t>(c.blue())})) {
      DrawPreview();
    }
  } else {
    colourDialog_->ActColor = QColor(b.red, b.green, b.blue);
  }
  // The destructor applies the changes only on kOptionsResultOk; 0 keeps the choice of a colour
  // from counting as the dialog's end.
  setResult(0);
}

void TFOptions::DrawPreview() {
  const TOptionsPreview pixels = model_.Preview();
  QImage image(kOptionsPreviewSize, kOptionsPreviewSize, QImage::Format_RGB32);
  for (int y = 0; y < kOptionsPreviewSize; ++y) {
    for (int x = 0; x < kOptionsPreviewSize; ++x) {
      // The model's pixels lie row by row: x = 3, y = 2 is element 2 * 34 + 3 = 71.
      const TRgb& p = pixels[static_cast<std::size_t>(y * kOptionsPreviewSize + x)];
      image.setPixel(x, y, qRgb(p.red, p.green, p.blue));
    }
  }
  preview_->setPixmap(QPixmap::fromImage(image));
}

void RunOptionsDialog(QWidget* owner, TMainWindowOptions& options, const std::function<void()>& pushEscape) {
  // Declared before the dialog and so destroyed after it: Esc is pushed once the dialog's
  // destructor has applied the background, on every way out, the early return and an exception
  // included.
  struct TEscapeAfter {
    const std::function<void()>& push;
    ~TEscapeAfter() {
      if (push) push();
    }
  } escape{pushEscape};
  TFOptions dialog(owner);
  dialog.SetInfoAnzeigen(options.showHint);
  dialog.SetReferencePunktAnzeigen(options.showRefPoint);
  dialog.SetFangTypAnzeigen(options.showSnapType);
  dialog.SetVirtuelleSchnittpunkte(options.virtualIntersections);
  dialog.SetFangMarkSize(options.snapMarkSize);
  // Closing by the frame gives 0 and Storno gives 2; both leave the caller's options untouched.
  if (dialog.exec() != kOptionsResultOk) return;
  options.showHint = dialog.InfoAnzeigen();
  options.showRefPoint = dialog.ReferencePunktAnzeigen();
  options.showSnapType = dialog.FangTypAnzeigen();
  options.virtualIntersections = dialog.VirtuelleSchnittpunkte();
  options.snapMarkSize = dialog.FangMarkSize();
}

}  // namespace kv
