/*
 * Builds the Qt dialogs for DWG/DXF import and export: a vector entry box, a progress window, the
 * two tabbed assignment dialogs, and side panels for the file dialogs. The widgets hold no
 * settings of their own: user actions are passed to a form object, and the Refresh methods then
 * redraw grids and lists from its model. The two assignment dialogs can be made once and kept, so
 * Bind has to attach a form and refill the widgets before each showing, and Unbind follows when
 * the dialog ends. InstallDxfForms registers factories through which the rest of the program
 * reaches these views without naming Qt classes.
 */
#include "dxf/dialogs/dxf_forms_qt.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QMouseEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "dxf/dxf_services.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/qt_text.h"

namespace kv {
namespace {
namespace dxf_forms_qt {

// Model and form strings are in the OEM code page, widget text is QString and the literals here
// are UTF-8. Text crosses between them through these three helpers; passing a model string
// straight to a widget would garble accented letters.
QString Q(std::string_view oem) { return platform::OemToQString(oem); }
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
std::string Oem(const QString& text) { return platform::QStringToOem(text); }

// The message is written into a local short string, so it is copied into a std::string before
// returning; a view of it would dangle.
std::string MessageOem(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}
// The message box port is given ANSI text, hence the second conversion after the OEM message has
// been fetched.
void Inform(std::int16_t n) {
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(MessageOem(n)), "Kavrel",
                                  platform::kMbOk | platform::kMbIconInformation);
}
// The port's button code is handed back unchanged, so the caller compares it with the platform's
// own codes.
int AskYesNoCancel(std::int16_t n) {
  return MessageBoxPort().ShowMessageBox(platform::OemToAnsi(MessageOem(n)), "Kavrel",
                                         platform::kMbYesNoCancel | platform::kMbIconQuestion);
}
// Returns an empty string when the user cancels. A name without the suffix gets one: "plan"
// becomes "plan.DFG", while "plan.dfg" stays as typed because the test ignores case.
std::string SaveDfg(const std::string& proposed) {
  const QString name = QFileDialog::getSaveFileName(nullptr, U("Uložit"), Q(proposed), U("Einstellungen (*.DFG)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
  if (name.isEmpty()) return {};
  return name.endsWith(U(".dfg"), Qt::CaseInsensitive) ? Oem(name) : Oem(name + U(".DFG"));
}
// An empty result means the user cancelled, so callers have to test for it before using the name.
std::string OpenDfg(const std::string& folder) {
  const QString name = QFileDialog::getOpenFileName(nullptr, U("Načíst"), Q(folder), U("Einstellungen(*.dfg)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  return name.isEmpty() ? std::string() : Oem(name);
}

// The grid is a display: editing is off and one whole row is selected at a time, so the current
// row tells which assignment a combo box changes. Three columns get a width of 100 each, other
// counts 150, and the last one stretches. It is made without a parent and gets one when a layout
// in a page takes it.
QTableWidget* Grid(const QStringList& headers) {
  auto* grid = new QTableWidget(0, static_cast<int>(headers.size()));
  grid->setHorizontalHeaderLabels(headers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < headers.size(); ++c) grid->setColumnWidth(c, headers.size() == 3 ? 100 : 150);
  return grid;
}
// Creates the item on first use and afterwards just changes its text. The row must already exist,
// so callers set the row count first; for a row outside the grid setItem stores nothing and the
// next line would use a null item.
void SetCell(QTableWidget* grid, int row, int column, const std::string& oem) {
  if (!grid->item(row, column)) grid->setItem(row, column, new QTableWidgetItem);
  grid->item(row, column)->setText(Q(oem));
}
// With no current row Qt reports -1. Row 0 is used instead, since callers cast the result to an
// unsigned index or add 1 to it. In an empty grid row 0 does not exist either, so the result is no
// proof that there is a row.
int SelectedRow(QTableWidget* grid) {
  const int row = grid->currentRow();
  return row < 0 ? 0 : row;
}
QPushButton* Button(const char* caption, QWidget* parent) { return new QPushButton(U(caption), parent); }
void FillList(QListWidget* list, const std::vector<std::string>& names) {
  list->clear();
  for (const std::string& n : names) list->addItem(Q(n));
}
// Layers are passed on by name, converted back to OEM so that they can be compared with the names
// in the model.
std::vector<std::string> Selected(QListWidget* list) {
  std::vector<std::string> names;
  for (const QListWidgetItem* item : list->selectedItems()) names.push_back(Oem(item->text()));
  return names;
}
// Colours 1 to 15 have names in the message table at 601 + n, so 1 reads message 602 and 15 reads
// message 616. Other numbers, and a named colour whose message is empty, are shown as plain
// digits.
QString ColourName(int n) {
  if (n >= 1 && n <= 15) {
    std::string name = MessageOem(static_cast<std::int16_t>(601 + n));
    return name.empty() ? QString::number(n) : Q(name);
  }
  return QString::number(n);
}

constexpr int kLogoPathSlot = 23;

// The picture of a name, "<PATHLOGO folder><name>.BMP" found as the file layer finds names; a
// null picture when there is none.
QPixmap LogoPicture(std::string_view oemName) {
  // Blanks are cut at both ends, so a padded name still finds its file and a name of blanks alone
  // counts as no name. Without the empty test the lookup would go on with a bare ".BMP".
  std::string name(oemName);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) return {};
  std::string path;
  // Folder and name are both OEM, so they are joined first and converted to UTF-8 together for the
  // file layer. A non-zero result is taken as not found and yields a null picture, just as an
  // unreadable image does below.
  if (platform::ResolvePath(platform::OemToUtf8(GetPath(kLogoPathSlot) + name + ".BMP"), path) != 0) return {};
  QImage image;
  if (!image.load(QString::fromStdString(path))) return {};
  return QPixmap::fromImage(image);
}

QLabel* PictureLabel() {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMinimumSize(100, 60);
  return label;
}

// Gives an empty string for a row of -1 (nothing selected), a row past the end, or a row with too
// few columns. The sign is tested before the cast, because -1 as an unsigned number would be huge.
std::string CellOf(const std::vector<std::vector<std::string>>& rows, int row, std::size_t column) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || rows[row].size() <= column) return {};
  return rows[row][column];
}

// The preview box draws the face's three sample lines.
class TFontPreviewBox final : public QWidget {
 public:
  using QWidget::QWidget;
  // The face name, which also carries the style: paintEvent looks for "bold", "italic" and
  // "oblique" in it. Change it through PaintFontPreview, which also asks for the repaint.
  QString face;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont font(face);
    const QString lower = face.toLower();
    font.setBold(lower.contains(U("bold")));
    font.setItalic(lower.contains(U("italic")) || lower.contains(U("oblique")));
    // Six letters must fit the width as three lines fit the height.
    font.setPixelSize(std::max(10, std::min(height() / 4, width() / 6)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text is placed by its baseline. At a height of 90 the step is 30 and the baselines are
    // 26, 56 and 86, so the last line ends 4 pixels above the bottom edge.
    const int step = height() / 3;
    int y = step - 4;
    for (const char* line : {"ABCDEF", "abcdef", "123456"}) {
      painter.drawText(6, y, U(line));
      y += step;
    }
  }
};

}  // namespace dxf_forms_qt
}  // namespace

// The preview class is local to this unit, so the box arrives as a plain QWidget and is recognised
// by the cast; any other widget is left alone. update() merely schedules the painting, so this may
// be called several times in a row at little cost.
void PaintFontPreview(QWidget& box, const QString& face) {
  if (auto* preview = dynamic_cast<dxf_forms_qt::TFontPreviewBox*>(&box)) {
    preview->face = face;
    preview->update();
  }
}

// ---- TVector --------------------------------------------------------------------------------------

TVectorForm::TVectorForm(TVector& model, QWidget* owner) : TKvForm(owner), model_(model) {
  using namespace dxf_forms_qt;
  setWindowTitle(U("Hodnoty vložení"));
  resize(430, 300);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(U("Vstupní hodnoty pro vložení:")), 0, 0, 1, 6);
  const char* axes[] = {"X:", "Y:", "Z:"};
  // Label and field of an axis share the columns 2i and 2i + 1, so Z (i = 2) takes columns 4 and
  // 5. The value fields below use the same odd columns and so line up under X, Y and Z.
  for (int i = 0; i < 3; ++i) {
    layout->addWidget(new QLabel(U(axes[i])), 1, 2 * i);
    vec_[i] = new QLineEdit(this);
    layout->addWidget(vec_[i], 1, 2 * i + 1);
  }
  layout->addWidget(new QLabel(U("Min/Max hodnoty z výkresu ")), 2, 0, 1, 6);
  // Six values in two rows of three: i = 4 goes to row 3 + 1 = 4, column 2 * 1 + 1 = 3. The fields
  // are disabled because ClickOk reads back the three vector fields and nothing else.
  for (int i = 0; i < 6; ++i) {
    minOrg_[i] = new QLineEdit(this);
    minOrg_[i]->setEnabled(false);
    layout->addWidget(minOrg_[i], 3 + i / 3, 2 * (i % 3) + 1);
  }
  layout->addWidget(new QLabel(U("Min/Max hodnoty nově vypočítat ")), 5, 0, 1, 6);
  for (int i = 0; i < 6; ++i) {
    minMax_[i] = new QLineEdit(this);
    minMax_[i]->setEnabled(false);
    layout->addWidget(minMax_[i], 6 + i / 3, 2 * (i % 3) + 1);
  }
  QPushButton* ok = Button("&Ok", this);
  QPushButton* cancel = Button("&Storno", this);
  layout->addWidget(ok, 8, 3);
  layout->addWidget(cancel, 8, 5);
  connect(ok, &QPushButton::clicked, this, [this] { ClickOk(); });
  connect(cancel, &QPushButton::clicked, this, [this] { ClickCancel(); });
  // Comes last, since it writes into the fields created above.
  Refresh();
}

// Copies model to fields and overwrites whatever has been typed, so ClickOk must collect the
// vector fields before anything calls this.
void TVectorForm::Refresh() {
  for (int i = 0; i < 3; ++i) vec_[i]->setText(dxf_forms_qt::Q(model_.vec[i]));
  for (int i = 0; i < 6; ++i) {
    minOrg_[i]->setText(dxf_forms_qt::Q(model_.minOrg[i]));
    minMax_[i]->setText(dxf_forms_qt::Q(model_.minMax[i]));
  }
}

// The typed texts go into the model first, because BtnOkClick takes no arguments and works on the
// model. If it throws, the message is shown and the dialog stays open with the user's input still
// in the fields.
void TVectorForm::ClickOk() {
  for (int i = 0; i < 3; ++i) model_.vec[i] = dxf_forms_qt::Oem(vec_[i]->text());
  try {
    model_.BtnOkClick();
  } catch (const std::exception& error) {
    QMessageBox::warning(this, windowTitle(), QString::fromUtf8(error.what()));
    return;
  }
  done(kFormOk);
}

// The model is cancelled before the fields are refilled, so that they show the values it holds
// afterwards and not the abandoned input.
void TVectorForm::ClickCancel() {
  model_.BtnCancelClick();
  Refresh();
  done(kFormCancel);
}

// ---- Tanzeige -------------------------------------------------------------------------------------

TProgressForm::TProgressForm(QWidget* owner) : TKvForm(owner) {
  using namespace dxf_forms_qt;
  setWindowTitle(U("Aktualizace souborů"));
  resize(375, 144);
  auto* layout = new QGridLayout(this);
  layerLabel_ = new QLabel(U("Vrstva:"));
  layout->addWidget(layerLabel_, 0, 0);
  layer_ = new QLineEdit(this);
  layer_->setReadOnly(true);
  layout->addWidget(layer_, 0, 1);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  layout->addWidget(bar_, 1, 0, 1, 2);
  QPushButton* abort = Button("Storno", this);
  layout->addWidget(abort, 2, 1, Qt::AlignRight);
  // The handler looks up the model at the moment of the click, so one connection serves whichever
  // model Show was last given. The button exists before the first Show, hence the null test.
  connect(abort, &QPushButton::clicked, this, [this] {
    if (model_) model_->AbbruchClick();
  });
}

// Called again for each progress step; it remembers the model for the Storno button and redraws
// the whole window from it. An empty caption keeps the title that is already there.
void TProgressForm::Show(Tanzeige& model) {
  model_ = &model;
  if (!model.caption.empty()) setWindowTitle(dxf_forms_qt::Q(model.caption));
  layerLabel_->setVisible(!model.labelsHidden);
  layer_->setVisible(!model.labelsHidden);
  layer_->setText(dxf_forms_qt::Q(model.layer));
  // The range must be set before the position, because QProgressBar ignores a value outside its
  // current range. With a maximum of 0 Qt shows a busy bar instead of a percentage.
  bar_->setRange(0, model.maximum);
  bar_->setValue(model.position);
  // Opened with show() and not exec(), so that control returns to the running import or export
  // between updates.
  if (!isVisible()) show();
  // The form's button is only heard while events run: once per update, as the break key.
  QApplication::processEvents();
}

// ---- The import assignment dialog -------------------------------------------------------------------

TAssignFormQt::TAssignFormQt(TAssignForm& form, QWidget* owner) : TAssignFormQt(owner) { Bind(form); }

// Builds widgets and connections without touching a form. The handlers capture this and read form_
// when they run, so the same connections work for every form bound later. Until Bind has run, the
// controls have nothing to act on.
TAssignFormQt::TAssignFormQt(QWidget* owner) : TKvForm(owner) {
  using namespace dxf_forms_qt;
  setWindowTitle(U("DWG/DXF nastavení"));
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);

  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  g->addWidget(new QLabel(U("Očekávaná jednotka:")), 0, 0);
  unit_ = new QComboBox;
  unit_->setEditable(false);
  g->addWidget(unit_, 0, 1);
  g->addWidget(new QLabel(U("Globální faktor čar:")), 1, 0);
  ltFactor_ = new QLineEdit;
  g->addWidget(ltFactor_, 1, 1);
  auto* keep = keep_ = new QCheckBox(U("  &Posunout do nulové pozice"));
  auto* details = details_ = Button("Detaily", general);
  auto* current = current_ = new QCheckBox(U("  &Zapsat do aktuální fólie"));
  g->addWidget(keep, 2, 0);
  g->addWidget(details, 2, 1);
  g->addWidget(current, 3, 0);
  g->setRowStretch(4, 1);
  tabs_->addTab(general, U("Všeobecně"));
  // textActivated and clicked, used for the boxes and check boxes here, are sent for user actions
  // and not for changes made in code. Bind can therefore fill the controls without each value
  // being reported back to the form as a choice.
  connect(unit_, &QComboBox::textActivated, this, [this](const QString& t) { form_->EinheitenChange(Oem(t)); });
  // The form decides whether the details button may be used, so its flag is read again after the
  // click has been handled.
  connect(keep, &QCheckBox::clicked, this, [this, details](bool on) {
    form_->CBKeepOrigPosClick(on);
    details->setEnabled(form_->bvecEnabled);
  });
  connect(current, &QCheckBox::clicked, this, [this](bool on) { form_->CBCurrentLayerClick(on); });
  connect(details, &QPushButton::clicked, this, [this] { form_->BvecClick(); });

