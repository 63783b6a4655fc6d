/*
 * Draws the properties form in Qt and passes its actions to the model. One form is kept between
 * showings: the installed port fetches it, fills it from the open drawing and runs it modally.
 * Fill carries texts from the model to the widgets, and TakeEdits carries the six edits back
 * before storing, printing or saving. The pages, edits and labels are matched to the model by
 * index, so their order must agree in every place that lists them.
 */
#include "files/properties/properties_form_qt.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "engine/ports/root_menu.h"
#include "files/open_drawing.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/desktop/beep.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/qt_text.h"

namespace kv {

namespace {
namespace properties_form_qt {

constexpr int kOpeningText = 3101;
// The edits from this index on are the four numbers, with the short length and the key filter; the
// two before it are free texts.
constexpr int kNumberEditFirst = 2;

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QString Ansi(const std::string& text) { return platform::AnsiToQString(text); }
std::string ToAnsi(const QString& text) { return platform::Utf8ToAnsi(text.toStdString()); }

// The one place that holds the kept form. It returns a reference so that the getter can set the
// pointer and the destructor can clear it.
TFProperties*& KeptForm() {
  static TFProperties* form = nullptr;
  return form;
}

// The label is made without a parent; adding the row gives it to the widget that owns the layout,
// which later deletes it.
QLabel* AddRow(QFormLayout* layout, const char* caption) {
  auto* value = new QLabel;
  layout->addRow(Utf8(caption), value);
  return value;
}

// The port of the program: the form, shown modally.
class TPropertiesFormPort final : public TProjectPropertiesPort {
 public:
  explicit TPropertiesFormPort(QWidget* owner) : owner_(owner) {}
  void ShowProjectProperties() override {
    TFProperties& form = GetPropertiesForm(owner_);
    // The form outlives its showings, so it is filled anew each time. Edits abandoned with Storno
    // are thereby replaced with what the drawing holds.
    form.Fill();
    form.exec();
  }

