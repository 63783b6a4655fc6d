/*
 * Shows the print information as a modal dialog with a grid of captions and values above a row of
 * buttons. The constructor builds the widgets, and RunPrintInfo fills the values, runs the dialog
 * and writes the answer back to the form. Each button closes the dialog with its own answer code.
 */
#include "output/print/print_info_form_qt.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/text/qt_text.h"

namespace kv {
namespace {

// For the captions written in this source as UTF-8; the form's values are OEM and go through
// OemToQString instead.
QString InfoUtf8(const char* text) { return QString::fromUtf8(text); }

// The value labels are as wide as their design-time text, so long names do not stretch the form.
QLabel* InfoValueLabel(QWidget* owner, const char* name) {
  auto* label = new QLabel(owner);
  label->setObjectName(name);
  // Room for 25 letters M in the label's own font. SetInfoValue shortens against this width, so it
  // has to be fixed before any text is set.
  label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(QString(25, QLatin1Char('M'))));
  return label;
}

// A value too long for its label (a pen table deep in the folders) loses its middle, not its
// end, and shows whole as the label's tip.
void SetInfoValue(QLabel* label, const QString& text) {
  const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->width());
  label->setText(shown);
  // A text that fits gets an empty tip, which also clears one left by an earlier fill.
  label->setToolTip(shown == text ? QString() : text);
}

}  // namespace

TPrintInfoForm::TPrintInfoForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(InfoUtf8("Informace o tisku"));
  setModal(true);
  auto* block = new QFrame(this);
  block->setObjectName("PInfoBlock");
  block->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(block);
  deviceName_ = InfoValueLabel(block, "LDeviceName");
  paperSize_ = InfoValueLabel(block, "LPaperSize");
  plotScale_ = InfoValueLabel(block, "LPlotScale");
  numCopies_ = InfoValueLabel(block, "LNumCopies");
  penFile_ = InfoValueLabel(block, "LPenFile");
  const char* captions[] = {"Výstupní zařízení", "Velikost papíru", "Měřítko tisku", "Počet kopií", "Tabulka per"};
  // Runs parallel to the captions: the same index makes one row, so both lists must change
  // together.
  QLabel* values[] = {deviceName_, paperSize_, plotScale_, numCopies_, penFile_};
  for (int row = 0; row < 5; ++row) {
    auto* caption = new QLabel(InfoUtf8(captions[row]), block);
    caption->setObjectName(QString("Label%1").arg(row + 1));
    grid->addWidget(caption, row, 0);
    grid->addWidget(values[row], row, 1);
  }
  auto* buttons = new QFrame(this);
  buttons->setObjectName("PButtons");
  auto* row = new QHBoxLayout(buttons);
  struct TInfoButton {
    const char* name;
    const char* caption;
    int answer;
  } const kButtons[] = {{"BtnOK", "OK", kPrintInfoOk},
                        {"BtnCancel", "Storno", kPrintInfoCancel},
                        {"BtnDoPrintersettings", "Nastavení tisku", kPrintInfoSetup}};
  for (const TInfoButton& b : kButtons) {
    auto* button = new QPushButton(InfoUtf8(b.caption), buttons);
    button->setObjectName(b.name);
    if (b.answer == kPrintInfoOk) button->setDefault(true);
    // Copied so that the handler holds its own value; the loop's reference is gone by the time a
    // button is clicked.
    const int answer = b.answer;
    connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    row->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(block);
  layout->addWidget(buttons);
}

void TPrintInfoForm::Fill(const TFDruckInfo& form) {
  SetInfoValue(deviceName_, platform::OemToQString(form.LDeviceName));
  SetInfoValue(paperSize_, platform::OemToQString(form.LPaperSize));
  SetInfoValue(plotScale_, platform::OemToQString(form.LPlotScale));
  SetInfoValue(numCopies_, platform::OemToQString(form.LNumCopies));
  SetInfoValue(penFile_, platform::OemToQString(form.LPenFile));
}

int TPrintInfoForm::RunPrintInfo(TFDruckInfo& form) {
  Fill(form);
  // exec returns what done was given. Escape or the window's close button gives 0 instead, which
  // is turned into 2 below.
  const int answer = exec();
  // Closing the window counts as Storno.
  form.ModalResult = answer == kPrintInfoOk || answer == kPrintInfoSetup ? answer : kPrintInfoCancel;
  return form.ModalResult;
}

TPrintInfoViewMaker PrintInfoFormMaker() {
  // activeWindow may be null, and the dialog then simply has no owner. The caller's unique_ptr
  // deletes the dialog, which also detaches it from its owner.
  return [] { return std::make_unique<TPrintInfoForm>(QApplication::activeWindow()); };
}

}  // namespace kv