  // Lays out one assignment page: the grid on the left over six rows, and on the right the file's
  // value, an arrow and the choice box in rows 0 to 2. The created widgets are handed back through
  // the reference parameters into the members. The layout is returned so that a page can add its
  // own widgets from row 3 on.
  auto page = [&](const char* caption, QTableWidget*& grid, QStringList headers, QLabel*& acad, QComboBox*& box) {
    auto* w = new QWidget;
    auto* l = new QGridLayout(w);
    grid = Grid(headers);
    l->addWidget(grid, 0, 0, 6, 1);
    acad = new QLabel;
    l->addWidget(acad, 0, 1);
    l->addWidget(new QLabel(U("------->")), 1, 1);
    box = new QComboBox;
    l->addWidget(box, 2, 1);
    l->setRowStretch(5, 1);
    tabs_->addTab(w, U(caption));
    return l;
  };
  QGridLayout* lineLayout = page("Typy čar", lineGrid_, {U("DXF"), U("KAVREL")}, acadLine_, lineBox_);
  linePic_ = PictureLabel();
  lineLayout->addWidget(linePic_, 3, 1);
  QGridLayout* hatchLayout =
      page("Šrafury", hatchGrid_, {U("DXF"), U("KAVREL"), U("fakt.")}, acadHatch_, hatchBox_);
  hatchScale_ = new QLineEdit(U("1"));
  hatchLayout->addWidget(hatchScale_, 3, 1);
  hatchPic_ = PictureLabel();
  hatchLayout->addWidget(hatchPic_, 4, 1);
  noHatch_ = new QLabel(U("Neexistují žádné asociativní šrafury ve stávajícím DWG/DXF souboru"));
  noHatch_->setWordWrap(true);
  noHatch_->hide();
  // Beside the tabs, so that it shows while the page it speaks of is greyed.
  layout->addWidget(noHatch_);
  QGridLayout* fontLayout = page("Fonty", fontGrid_, {U("DXF"), U("KAVREL")}, acadFont_, fontBox_);
  preview_ = new TFontPreviewBox;
  preview_->setMinimumSize(160, 90);
  preview_->setMaximumHeight(120);
  fontLayout->addWidget(preview_, 3, 1);
  fontPic_ = PictureLabel();
  fontPic_->hide();
  fontLayout->addWidget(fontPic_, 4, 1);
  page("Barva", colourGrid_, {U("DXF"), U("KAVREL")}, acadColour_, colourBox_);