 private:
  QWidget* owner_;
};

// Nobody answers in an unattended run: the drawing is read as the form reads it, nothing stored.
class TScriptedPropertiesPort final : public TProjectPropertiesPort {
 public:
  void ShowProjectProperties() override {
    ShowInfoText(LoadResourceText(kOpeningText));
    TPropertiesFormModel model;
    // Loading is not without effect: it walks the layers and so converts their old notes, just as
    // opening the form would.
    model.Load();
  }
};

}  // namespace properties_form_qt
}  // namespace

using namespace properties_form_qt;

// beep_ is taken from ownBeep_, so ownBeep_ must be declared before it in the class: members are
// initialised in the order of declaration, not of this list.
TFProperties::TFProperties(QWidget* owner) : TKvForm(owner), ownBeep_(platform::MakeQtBeep()), beep_(ownBeep_.get()) {
  setObjectName("FProperties");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(620, 460);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget;
  pages_->setObjectName("PC");
  layout->addWidget(pages_);

  // Informace o projektu.
  auto* project = new QWidget;
  project->setObjectName("TSProject");
  auto* projectLayout = new QVBoxLayout(project);
  auto* group = new QGroupBox(Utf8("Projekt"));
  group->setObjectName("GBProject");
  auto* fields = new QFormLayout(group);
  // The order of the six edits is shared by these captions, the object names and the pointer
  // arrays in Fill and TakeEdits. A change in one alone would put a value into the wrong field.
  const char* captions[6] = {"Číslo projektu:", "&Projektant:", "&Hodinová sazba:", "&Oddělení:", "&Pracovní stupeň:",
                             "&Druh výkonu:"};
  const char* names[6] = {"EdPrjNr", "EdEmployee", "EdHourRate", "EdDepartment", "EdWorkPhase", "EdServiceType"};
  for (int i = 0; i < 6; ++i) {
    edits_[i] = new QLineEdit;
    edits_[i]->setObjectName(names[i]);
    edits_[i]->setMaxLength(i < kNumberEditFirst ? kProjectFieldMax : kNumberEditMax);
    // The number edits alone are watched, so the project number and the designer take any
    // character.
    if (i >= kNumberEditFirst) edits_[i]->installEventFilter(this);
    fields->addRow(Utf8(captions[i]), edits_[i]);
  }
  projectLayout->addWidget(group);
  auto* systemGroup = new QGroupBox(Utf8("Systémové informace"));
  systemGroup->setObjectName("GBSytem");
  auto* systemLayout = new QFormLayout(systemGroup);
  system_[0] = AddRow(systemLayout, "Velikost výkresu:");
  // A line without a value, as the heading of the three free-space rows below. It has no place in
  // system_, whose indexes run on from 0 to 1 across it.
  systemLayout->addRow(new QLabel(Utf8("Volné místo na disku")));
  system_[1] = AddRow(systemLayout, "pro výkres:");
  system_[2] = AddRow(systemLayout, "pro doč. kopie (*.ASV):");
  system_[3] = AddRow(systemLayout, "pro dočasné soubory (*.SWP)");
  projectLayout->addWidget(systemGroup);
  auto* timesGroup = new QGroupBox(Utf8("Časové údaje"));
  timesGroup->setObjectName("GBTimes");
  auto* timesLayout = new QFormLayout(timesGroup);
  const char* timeCaptions[5] = {"Kumulovaný celkový čas:", "Toto sezení:", "Celkový čas tisku:",
                                 "Čas výpočtu skrytých čar:", "Čas projektanta:"};
  for (int i = 0; i < 5; ++i) times_[i] = AddRow(timesLayout, timeCaptions[i]);
  projectLayout->addWidget(timesGroup);
  pages_->addTab(project, Utf8("Informace o projektu"));

  // The three lists.
  const char* gridPages[3][2] = {{"TSLayer", "Fólie"}, {"TSDir", "Složky"}, {"TSSym", "Symboly"}};
  const char* gridNames[3] = {"SGLayer", "SGDirs", "SGSymbols"};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    page->setObjectName(gridPages[i][0]);
    auto* pageLayout = new QVBoxLayout(page);
    grids_[i] = new QTableWidget;
    grids_[i]->setObjectName(gridNames[i]);
    grids_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids_[i]->verticalHeader()->hide();
    pageLayout->addWidget(grids_[i]);
    // Only the layer page gets the line with the element total, under its grid.
    if (i == 0) {
      elements_ = new QLabel;
      elements_->setObjectName("DwgElements");
      pageLayout->addWidget(elements_);
    }
    pages_->addTab(page, Utf8(gridPages[i][1]));
  }

  auto* panel = new QHBoxLayout;
  cancel_ = new QPushButton(Utf8("Storno"));
  ok_ = new QPushButton(Utf8("OK"));
  print_ = new QPushButton(Utf8("&Tisk"));
  save_ = new QPushButton(Utf8("&Uložit"));
  clear_ = new QPushButton(Utf8("Vyčistit"));
  cancel_->setObjectName("BtnCancel");
  ok_->setObjectName("BtnOk");
  print_->setObjectName("BtnPrint");
  save_->setObjectName("BtnSave");
  clear_->setObjectName("BtnClear");
  ok_->setDefault(true);
  for (QPushButton* b : {clear_, print_, save_}) panel->addWidget(b);
  panel->addStretch();
  for (QPushButton* b : {ok_, cancel_}) panel->addWidget(b);
  layout->addLayout(panel);
  // Hidden until PageChanged has asked the model whether the page and its symbols call for it.
  clear_->hide();

  // Connected only now, because adding the first tab already changes the current page. PageChanged
  // uses clear_ and elements_, which did not exist at that point.
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintClicked(); });
  connect(save_, &QPushButton::clicked, this, [this] { SaveReport(); });
  connect(clear_, &QPushButton::clicked, this, [this] { ClearSymbols(); });
}

// The form may be deleted by its owner as well as by FreePropertiesForm. Clearing the pointer in
// either case makes the next request build a new form instead of using a dead one.
TFProperties::~TFProperties() {
  if (KeptForm() == this) KeptForm() = nullptr;
}

// The first row gives the headings and the number of columns, the others the cells. Three rows
// thus make a grid of two, with rows[1] in grid row 0.
void TFProperties::FillGrid(QTableWidget* grid, const TGridRows& rows) {
  // Drops the items and headings of the last filling, which would otherwise remain in cells that
  // the new rows do not reach.
  grid->clear();
  const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  grid->setColumnCount(columns);
  grid->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
  if (rows.empty()) return;
  QStringList header;
  for (const std::string& cell : rows[0]) header << Ansi(cell);
  grid->setHorizontalHeaderLabels(header);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // A row shorter than the header leaves its last cells empty, and cells beyond the header's
    // width are left out. The grid takes over each new item.
    for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); ++c)
      grid->setItem(static_cast<int>(r) - 1, c, new QTableWidgetItem(Ansi(rows[r][static_cast<std::size_t>(c)])));
  }
  grid->resizeColumnsToContents();
  // The height follows the grid's font, with 4 pixels added, so the rows grow with a larger font.
  const int rowHeight = grid->fontMetrics().height() + 4;
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void TFProperties::Fill() {
  model_.Load();
  setWindowTitle(Ansi(model_.caption));
  const std::string* texts[6] = {&model_.edits.projectNumber, &model_.edits.designer,  &model_.edits.hourRate,
                                 &model_.edits.department,    &model_.edits.workPhase, &model_.edits.serviceType};
  for (int i = 0; i < 6; ++i) edits_[i]->setText(Ansi(*texts[i]));
  const std::string* system[4] = {&model_.drawingSize, &model_.drawingSpace, &model_.autosaveSpace, &model_.swapSpace};
  for (int i = 0; i < 4; ++i) system_[i]->setText(Ansi(*system[i]));
  const std::string* times[5] = {&model_.totalTime, &model_.sessionTime, &model_.plotTime, &model_.hiddenLineTime,
                                 &model_.designerTime};
  for (int i = 0; i < 5; ++i) times_[i]->setText(Ansi(*times[i]));
  FillGrid(grids_[0], model_.layerRows);
  FillGrid(grids_[1], model_.folderRows);
  FillGrid(grids_[2], model_.symbolRows);
  int left = 0, top = 0;
  // Without a complete kept position the form is not moved.
  if (TPropertiesFormModel::LoadPosition(left, top)) move(left, top);
  // Called directly, because filling does not change the current tab and so sends no signal. The
  // clear button and the total must still follow the new data.
  PageChanged();
}

void TFProperties::PageChanged() {
  const auto page = static_cast<TPropertiesPage>(pages_->currentIndex());
  clear_->setVisible(model_.ClearVisible(page));
  elements_->setVisible(page == TPropertiesPage::layers);
  elements_->setText(Ansi(model_.ElementsText()));
}

// Lets a number edit have digits and backspace and swallows other printable keys with a beep: "7"
// is code 55 and passes, "a" is 97 and does not. Pasted text does not come as single key presses,
// so the model still checks the digits when storing.
bool TFProperties::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without text, such as the arrows, and control characters below 32, such as Tab, skip
    // the check and keep working. Backspace has code 8 and is named here so that it too goes
    // through the model's rule.
    if ((!text.isEmpty() && text[0].unicode() >= 32) || key->key() == Qt::Key_Backspace) {
      const int code = key->key() == Qt::Key_Backspace ? 8 : text[0].unicode();
      if (!TPropertiesFormModel::NumberKeyPasses(code)) {
        if (beep_) beep_->MessageBeep();
        // True ends the event here, so the edit never sees the key.
        return true;
      }
    }
  }
  return TKvForm::eventFilter(watched, event);
}

void TFProperties::hideEvent(QHideEvent* event) {
  // Saved on hiding, so OK, Storno and the window's close button all keep the place where the form
  // stood.
  TPropertiesFormModel::SavePosition(x(), y());
  TKvForm::hideEvent(event);
}