  auto* layers = new QWidget;
  auto* ll = new QGridLayout(layers);
  ll->addWidget(new QLabel(U("Layer k načtení:")), 0, 0);
  ll->addWidget(new QLabel(U("Layer nebude načten:")), 0, 2);
  on_ = new QListWidget;
  off_ = new QListWidget;
  on_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  off_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ll->addWidget(on_, 1, 0, 5, 1);
  ll->addWidget(off_, 1, 2, 5, 1);
  ll->setRowStretch(5, 1);
  const char* moves[] = {">", "<", ">>", "<<"};
  for (int i = 0; i < 4; ++i) {
    QPushButton* b = Button(moves[i], layers);
    ll->addWidget(b, 1 + i, 1);
    // The index stands for the caption: 0 and 1 move the selected names out of the list they
    // leave, 2 moves all layers to the right and 3 all to the left. The lists are redrawn from the
    // model afterwards; no item is moved in the widgets themselves.
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (i == 0) form_->MoveLayers(true, Selected(on_));
      if (i == 1) form_->MoveLayers(false, Selected(off_));
      if (i >= 2) form_->MoveAllLayers(i == 2);
      Refresh();
    });
  }
  tabs_->addTab(layers, U("Layer"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(U("Prototyp nastavení:")));
  dfg_ = new QLabel(U("Není načten žádný soubor."));
  bottom->addWidget(dfg_, 1);
  layout->addLayout(bottom);
  auto* buttons = new QHBoxLayout;
  QPushButton* load = Button("&Načíst", this);
  QPushButton* save = Button("&Uložit", this);
  QPushButton* reset = Button("&Nepoužívat", this);
  QPushButton* ok = Button("&Ok", this);
  QPushButton* cancel = Button("&Storno", this);
  for (QPushButton* b : {load, save, reset, ok, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Loading can change any assignment, so the whole display is rebuilt from the model and not just
  // the file label.
  connect(load, &QPushButton::clicked, this, [this] {
    form_->NeuLaden();
    Refresh();
  });
  connect(save, &QPushButton::clicked, this, [this] {
    form_->BtnSaveAsClick();
    Refresh();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    form_->Setzen();
    Refresh();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    // The factor field has no change handler, so its text is collected here just before the form
    // evaluates it. The middle mouse button, which also confirms, has to do the same.
    form_->ltFactorText = Oem(ltFactor_->text());
    int r = 0;
    try {
      // A result of 0 keeps the dialog open, and an exception leaves r at 0 with the same effect.
      // Refresh runs in either case and also brings the form's current page to the front.
      r = form_->BtnOkClick();
    } catch (const std::exception& error) {
      QMessageBox::warning(this, windowTitle(), QString::fromUtf8(error.what()));
    }
    Refresh();
    if (r) Close(r);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { Close(form_->BtnCancelClick()); });

  connect(lineBox_, &QComboBox::textActivated, this, [this](const QString& t) {
    form_->ChooseLineType(static_cast<std::size_t>(SelectedRow(lineGrid_)), Oem(t));
    Refresh();
  });
  connect(hatchBox_, &QComboBox::textActivated, this, [this](const QString& t) {
    form_->ChooseHatch(static_cast<std::size_t>(SelectedRow(hatchGrid_)), Oem(t));
    Refresh();
  });
  // editingFinished comes on Enter and on loss of focus. When the form rejects the text, the focus
  // is put back so that the user can correct it before going on.
  connect(hatchScale_, &QLineEdit::editingFinished, this, [this] {
    if (!form_->HatchScaleExit(static_cast<std::size_t>(SelectedRow(hatchGrid_)), Oem(hatchScale_->text())))
      hatchScale_->setFocus();
    Refresh();
  });
  connect(fontBox_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    // The visible text lacks the leading kind character of the choice, so the full string is taken
    // from the item's data. Passing the text would lose the difference between two items that read
    // the same.
    const std::string item = Oem(fontBox_->itemData(index).toString());
    form_->ChooseFont(static_cast<std::size_t>(SelectedRow(fontGrid_)), item);
    PaintFontPreview(*preview_, fontBox_->itemText(index));
    Refresh();
  });
  connect(colourBox_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    // Rows and box items count from 0 but colours from 1, so row 4 with item 6 assigns colour 7 to
    // colour 5.
    form_->ChooseColour(SelectedRow(colourGrid_) + 1, index + 1);
    Refresh();
  });
  connect(lineGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { LineRowClick(row); });
  connect(hatchGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { HatchRowClick(row); });
  connect(fontGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { FontRowClick(row); });
  connect(colourGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { ColourRowClick(row); });
}

namespace {
namespace dxf_forms_qt {

// Returns null for -1 or a row past the end. The pointer goes into the model's vector, so use it
// at once and do not keep it across a call that may change the rows.
const TImportAssignmentModel::TRow* RowOf(const std::vector<TImportAssignmentModel::TRow>& rows, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

// The box's item of the text, else the first; the box shows it.
void SelectText(QComboBox* box, const QString& text) {
  // MatchFixedString compares whole texts without regard to case. Setting the index in code does
  // not send the activated signals, so falling back to the first item is display only and does not
  // change the assignment.
  const int at = box->findText(text, Qt::MatchFixedString);
  if (box->count() > 0) box->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace dxf_forms_qt
}  // namespace

// Brings the right-hand side in line with the clicked row: the file's name and the assigned line
// type. The picture follows the grid's current row and not this argument, so the two have to
// agree.
void TAssignFormQt::LineRowClick(int row) {
  using namespace dxf_forms_qt;
  if (!form_) return;
  if (const auto* r = RowOf(form_->Model().lineTypes, row)) {
    acadLine_->setText(Q(r->fileName));
    SelectText(lineBox_, Q(r->programName));
  }
  ShowPictures();
}

// Works as LineRowClick does and also loads the row's scale into the edit field, because
// HatchScaleExit later applies that field to the selected row.
void TAssignFormQt::HatchRowClick(int row) {
  using namespace dxf_forms_qt;
  if (!form_) return;
  if (const auto* r = RowOf(form_->Model().hatches, row)) {
    acadHatch_->setText(Q(r->fileName));
    SelectText(hatchBox_, Q(r->programName));
    hatchScale_->setText(Q(r->scale));
  }
  ShowPictures();
}

// A program value without "." is a face, selected as it stands (a Windows font followed by an
// item of the same text takes that one); with "." it is a font file, whose face is selected, else
// the item that matches its name best. Nothing found selects the first item.
void TAssignFormQt::FontRowClick(int row) {
  using namespace dxf_forms_qt;
  if (!form_) return;
  const auto* r = RowOf(form_->Model().fonts, row);
  if (r == nullptr) return ShowPictures();
  acadFont_->setText(Q(r->fileName));
  const std::string& value = r->programName;
  int at = -1;
  if (value.find('.') == std::string::npos) {
    at = fontBox_->findText(Q(value), Qt::MatchFixedString);
    // Looks one item ahead and no further. If items 3 and 4 both read "Arial" and the data of item
    // 3 begins with "0" or "1", the selection moves from 3 to 4.
    if (at >= 0 && at + 1 < fontBox_->count()) {
      const QString kind = fontBox_->itemData(at).toString().left(1);
      if ((kind == "0" || kind == "1") &&
          fontBox_->itemText(at + 1).compare(fontBox_->itemText(at), Qt::CaseInsensitive) == 0)
        ++at;
    }
  } else {
    const std::string face = FaceForFontFile(value);
    if (!face.empty()) at = fontBox_->findText(Q(face), Qt::MatchFixedString);
    // Reached when the font file has no known face or the box does not offer that face. The names
    // are collected in box order, so the index found in the vector is also the index in the box.
    if (at < 0) {
      std::vector<std::string> items;
      for (int i = 0; i < fontBox_->count(); ++i) items.push_back(Oem(fontBox_->itemText(i)));
      at = FindBestFontMatch(value, items);
    }
  }
  if (fontBox_->count() > 0) fontBox_->setCurrentIndex(at >= 0 ? at : 0);
  // With an empty box there is no current text, so the preview is given the assigned value itself.
  PaintFontPreview(*preview_, fontBox_->currentText().isEmpty() ? Q(value) : fontBox_->currentText());
  ShowPictures();
}

// The grid has 255 rows for colours 1 to 255, so other rows are ignored. A colour beyond the end
// of the table maps to itself: row 6 is colour 7 and selects item 6. A target the box does not
// offer leaves its selection unchanged.
void TAssignFormQt::ColourRowClick(int row) {
  if (!form_ || row < 0 || row >= 255) return;
  const std::vector<std::int16_t>& colours = form_->Model().colours;
  const int to = static_cast<std::size_t>(row) < colours.size() ? colours[static_cast<std::size_t>(row)] : row + 1;
  acadColour_->setText(QString::number(row + 1));
  if (to >= 1 && to <= colourBox_->count()) colourBox_->setCurrentIndex(to - 1);
}

// The pictures of the selected rows' program values: a line type or font without one clears its
// picture (the font page then shows the face's preview), a hatch keeps the previous one.
void TAssignFormQt::ShowPictures() {
  if (!form_) return;
  const TImportAssignmentModel& m = form_->Model();
  // No current row, or one past the end, gives an empty name, for which LogoPicture returns a null
  // picture.
  const auto programOf = [](const std::vector<TImportAssignmentModel::TRow>& rows, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[row].programName : std::string();
  };
  linePic_->setPixmap(dxf_forms_qt::LogoPicture(programOf(m.lineTypes, lineGrid_->currentRow())));
  if (const QPixmap hatch = dxf_forms_qt::LogoPicture(programOf(m.hatches, hatchGrid_->currentRow())); !hatch.isNull())
    hatchPic_->setPixmap(hatch);
  const QPixmap font = dxf_forms_qt::LogoPicture(programOf(m.fonts, fontGrid_->currentRow()));
  fontPic_->setPixmap(font);
  // Picture and face preview exclude each other: exactly one of the two is switched on.
  fontPic_->setVisible(!font.isNull());
  preview_->setVisible(font.isNull());
}

// The form lives as long as the program; each import binds its model and fills the boxes anew.
void TAssignFormQt::Bind(TAssignForm& form) {
  using namespace dxf_forms_qt;
  // Stores the address and takes no ownership, so the form must live until the dialog has been
  // unbound.
  form_ = &form;
  // Clears the answer of the previous showing. If the window is closed without going through
  // Close, the caller then reads 0 and not an old OK.
  result = 0;
  // The form asks for the vector dialog through this hook. The dialog is modal above this one and
  // its result is kFormOk or kFormCancel; the values themselves travel in the TVector.
  form_->showVector = [this](TVector& v) {
    TVectorForm dialog(v, this);
    return dialog.exec();
  };
  form_->inform = &Inform;
  form_->askYesNoCancel = &AskYesNoCancel;
  form_->chooseSaveFile = &SaveDfg;
  form_->chooseOpenFile = &OpenDfg;
  TImportAssignmentModel& m = form_->Model();
  // The boxes keep their items from one import to the next, so without clearing them the choices
  // would pile up.
  for (QComboBox* box : {unit_, lineBox_, hatchBox_, fontBox_, colourBox_}) box->clear();
  for (const std::string& u : form_->unitItems) unit_->addItem(Q(u));
  unit_->setCurrentText(Q(form_->unitText));
  ltFactor_->setText(Q(form_->ltFactorText));
  keep_->setChecked(form_->keepOrigPos);
  details_->setEnabled(form_->bvecEnabled);
  current_->setChecked(form_->currentLayer);
  for (const std::string& c : m.lineTypeChoices) lineBox_->addItem(Q(c));
  for (const std::string& c : m.hatchChoices) hatchBox_->addItem(Q(c));
  // A choice consists of a kind character and the name: "0Arial" is shown as "Arial" and keeps
  // "0Arial" as item data for ChooseFont. Entries of one character or none have no name to show
  // and are skipped.
  for (const std::string& c : m.fontChoices)
    if (c.size() > 1) fontBox_->addItem(Q(c.substr(1)), Q(c));
  for (int n = 1; n <= 255; ++n) colourBox_->addItem(ColourName(n));
  tabs_->setTabEnabled(kAssignHatches, m.hatchPage);
  noHatch_->setVisible(!m.hatchPage);
  dfg_->setText(U("Není načten žádný soubor."));
  // Has to run before the rows are selected, because it is what gives the grids their rows.
  Refresh();
  for (QTableWidget* grid : {lineGrid_, hatchGrid_, fontGrid_, colourGrid_})
    if (grid->rowCount() > 0) grid->selectRow(0);
  // selectRow does not send cellClicked, so the click handlers are called directly to bring the
  // labels, boxes and preview in line with the first rows.
  LineRowClick(0);
  HatchRowClick(0);
  ColourRowClick(0);
  if (!m.fonts.empty()) FontRowClick(0);
  ShowPictures();
}

// Rewrites the grids, layer lists, file label and visible tab from the model. Rows and items are
// reused where possible, so the current row survives, and with it the target of the next choice.
// It does not touch the general page or the combo boxes; Bind fills those.
void TAssignFormQt::Refresh() {
  using namespace dxf_forms_qt;
  if (!form_) return;
  const TImportAssignmentModel& m = form_->Model();
  auto fill = [](QTableWidget* grid, const std::vector<TImportAssignmentModel::TRow>& rows, bool scale) {
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      SetCell(grid, r, 0, rows[r].fileName);
      SetCell(grid, r, 1, rows[r].programName);
      if (scale) SetCell(grid, r, 2, rows[r].scale);
    }
  };
  fill(lineGrid_, m.lineTypes, false);
  fill(hatchGrid_, m.hatches, true);
  fill(fontGrid_, m.fonts, false);
  colourGrid_->setRowCount(255);
  for (int n = 1; n <= 255; ++n) {
    SetCell(colourGrid_, n - 1, 0, std::to_string(n));
    // A colour without an entry in the table stands for itself: with 16 entries, colour 200 is
    // shown as 200.
    const int to = static_cast<std::size_t>(n - 1) < m.colours.size() ? m.colours[n - 1] : n;
    colourGrid_->setItem(n - 1, 1, new QTableWidgetItem(ColourName(to)));
  }
  FillList(on_, m.layersOn);
  FillList(off_, m.layersOff);
  // Refilling a list loses its selection, so the first layer is selected again. Pressing a move
  // button repeatedly then moves one layer after another from the top.
  if (on_->count() > 0) on_->item(0)->setSelected(true);
  if (off_->count() > 0) off_->item(0)->setSelected(true);
  // An empty label leaves the text as it is, which keeps the "no file loaded" wording that Bind
  // has set.
  if (!form_->dfgLabel.empty()) dfg_->setText(Q(form_->dfgLabel));
  tabs_->setCurrentIndex(form_->page);
  ShowPictures();
}

// The answer is stored as well as passed to done(), because ShowOnceMadeForm reads it from result
// after exec() has returned.
void TAssignFormQt::Close(int r) {
  result = r;
  done(r);
}

// Mouse buttons act as shortcuts: the right one closes with whatever the form returns for it, the
// middle one confirms. For the middle button the factor text is collected first, as for OK, and a
// result of 0 keeps the dialog open. Other buttons go on to the base class.
void TAssignFormQt::mouseReleaseEvent(QMouseEvent* event) {
  if (!form_) return TKvForm::mouseReleaseEvent(event);
  const int button = event->button() == Qt::MiddleButton ? 3 : event->button() == Qt::RightButton ? 2 : 1;
  if (button == 2) {
    Close(form_->FormMouseUp(2));
    return;
  }
  if (button == 3) {
    form_->ltFactorText = dxf_forms_qt::Oem(ltFactor_->text());
    if (const int r = form_->FormMouseUp(3)) Close(r);
    else Refresh();
    return;
  }
  TKvForm::mouseReleaseEvent(event);
}

// ---- The export settings dialog ---------------------------------------------------------------------

TAssignFormOutQt::TAssignFormOutQt(TAssignFormOut& form, QWidget* owner) : TAssignFormOutQt(owner) { Bind(form); }

// Makes the widgets and connections once; form_ is set later by Bind. Unlike in the import dialog,
// the controls on the general page report each change to the form at once, so OK has no fields
// left to collect.
TAssignFormOutQt::TAssignFormOutQt(QWidget* owner) : TKvForm(owner) {
  using namespace dxf_forms_qt;
  setWindowTitle(U("DWG/DXF nastavení"));
  resize(560, 440);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);

  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  version_ = new QComboBox;
  for (std::string_view v : {kDxfVersion12, kDxfVersion13, kDxfVersion14, kDxfVersion2000}) version_->addItem(Q(v));
  g->addWidget(version_, 0, 0, 1, 3);
  koordOn_ = new QCheckBox(U("souřadnice zap."));
  koordSpin_ = new QSpinBox;
  koordSpin_->setRange(0, 6);
  koordRound_ = new QCheckBox(U("poloviční des. místa"));
  gradOn_ = new QCheckBox(U("úhly zap."));
  gradSpin_ = new QSpinBox;
  gradSpin_->setRange(0, 3);
  g->addWidget(koordOn_, 1, 0);
  g->addWidget(koordSpin_, 1, 1);
  g->addWidget(koordRound_, 1, 2);
  g->addWidget(gradOn_, 2, 0);
  g->addWidget(gradSpin_, 2, 1);
  elements_ = new QCheckBox(U("3D elementy nechat rozpadnout"));
  shx_ = new QCheckBox(U(" vytvořit shx soubory (symboly pro vlastní definice čar)"));
  g->addWidget(elements_, 3, 0, 1, 3);
  g->addWidget(shx_, 4, 0, 1, 3);
  vectorLabel_ = new QLabel(U("vektor"));
  g->addWidget(vectorLabel_, 5, 0);
  // textEdited is sent for typing but not for setText, so ShowOptions can fill these fields
  // without the form being told of an edit.
  for (int axis = 0; axis < 3; ++axis) {
    vector_[axis] = new QLineEdit;
    g->addWidget(vector_[axis], 6, axis);
    connect(vector_[axis], &QLineEdit::textEdited, this,
            [this, axis](const QString& t) { form_->EditVector(axis, Oem(t)); });
  }
  g->setRowStretch(7, 1);
  tabs_->addTab(general, U("Všeobecně"));
  // Three controls share this handler, which sends their complete state at every change. It
  // therefore reads all three widgets, and they must agree with the form whenever one of them
  // signals.
  auto koord = [this] { form_->SetKoord(koordOn_->isChecked(), koordSpin_->value(), koordRound_->isChecked()); };
  connect(koordOn_, &QCheckBox::clicked, this, koord);
  connect(koordRound_, &QCheckBox::clicked, this, koord);
  connect(koordSpin_, QOverload<int>::of(&QSpinBox::valueChanged), this, koord);
  auto grad = [this] { form_->SetGrad(gradOn_->isChecked(), gradSpin_->value()); };
  connect(gradOn_, &QCheckBox::clicked, this, grad);
  connect(gradSpin_, QOverload<int>::of(&QSpinBox::valueChanged), this, grad);
  connect(version_, &QComboBox::textActivated, this, [this](const QString& t) { form_->SetVersionText(Oem(t)); });
  connect(elements_, &QCheckBox::clicked, this, [this](bool on) { form_->SetElements(on); });
  connect(shx_, &QCheckBox::clicked, this, [this](bool on) { form_->SetShapeFiles(on); });

  auto* lines = new QWidget;
  auto* l = new QGridLayout(lines);
  lineGrid_ = Grid({U("KAVREL"), U("DXF")});
  l->addWidget(lineGrid_, 0, 0, 2, 1);
  lineBox_ = new QComboBox;
  l->addWidget(lineBox_, 0, 1);
  linePic_ = PictureLabel();
  l->addWidget(linePic_, 1, 1);
  tabs_->addTab(lines, U("Typy čar"));
  connect(lineBox_, &QComboBox::textActivated, this, [this](const QString& t) {
    // This form counts rows from 1, so the first grid row is passed as 1. The import dialog passes
    // line types, hatches and fonts from 0; do not carry an index over from one to the other.
    form_->ChooseLineType(SelectedRow(lineGrid_) + 1, Oem(t));
    Refresh();
  });

  auto* fonts = new QWidget;
  auto* f = new QGridLayout(fonts);
  fontGrid_ = Grid({U("KAVREL"), U("DXF"), U("DXF Stylename")});
  f->addWidget(fontGrid_, 0, 0, 2, 1);
  faces_ = new QComboBox;
  f->addWidget(faces_, 0, 1);
  auto* preview = preview_ = new TFontPreviewBox;
  preview->setMinimumSize(160, 90);
  preview->setMaximumHeight(120);
  f->addWidget(preview, 1, 1);
  fontPic_ = PictureLabel();
  fontPic_->hide();
  f->addWidget(fontPic_, 2, 1);
  tabs_->addTab(fonts, U("Fonty"));
  // A click in either grid just changes the pictures; the choice boxes on the right are not moved
  // to the row's value.
  for (QTableWidget* grid : {lineGrid_, fontGrid_})
    connect(grid, &QTableWidget::cellClicked, this, [this](int, int) { ShowPictures(); });
  connect(faces_, &QComboBox::textActivated, this, [this, preview](const QString& face) {
    form_->ChooseFontFace(SelectedRow(fontGrid_) + 1, Oem(face));
    PaintFontPreview(*preview, face);
    Refresh();
  });

  auto* colours = new QWidget;
  auto* c = new QGridLayout(colours);
  colourGrid_ = Grid({U("KAVREL Farbe"), U("Pen DWG/DXF")});
  c->addWidget(colourGrid_, 0, 0, 2, 1);
  colourBox_ = new QComboBox;
  // These names do not depend on the bound settings, so the box is filled once here and Bind
  // leaves it alone.
  for (int n = 1; n <= 255; ++n) colourBox_->addItem(ColourName(n));
  c->addWidget(colourBox_, 0, 1);
  tabs_->addTab(colours, U("Barva"));
  connect(colourBox_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    form_->ChooseColour(SelectedRow(colourGrid_) + 1, index + 1);
    Refresh();
  });

  auto* layers = new QWidget;
  auto* ll = new QGridLayout(layers);
  interpret_ = new QCheckBox(U("KAVREL - &interpretovat řazení fólií"));
  all_ = new QCheckBox(U(" Zapsat &všechny fólie"));
  ll->addWidget(interpret_, 0, 0, 1, 3);
  ll->addWidget(all_, 1, 0, 1, 3);
  ll->addWidget(new QLabel(U("Přenést fólie:")), 2, 0);
  ll->addWidget(new QLabel(U("Nepřenesené fólie:")), 2, 2);
  on_ = new QListWidget;
  off_ = new QListWidget;
  on_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  off_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ll->addWidget(on_, 3, 0, 5, 1);
  ll->addWidget(off_, 3, 2, 5, 1);
  ll->setRowStretch(7, 1);
  const char* moves[] = {">>", ">", "<", "<<"};
  for (int i = 0; i < 4; ++i) {
    QPushButton* b = Button(moves[i], layers);
    // The buttons are kept so that LayerState can enable and disable them together with the lists.
    moveButtons_[i] = b;
    ll->addWidget(b, 3 + i, 1);
    // The captions are in a different order from the import dialog: 0 and 3 move all layers, 1 and
    // 2 the selected ones. Changing the caption array means changing these indexes too.
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (i == 0 || i == 3) form_->MoveAllLayers(i == 0);
      if (i == 1) form_->MoveLayers(true, Selected(on_));
      if (i == 2) form_->MoveLayers(false, Selected(off_));
      Refresh();
    });
  }
  tabs_->addTab(layers, U("Layer"));
  // This switch can alter which other layer controls are usable, so LayerState follows and reads
  // the form's flags again. The next check box works in the same way.
  connect(interpret_, &QCheckBox::clicked, this, [this](bool on) {
    form_->SetInterpretLayers(on);
    LayerState();
  });
  connect(all_, &QCheckBox::clicked, this, [this](bool on) {
    form_->SetAllLayers(on);
    LayerState();
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(U("Prototyp nastavení:")));
  dfg_ = new QLabel(U("Není načten žádný soubor."));
  bottom->addWidget(dfg_, 1);
  layout->addLayout(bottom);
  auto* buttons = new QHBoxLayout;
  QPushButton* load = Button("&Načíst", this);
  QPushButton* save = Button("&Uložit", this);
  QPushButton* reset = Button("&Nepožívat", this);
  QPushButton* ok = Button("&Ok", this);
  QPushButton* cancel = Button("&Storno", this);
  for (QPushButton* b : {load, save, reset, ok, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(load, &QPushButton::clicked, this, [this] {
    // Cancelling leaves the current file and tables as they are. Otherwise the name is set before
    // the tables are loaded, because LoadDxfMappingTables is given no file name of its own.
    const std::string chosen = OpenDfg(MappingFileName());
    if (chosen.empty()) return;
    SetMappingFileName(chosen);
    form_->dfgLabel = chosen;
    LoadDxfMappingTables();
    Refresh();
  });
  connect(save, &QPushButton::clicked, this, [this] {
    form_->SaveAssignment();
    Refresh();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    // A reset concerns the general page and the layer switches, which Refresh alone does not
    // redraw, so both are shown again; LayerState ends with a Refresh for the grids and lists.
    form_->ResetOptions();
    ShowOptions();
    LayerState();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    int page = -1;
    if (const int r = form_->BtnOk(&page)) Close(r);
    else if (page >= 0) tabs_->setCurrentIndex(4);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { Close(kExportAssignmentCancel); });
}

// The form lives as long as the program; each export binds its settings and fills the boxes anew.
void TAssignFormOutQt::Bind(TAssignFormOut& form) {
  using namespace dxf_forms_qt;
  form_ = &form;
  // Cleared so that closing the window without a button does not repeat the previous export's
  // answer.
  result = 0;
  form_->inform = &Inform;
  form_->askYesNoCancel = &AskYesNoCancel;
  form_->chooseSaveFile = &SaveDfg;
  TExportAssignmentModel& m = form_->Model();
  // The column titles can come from the model; each one that is missing falls back to its fixed
  // text.
  lineGrid_->setHorizontalHeaderLabels({Q(m.lineTypeHeaders.size() > 0 ? m.lineTypeHeaders[0] : "KAVREL"),
                                        Q(m.lineTypeHeaders.size() > 1 ? m.lineTypeHeaders[1] : "DXF")});
  // The dialog is reused, so the old names go first. The line types of the settings file are
  // listed before the program's own.
  lineBox_->clear();
  for (const std::string& name : m.dfgLineTypes) lineBox_->addItem(Q(name));
  for (const std::string& name : m.programLineTypes) lineBox_->addItem(Q(name));
  faces_->clear();
  for (const TExportFaceItem& item : m.faces) faces_->addItem(Q(item.face));
  dfg_->setText(U("Není načten žádný soubor."));
  ShowOptions();
  // LayerState also calls Refresh, which creates the grid rows; selecting row 0 before this would
  // find empty grids on the first showing.
  LayerState();
  for (QTableWidget* grid : {lineGrid_, fontGrid_, colourGrid_})
    if (grid->rowCount() > 0) grid->selectRow(0);
  tabs_->setCurrentIndex(0);
  ShowPictures();
}

// The general tab's controls from the settings; the spins' own signals would write them back.
void TAssignFormOutQt::ShowOptions() {
  using namespace dxf_forms_qt;
  // koordRound_ is set after the spin box. Without the blocker, the spin box's signal would run
  // SetKoord with the old rounding state and overwrite the form's value before it is read here.
  const QSignalBlocker koordBlock(koordSpin_), gradBlock(gradSpin_);
  version_->setCurrentText(Q(form_->versionText));
  koordOn_->setChecked(form_->koordOn);
  koordSpin_->setValue(form_->koordSpin);
  koordRound_->setChecked(form_->koordRound);
  gradOn_->setChecked(form_->gradOn);
  gradSpin_->setValue(form_->gradSpin);
  elements_->setChecked(form_->elements);
  shx_->setChecked(form_->shapeFiles);
  vectorLabel_->setVisible(form_->vectorVisible);
  for (int axis = 0; axis < 3; ++axis) {
    vector_[axis]->setText(Q(form_->vectorTexts[static_cast<std::size_t>(axis)]));
    vector_[axis]->setVisible(form_->vectorVisible);
  }
}

// Takes the checks and the enabled states from the form, which alone decides how the layer
// switches depend on each other, and then redraws the lists, since the switches may have changed
// them.
void TAssignFormOutQt::LayerState() {
  interpret_->setChecked(form_->interpretLayers);
  all_->setChecked(form_->allLayers);
  all_->setEnabled(form_->allLayersEnabled);
  on_->setEnabled(form_->listsEnabled);
  off_->setEnabled(form_->listsEnabled);
  for (QPushButton* b : moveButtons_) b->setEnabled(form_->moveButtonsEnabled);
  Refresh();
}

// Redraws grids, lists, file label and pictures from the model. The general page belongs to
// ShowOptions and the layer switches to LayerState, so a change there needs those methods instead.
void TAssignFormOutQt::Refresh() {
  using namespace dxf_forms_qt;
  if (!form_) return;
  const TExportAssignmentModel& m = form_->Model();
  auto fill = [](QTableWidget* grid, const std::vector<std::vector<std::string>>& rows) {
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      for (int col = 0; col < grid->columnCount() && col < static_cast<int>(rows[r].size()); ++col)
        SetCell(grid, r, col, rows[r][col]);
  };
  fill(lineGrid_, m.lineTypeRows);
  fill(fontGrid_, m.fontRows);
  fill(colourGrid_, m.colourRows);
  FillList(on_, m.layersOn);
  FillList(off_, m.layersOff);
  if (!form_->dfgLabel.empty()) dfg_->setText(Q(form_->dfgLabel));
  ShowPictures();
}

// The picture of the selected line type's DXF name and of the selected font; a font without one
// shows the face's preview.
void TAssignFormOutQt::ShowPictures() {
  if (!form_) return;
  const TExportAssignmentModel& m = form_->Model();
  // Column 1 holds the DXF name of the line type, while the font picture below goes by column 0.
  // With no row selected the name is empty and the picture is cleared.
  linePic_->setPixmap(dxf_forms_qt::LogoPicture(dxf_forms_qt::CellOf(m.lineTypeRows, lineGrid_->currentRow(), 1)));
  const QPixmap font = dxf_forms_qt::LogoPicture(dxf_forms_qt::CellOf(m.fontRows, fontGrid_->currentRow(), 0));
  fontPic_->setPixmap(font);
  fontPic_->setVisible(!font.isNull());
  preview_->setVisible(font.isNull());
}

// Stores the answer for ShowOnceMadeForm and ends exec() with the same code.
void TAssignFormOutQt::Close(int r) {
  result = r;
  done(r);
}

// The right button cancels and the middle one does the same as OK, except that it asks for no
// page. If BtnOk returns 0, the dialog stays open.
void TAssignFormOutQt::mouseReleaseEvent(QMouseEvent* event) {
  if (!form_) return TKvForm::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) {
    Close(kExportAssignmentCancel);
    return;
  }
  if (event->button() == Qt::MiddleButton) {
    if (const int r = form_->BtnOk()) Close(r);
    return;
  }
  TKvForm::mouseReleaseEvent(event);
}

// ---- The file dialogs' panels ----------------------------------------------------------------------

QWidget* MakeDxfOutPanel(TDlgDXFOut& form, QFileDialog& dialog) {
  using namespace dxf_forms_qt;
  // The panel is a child of the file dialog and is destroyed with it. The handlers below hold the
  // form by reference, so the form has to outlive the dialog.
  auto* panel = new QWidget(&dialog);
  panel->setObjectName(QStringLiteral("DlgDXFOut"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 0, 0, 0);
  auto* version = new QComboBox(panel);
  version->setObjectName(QStringLiteral("CBVersion"));
  for (const std::string& item : TDlgDXFOut::VersionItems()) version->addItem(Q(item));
  // The box's text may be one its list lacks ("AutoCad Version 2000" from the registry): an
  // editable box shows it, its field read-only so that only the list changes it.
  version->setEditable(true);
  version->lineEdit()->setReadOnly(true);
  version->setEditText(Q(form.versionText));
  auto* all = new QCheckBox(U("Zapsat všechny &fólie"), panel);
  all->setObjectName(QStringLiteral("CBAllLayers"));
  auto* elements = new QCheckBox(U("Rozpadnout 3D elementy"), panel);
  elements->setObjectName(QStringLiteral("CBElements"));
  auto* shx = new QCheckBox(U("Vytvořit shx soubory (vlastní definice čar)"), panel);
  shx->setObjectName(QStringLiteral("CBShx"));
  all->setChecked(form.allLayers);
  elements->setChecked(form.elements);
  shx->setChecked(form.shapeFiles);
  layout->addWidget(version);
  layout->addWidget(all);
  layout->addWidget(elements);
  layout->addWidget(shx);
  layout->addStretch(1);
  // Each change goes straight into the form, so nothing needs to be read from the panel when the
  // file dialog is accepted.
  QObject::connect(version, &QComboBox::textActivated, panel, [&form](const QString& t) { form.SetVersionText(Oem(t)); });
  QObject::connect(all, &QCheckBox::clicked, panel, [&form](bool on) { form.SetAllLayers(on); });
  QObject::connect(elements, &QCheckBox::clicked, panel, [&form](bool on) { form.SetElements(on); });
  QObject::connect(shx, &QCheckBox::clicked, panel, [&form](bool on) { form.SetShapeFiles(on); });
  return panel;
}

// Adds a source field and an open button beside the file list. List, field and form are linked in
// a chain: moving in the list fills the field, and a change of the field updates the form. As with
// the export panel, the form must outlive the dialog that owns the panel.
QWidget* MakeDxfInPanel(TDlgDXFIn& form, QFileDialog& dialog) {
  using namespace dxf_forms_qt;
  auto* panel = new QWidget(&dialog);
  panel->setObjectName(QStringLiteral("DlgDXFIn"));
  auto* layout = new QGridLayout(panel);
  layout->setContentsMargins(6, 0, 0, 0);
  layout->addWidget(new QLabel(U("Zdroj:"), panel), 0, 0, 1, 2);
  auto* edit = new QLineEdit(Q(form.edit), panel);
  edit->setObjectName(QStringLiteral("EdDXFFile"));
  edit->setMinimumWidth(180);
  auto* open = new QToolButton(panel);
  open->setObjectName(QStringLiteral("SBOpen"));
  open->setIcon(panel->style()->standardIcon(QStyle::SP_DialogOpenButton));
  open->setToolTip(U("Otevřít"));
  layout->addWidget(edit, 1, 0);
  layout->addWidget(open, 1, 1);
  layout->setRowStretch(2, 1);
  // The field follows the file under the cursor, and a name typed into it is the form's.
  QObject::connect(&dialog, &QFileDialog::currentChanged, edit, [edit](const QString& path) {
    // Folders are skipped, so the last file name stays in the field while the user walks through
    // directories.
    if (!path.isEmpty() && !QFileInfo(path).isDir()) edit->setText(path);
  });
  // textChanged also covers setText, so names taken from the list reach the form in the same way
  // as typed ones.
  QObject::connect(edit, &QLineEdit::textChanged, panel, [&form](const QString& t) { form.edit = Oem(t); });
  // The dialog goes to the field's file, in its folder, for the user to confirm.
  QObject::connect(open, &QToolButton::clicked, panel, [&dialog, edit] {
    // A path such as "C:/plans/a.dxf" is split into the folder "C:/plans" and the name "a.dxf". A
    // name without a folder is resolved against the current working directory, because
    // absolutePath() does so.
    const QFileInfo file(edit->text());
    if (edit->text().isEmpty()) return;
    dialog.setDirectory(file.absolutePath());
    // The bare name goes into the dialog's name field even before its list has read the folder.
    dialog.selectFile(file.fileName());
  });
  return panel;
}

// ---- Installing the views ---------------------------------------------------------------------------

namespace {
namespace dxf_forms_qt {

// The two assignment forms made once with the main window; tests and runs without one make a
// form for the showing.
struct TDxfOnceForms {
  // QPointer turns null when the main window deletes its child, so a later showing makes a
  // temporary dialog instead of using a deleted one.
  QPointer<TAssignFormQt> importForm;
  QPointer<TAssignFormOutQt> exportForm;
};
// A static inside the function is created at the first call, so the order in which other globals
// are set up does not matter.
TDxfOnceForms& DxfOnceForms() {
  static TDxfOnceForms forms;
  return forms;
}

template <class TForm, class TModel>
int ShowOnceMadeForm(QPointer<TForm>& once, TModel& model) {
  // Owns the dialog when no lasting one exists and deletes it on return. The result is copied into
  // the return value before that happens.
  std::unique_ptr<TForm> own;
  TForm* dialog = once.data();
  if (!dialog) {
    own = std::make_unique<TForm>(QApplication::activeWindow());
    dialog = own.get();
  }
  // The callers below keep the form on the stack, so the lasting dialog may hold its address for
  // this one showing only. Keep the order Bind, exec, Unbind, and let no early return slip in
  // between.
  dialog->Bind(model);
  dialog->exec();
  dialog->Unbind();
  return dialog->result;
}

// Joins the import code to the dialog: it wraps the model in a form for one showing and reports
// true for OK alone. The choices themselves are left in the model, which the form works on.
class TImportAssignmentQtView final : public TImportAssignmentView {
 public:
  bool Show(TImportAssignmentModel& model) override {
    TAssignForm form(model);
    // Must come before the dialog is shown, because Bind copies the form's texts and flags into
    // the widgets.
    form.FormShow();
    return ShowOnceMadeForm(DxfOnceForms().importForm, form) == kFormOk;
  }
};

class TExportAssignmentQtView final : public TExportAssignmentView {
 public:
  int ShowExportAssignment(TExportAssignmentModel& model) override {
    TAssignFormOut form(model);
    // The form takes one list of names with a flag in place of two lists: A switched on and B
    // switched off become (A, true), (B, false). The layers that are on come first.
    std::vector<std::pair<std::string, bool>> layers;
    for (const std::string& n : model.layersOn) layers.emplace_back(n, true);
    for (const std::string& n : model.layersOff) layers.emplace_back(n, false);
    form.FormShow(layers);
    // Any answer other than OK counts as cancel, including the 0 left when the window is closed
    // without a button.
    return ShowOnceMadeForm(DxfOnceForms().exportForm, form) == kExportAssignmentOk ? kExportAssignmentOk
                                                                                     : kExportAssignmentCancel;
  }
};

// Owns the progress window, which is made hidden together with the view, appears at the first
// Update and goes away when the view is destroyed.
class TProgressQtView final : public TProgressFormView {
 public:
  void Update(Tanzeige& model) override { form_.Show(model); }

 private:
  TProgressForm form_{QApplication::activeWindow()};
};

}  // namespace dxf_forms_qt
}  // namespace

// Can be called again: a dialog that still exists is kept. The main window becomes the parent and
// deletes both, so they are not to be deleted elsewhere.
void MakeDxfAssignmentForms(QWidget* mainWindow) {
  dxf_forms_qt::TDxfOnceForms& forms = dxf_forms_qt::DxfOnceForms();
  if (!forms.importForm) forms.importForm = new TAssignFormQt(mainWindow);
  if (!forms.exportForm) forms.exportForm = new TAssignFormOutQt(mainWindow);
}

// Registers factories and creates no window. Each factory call gives a new view, while the
// assignment dialogs behind the views are shared if MakeDxfAssignmentForms has made them.
void InstallDxfForms() {
  InstallImportAssignmentDialog([] { return std::make_unique<dxf_forms_qt::TImportAssignmentQtView>(); });
  InstallExportAssignmentDialog([] { return std::make_unique<dxf_forms_qt::TExportAssignmentQtView>(); });
  InstallProgressFormView([] { return std::make_unique<dxf_forms_qt::TProgressQtView>(); });
  // Works in two steps, since the form is known before the file dialog exists: the outer function
  // takes the form, and the one it returns builds the panel once the dialog is there. The returned
  // function refers to the form, so it must not be called after the form is gone.
  InstallDxfOutPanel([](TDlgDXFOut& form) -> platform::TFileDialogSidePanel {
    return [&form](QFileDialog& dialog) { return MakeDxfOutPanel(form, dialog); };
  });
  InstallDxfInPanel([](TDlgDXFIn& form) -> platform::TFileDialogSidePanel {
    return [&form](QFileDialog& dialog) { return MakeDxfInPanel(form, dialog); };
  });
}

}  // namespace kv