// The model does not follow the typing, so this must run before anything that reads its edits. It
// converts the texts back to ANSI, the reverse of Fill.
void TFProperties::TakeEdits() {
  std::string* texts[6] = {&model_.edits.projectNumber, &model_.edits.designer,  &model_.edits.hourRate,
                           &model_.edits.department,    &model_.edits.workPhase, &model_.edits.serviceType};
  for (int i = 0; i < 6; ++i) *texts[i] = ToAnsi(edits_[i]->text());
}

void TFProperties::OkClicked() {
  TakeEdits();
  std::string error;
  if (!model_.Store(error)) {
    // The form stays open with the texts as typed, and the model has stored none of them, so the
    // user can correct the number and press OK again.
    MessageBoxPort().ShowMessageBox(error, LoadResourceText(1000), kMbOk | kMbIconError);
    return;
  }
  accept();
}

void TFProperties::PrintReport(QPrinter& printer, bool selectionOnly) {
  // The report is built from the model, so the texts now in the edits are taken over first. They
  // are printed but not stored in the drawing.
  TakeEdits();
  const TReportDocument report =
      model_.Report(selectionOnly, static_cast<TPropertiesPage>(pages_->currentIndex()));
  QTextDocument document;
  document.setHtml(QString::fromStdString(ReportHtml(report)));
  printer.setDocName(Ansi(model_.caption));
  document.print(&printer);
}

void TFProperties::PrintClicked() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // Offers the dialog's selection choice, which stands here for the page now shown in the form.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog's answer is read from the printer: a selection prints the current page's section,
  // and any other range the report with all four.
  PrintReport(printer, printer.printRange() == QPrinter::Selection);
}

bool TFProperties::SaveReport() {
  TakeEdits();
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  request.fileName = model_.ReportFileName();
  request.filter = "RTF (*.rtf)|*.rtf";
  request.defaultExtension = "rtf";
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  // False when the dialog was cancelled; nothing has been written then.
  if (!answer.accepted) return false;
  // Saving takes all four sections, so the page passed here has no influence.
  return SaveRtfReport(model_.Report(false, TPropertiesPage::project), answer.fileName);
}

void TFProperties::ClearSymbols() {
  const int answer = MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi("Vyčistit výkres od nepoužívaných symbolů?"),
                                                     LoadResourceText(1000), platform::kMbYesNo | platform::kMbIconQuestion);
  if (answer != platform::kIdYes) return;
  // The purge acts on the drawing at once, and Storno does not take it back. The grid is refilled
  // only when the model has read its rows again.
  if (model_.PurgeSymbols() > 0) FillGrid(grids_[2], model_.symbolRows);
  // If the last definition went, only the header is left, and this hides the clear button.
  PageChanged();
}

// The owner counts only when the form is built here; later calls return the kept form whatever
// owner they pass. The info line is written on each call.
TFProperties& GetPropertiesForm(QWidget* owner) {
  ShowInfoText(LoadResourceText(kOpeningText));
  if (!KeptForm()) KeptForm() = new TFProperties(owner);
  return *KeptForm();
}

// Harmless without a form, as deleting null does nothing. The destructor clears the kept pointer.
void FreePropertiesForm() { delete KeptForm(); }

// Without forms the scripted port is installed, so a request reads the drawing and returns without
// waiting for anyone. Both ports are static because they are installed by address and must outlive
// this call.
void InstallPropertiesForm(QWidget* owner, bool forms) {
  if (!forms) {
    static TScriptedPropertiesPort scripted;
    InstallPort<TProjectPropertiesPort>(&scripted);
    return;
  }
  static TPropertiesFormPort port(owner);
  // The static above is built with the owner of the first call only, so a later installation has
  // to assign the new owner here.
  port = TPropertiesFormPort(owner);
  InstallPort<TProjectPropertiesPort>(&port);
}

}  // namespace kv
