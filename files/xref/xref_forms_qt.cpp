/*
 * Builds and runs two modal dialogs, one managing the loaded reference drawings and one for the
 * missing ones. The widgets hold no data of their own: each form asks its core object for rows,
 * shows them in the same order and passes selected row numbers back. After an action the lists are
 * refilled from the core object, which drops the selection. In the manager form, filling_ marks
 * the times when code rather than the user changes the widgets, so that their signals aren't
 * written back as edits. FormShow has to run before exec, since the constructors only lay out the
 * widgets.
 */
#include "files/xref/xref_forms_qt.h"

#include <QtGui/QColor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstring>

#include "database/drawing/line_types.h"
#include "display/pipeline/palette.h"
#include "files/folder_dialogs.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/text/length_parse.h"
#include "platform/text/qt_text.h"

namespace kv {
namespace {
namespace xref_forms {

// Source literals are UTF-8, unlike the drawing's own texts, which go through OemToQString.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Extended selection lets one action take several rows; the object name identifies the widget to
// lookups and style sheets.
QListWidget* NewList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(U(text), parent);
  button->setObjectName(name);
  return button;
}

// An empty list looks like a button face, one with rows like a window.
void SetEmptyLook(QListWidget* list) {
  QPalette p = list->palette();
  p.setColor(QPalette::Base, list->palette().color(list->count() == 0 ? QPalette::Button : QPalette::Window));
  if (list->count() > 0) p.setColor(QPalette::Base, Qt::white);
  list->setPalette(p);
}

}  // namespace xref_forms
}  // namespace

using namespace xref_forms;

// Lays out the form and connects its signals. The left column holds the references and their
// action buttons; the right one holds the four action lists, the layers and the highlight
// settings.
TXRefMgr::TXRefMgr(QWidget* owner) : QDialog(owner) {
  setObjectName("XRefMgr");
  setWindowTitle(U("Správa referenčních výkresů"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  auto* files = new QGroupBox(U("Referenční soubory"), this);
  files->setObjectName("XrefGroupBox");
  auto* filesLayout = new QVBoxLayout(files);
  xrefList_ = NewList(files, "XrefListBox");
  filesLayout->addWidget(xrefList_);
  auto* buttons = new QHBoxLayout;
  // The order of these rows and of listNames must follow the values of TXrefAction, because the
  // loop index is cast to the action. Moving one entry would put a caption on another action's
  // button.
  const char* names[4][3] = {{"RefreshButton", "Aktualizovat", "RefreshGroupBox"},
                             {"ReloadButton", "Nově načíst", "ReloadGroupBox"},
                             {"DeleteButton", "Vymazat", "DeleteGroupBox"},
                             {"BindButton", "Rozpadnout", "BindGroupBox"}};
  const char* listNames[4] = {"RefreshListBox", "ReloadListBox", "DeleteListBox", "BindListBox"};
  for (int i = 0; i < 4; ++i) {
    actionButtons_[i] = NewButton(files, names[i][0], names[i][1]);
    actionButtons_[i]->setEnabled(false);
    buttons->addWidget(actionButtons_[i]);
    const auto action = static_cast<TXrefAction>(i);
    // The action is captured by value, as the loop variable is gone by the time the button is
    // clicked.
    connect(actionButtons_[i], &QPushButton::clicked, this, [this, action] { QueueSelected(action); });
  }
  auto* all = NewButton(files, "BtnSelectAll", "Vše");
  buttons->addWidget(all);
  filesLayout->addLayout(buttons);
  grid->addWidget(files, 0, 0, 2, 1);
  auto* actions = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    auto* box = new QGroupBox(U(names[i][1]), this);
    box->setObjectName(names[i][2]);
    auto* layout = new QVBoxLayout(box);
    actionLists_[i] = NewList(box, listNames[i]);
    layout->addWidget(actionLists_[i]);
    // Places the four boxes two by two: index 2 goes to row 1, column 0, and index 3 to row 1,
    // column 1.
    actions->addWidget(box, i / 2, i % 2);
    const auto action = static_cast<TXrefAction>(i);
    connect(actionLists_[i], &QListWidget::itemDoubleClicked, this, [this, action] { UnqueueSelected(action); });
  }
  grid->addLayout(actions, 0, 1);
  layerBox_ = new QGroupBox(U("Fólie"), this);
  layerBox_->setObjectName("XrefNameGroupBox");
  auto* layerLayout = new QVBoxLayout(layerBox_);
  layerList_ = NewList(layerBox_, "LayerListBox");
  layerLayout->addWidget(layerList_);
  auto* onOff = new QHBoxLayout;
  layerOn_ = NewButton(layerBox_, "LayerOnButton", "Zap");
  layerOff_ = NewButton(layerBox_, "LayerOffButton", "Vyp");
  onOff->addWidget(layerOn_);
  onOff->addWidget(layerOff_);
  layerLayout->addLayout(onOff);
  grid->addWidget(layerBox_, 1, 1);
  colorGroup_ = new QGroupBox(this);
  colorGroup_->setObjectName("ColorGroupBox");
  auto* colorLayout = new QGridLayout(colorGroup_);
  colorCheck_ = new QCheckBox(U("Zvýraznit"), colorGroup_);
  colorCheck_->setObjectName("ColorCheckBox");
  colorLayout->addWidget(colorCheck_, 0, 0);
  auto* colorBox = new QGroupBox(U("Barva"), colorGroup_);
  colorBox->setObjectName("ColorBox");
  auto* colorBoxLayout = new QHBoxLayout(colorBox);
  colorCombo_ = new QComboBox(colorBox);
  colorCombo_->setObjectName("ColorComboBox");
  colorPanel_ = new QFrame(colorBox);
  colorPanel_->setObjectName("ColorPanel");
  colorPanel_->setMinimumSize(24, 20);
  colorPanel_->setAutoFillBackground(true);
  colorBoxLayout->addWidget(colorCombo_);
  colorBoxLayout->addWidget(colorPanel_);
  colorLayout->addWidget(colorBox, 1, 0);
  auto* linetypeBox = new QGroupBox(U("Typ čáry"), colorGroup_);
  linetypeBox->setObjectName("LinetypeBox");
  auto* linetypeLayout = new QGridLayout(linetypeBox);
  linetypeCombo_ = new QComboBox(linetypeBox);
  linetypeCombo_->setObjectName("LinetypeComboBox");
  lineSpacing_ = new QLineEdit(linetypeBox);
  lineSpacing_->setObjectName("LineSpacing");
  auto* spacingLabel = new QLabel(U("Rozměry"), linetypeBox);
  spacingLabel->setObjectName("SpacingLabel");
  linetypeLayout->addWidget(linetypeCombo_, 0, 0, 1, 2);
  linetypeLayout->addWidget(spacingLabel, 1, 0);
  linetypeLayout->addWidget(lineSpacing_, 1, 1);
  colorLayout->addWidget(linetypeBox, 2, 0);
  grid->addWidget(colorGroup_, 2, 1);
  auto* bottom = new QHBoxLayout;
  auto* ok = NewButton(this, "OkayButton", "Ok");
  auto* cancel = NewButton(this, "CancelButton", "Storno");
  apply_ = NewButton(this, "ApplyButton", "Převzít");
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  bottom->addWidget(apply_);
  grid->addLayout(bottom, 3, 0, 1, 2);

  connect(xrefList_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!filling_) XrefListClick();
  });
  connect(all, &QPushButton::clicked, this, [this] {
    // When all rows are already selected, selectAll changes nothing and no selection signal comes,
    // so the click is also handled explicitly. The count check keeps an empty list from enabling
    // the action buttons.
    xrefList_->selectAll();
    if (xrefList_->count() > 0) XrefListClick();
  });
  connect(layerOn_, &QPushButton::clicked, this, [this] { LayerOnOff(true); });
  connect(layerOff_, &QPushButton::clicked, this, [this] { LayerOnOff(false); });
  // itemChanged also fires when the code sets a check mark, hence the guard. The row in the list
  // serves as the layer's index in the manager.
  connect(layerList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) manager_.SetLayerShown(layerList_->row(item), item->checkState() == Qt::Checked);
  });
  // toggled fires for changes made by code as well, which HighlightChange filters out through
  // filling_. The combo boxes use activated, which comes from the user's choice alone, and
  // editingFinished isn't raised by setText.
  connect(colorCheck_, &QCheckBox::toggled, this, [this] { HighlightChange(); });
  connect(colorCombo_, &QComboBox::activated, this, [this] { HighlightChange(); });
  connect(linetypeCombo_, &QComboBox::activated, this, [this] { HighlightChange(); });
  connect(lineSpacing_, &QLineEdit::editingFinished, this, [this] { HighlightChange(); });
  connect(apply_, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
  // Storno closes the form without calling Apply on the manager.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the selected rows in ascending order. They mean something to the manager just as long as
// the list still matches its rows, so they must be taken before a refill.
std::vector<int> TXRefMgr::Selected(QListWidget* list) const {
  std::vector<int> rows;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Rebuilds the reference list and the four action lists from the manager, then the details of the
// current item.
void TXRefMgr::ShowLists() {
  filling_ = true;
  xrefList_->clear();
  for (const TXrefItem& item : manager_.Rows()) xrefList_->addItem(platform::OemToQString(item.text));
  for (int i = 0; i < 4; ++i) {
    actionLists_[i]->clear();
    for (const TXrefItem& item : manager_.Queued(static_cast<TXrefAction>(i)))
      actionLists_[i]->addItem(platform::OemToQString(item.text));
    SetEmptyLook(actionLists_[i]);
    // The refilled list has no selected row, so the actions stay disabled until the next
    // selection.
    actionButtons_[i]->setEnabled(false);
  }
  SetEmptyLook(xrefList_);
  // Cleared before ShowCurrent, which sets and clears the same flag itself; the flag doesn't count
  // nested use.
  filling_ = false;
  ShowCurrent();
}

// Fills both combo boxes so that an entry's index equals the colour or line type number, with 0
// for "Ponechat". Other methods store the index directly, so no entry may be skipped or sorted.
// The boxes are filled before the manager's rows because ShowCurrent picks entries from them.
void TXRefMgr::FormShow() {
  colorCombo_->clear();
  colorCombo_->addItem(U("Ponechat"));
  for (int c = 1; c <= 15; ++c) {
    const char* raw = Sys().colourNames[c - 1];
    // A colour name takes up to 8 bytes and may fill them without a terminator, so its length is
    // bounded. A blank name for colour 7 becomes "Color 7", which keeps the index in step.
    const QString name = platform::OemToQString(std::string_view(raw, strnlen(raw, 8))).trimmed();
    colorCombo_->addItem(name.isEmpty() ? QStringLiteral("Color %1").arg(c) : name);
  }
  for (int c = 16; c <= 255; ++c) colorCombo_->addItem(QStringLiteral("Color %1").arg(c));
  linetypeCombo_->clear();
  linetypeCombo_->addItem(U("Ponechat"));
  for (int t = 1; t <= kLastLoadedLineType; ++t) {
    TShortString name;
    GetLineTypeName(name, t);
    // The first unnamed type after number 4 ends the list. Types 1 to 4 are added even when
    // nameless, so later indexes don't shift.
    if (t > 4 && name.View().empty()) break;
    linetypeCombo_->addItem(platform::OemToQString(name.View()));
  }
  manager_.Fill();
  ShowLists();
}

// Shows the manager's current item, or hides the layer and highlight boxes when there is none.
void TXRefMgr::ShowCurrent() {
  const TXrefItem* item = manager_.CurrentItem();
  layerBox_->setVisible(item != nullptr);
  colorGroup_->setVisible(item != nullptr);
  if (!item) {
    layerList_->clear();
    return;
  }
  // Setting check marks and the check box below raises signals that would otherwise write the
  // shown values back to the manager as edits.
  filling_ = true;
  layerList_->clear();
  for (const TXrefLayerRow& layer : item->layers) {
    auto* row = new QListWidgetItem(platform::OemToQString(layer.name), layerList_);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(layer.shown ? Qt::Checked : Qt::Unchecked);
  }
  layerOn_->setEnabled(!item->layers.empty());
  layerOff_->setEnabled(!item->layers.empty());
  const bool on = item->edited.hilite != 0;
  colorCheck_->setChecked(on);
  // Numbers outside the list are drawn to its ends. std::clamp needs an upper bound of at least 0,
  // which holds once FormShow has added "Ponechat".
  colorCombo_->setCurrentIndex(std::clamp<int>(item->edited.colour, 0, colorCombo_->count() - 1));
  linetypeCombo_->setCurrentIndex(std::clamp<int>(item->edited.lineType, 0, linetypeCombo_->count() - 1));
  colorCombo_->setEnabled(on);
  linetypeCombo_->setEnabled(on);
  lineSpacing_->setEnabled(on);
  QPalette p = colorPanel_->palette();
  // Colour 0 keeps the original colours, so there is no sample to show and the panel blends into
  // the form.
  if (on && item->edited.colour != 0) {
    const std::uint32_t rgb = PaletteColourToRGB(item->edited.colour);
    // Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    p.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    colorPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  } else {
    p.setColor(QPalette::Window, palette().color(QPalette::Button));
    colorPanel_->setFrameStyle(QFrame::NoFrame);
  }
  colorPanel_->setPalette(p);
  // The spacing comes from the manager's shared memory, not from the item, so it is the same for
  // whichever reference is shown.
  lineSpacing_->setText(
      platform::OemToQString(FormatLengthForInput(CurrentLengthUnitSystem(), XrefManagerMemory().spacing).View()));
  filling_ = false;
}

// Hands the selection to the manager, which decides the current item that ShowCurrent then
// displays.
void TXRefMgr::XrefListClick() {
  for (QPushButton* b : actionButtons_) b->setEnabled(true);
  manager_.Select(Selected(xrefList_));
  ShowCurrent();
}

void TXRefMgr::QueueSelected(TXrefAction action) {
  // The rows are read before ShowLists, because the refill drops the selection.
  manager_.Queue(action, Selected(xrefList_));
  ShowLists();
  xrefList_->setFocus();
}

void TXRefMgr::UnqueueSelected(TXrefAction action) {
  // A double click takes back all selected rows of that action's list, not just the one clicked.
  manager_.Unqueue(action, Selected(ActionList(action)));
  ShowLists();
  xrefList_->setFocus();
}

void TXRefMgr::LayerOnOff(bool on) {
  // The guard silences itemChanged, and the manager is told directly instead, once per selected
  // row, even where the check mark already had the wanted state.
  filling_ = true;
  for (int i = 0; i < layerList_->count(); ++i) {
    if (!layerList_->item(i)->isSelected()) continue;
    layerList_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    manager_.SetLayerShown(i, on);
  }
  filling_ = false;
}

// Passes the highlight controls to the manager as one set, then redraws them, which also enables
// or disables the inputs to match the check box.
void TXRefMgr::HighlightChange() {
  if (filling_) return;
  double spacing = 0;
  const std::string typed = lineSpacing_->text().toStdString();
  // Empty or unreadable input gives no value rather than a spacing of 0; ShowCurrent then replaces
  // the typed text with the remembered spacing.
  const bool parsed = !typed.empty() && ParseLengthInput(typed, CurrentLengthUnitSystem(), spacing);
  // A combo box without a choice reports -1, which is raised to 0, the "Ponechat" entry.
  manager_.SetHighlight(colorCheck_->isChecked(), static_cast<std::int16_t>(std::max(0, colorCombo_->currentIndex())),
                        static_cast<std::int16_t>(std::max(0, linetypeCombo_->currentIndex())),
                        parsed ? std::optional<float>(static_cast<float>(spacing)) : std::nullopt);
  const int row = manager_.Current();
  ShowCurrent();
  if (row >= 0 && row < xrefList_->count()) {
    // ShowCurrent has cleared the flag, so it is set again; otherwise reselecting the row could
    // run XrefListClick and select anew in the manager.
    filling_ = true;
    xrefList_->item(row)->setSelected(true);
    filling_ = false;
  }
}

// Remembers the highlight settings, lets the manager carry out its work, and rebuilds the lists
// from the state it is left in.
void TXRefMgr::BtnApplyClick() {
  TXrefManagerMemory& memory = XrefManagerMemory();
  memory.highlight = colorCheck_->isChecked();
  memory.colour = static_cast<std::int16_t>(std::max(0, colorCombo_->currentIndex()));
  memory.lineType = static_cast<std::int16_t>(std::max(0, linetypeCombo_->currentIndex()));
  manager_.Apply();
  ShowLists();
}

void TXRefMgr::BtnOkClick() {
  // The form is hidden first, so it isn't on screen while the changes are applied; accept() then
  // closes it with the accepted result.
  hide();
  BtnApplyClick();
  accept();
}

// Lays out the missing-references form; its two action buttons follow the selection, while OK
// merely closes it.
TXRefOrphan::TXRefOrphan(QWidget* owner) : QDialog(owner) {
  setObjectName("XRefOrphan");
  setWindowTitle(U("Zjištěna nesprávná reference"));
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  auto* panelLayout = new QHBoxLayout(panel);
  list_ = NewList(panel, "ListBox1");
  panelLayout->addWidget(list_);
  auto* buttons = new QVBoxLayout;
  repath_ = NewButton(panel, "RepathButton", "Nové nastavení cesty");
  delete_ = NewButton(panel, "DeleteButton", "Vymazat");
  buttons->addWidget(repath_);
  buttons->addWidget(delete_);
  buttons->addStretch();
  panelLayout->addLayout(buttons);
  layout->addWidget(panel);
  auto* done = NewButton(this, "DoneButton", "OK");
  layout->addWidget(done, 0, Qt::AlignRight);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    repath_->setEnabled(!list_->selectedItems().isEmpty());
    delete_->setEnabled(!list_->selectedItems().isEmpty());
  });
  connect(repath_, &QPushButton::clicked, this, [this] { BtnRepathClick(); });
  connect(delete_, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

std::vector<int> TXRefOrphan::Selected() const {
  std::vector<int> rows;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Also serves as the refresh after each action: the rows are collected anew and the buttons
// disabled, as nothing is selected yet.
void TXRefOrphan::FormShow() {
  orphans_.Fill();
  list_->clear();
  for (const TXrefOrphanRow& row : orphans_.Rows()) list_->addItem(platform::OemToQString(row.text));
  repath_->setEnabled(false);
  delete_->setEnabled(false);
  SetEmptyLook(list_);
}

void TXRefOrphan::BtnRepathClick() {
  std::string folder = OemNameToSystem(OrphanRepathFolder());
  std::string oem;
  // A chosen folder whose name can't be converted to OEM is treated like a cancelled dialog. The
  // fallback is assigned afresh because the conversion may already have touched oem.
  if (!BrowseFolder(folder) || !SystemNameToOem(folder, oem)) {
    oem = OrphanRepathFolder();
  } else if (!oem.empty() && oem.back() != '/' && oem.back() != '\\') {
    // A chosen folder gets a closing separator if it lacks one, so D:\REF becomes D:\REF\, while
    // D:\REF/ stays as it is.
    oem += '\\';
  }
  orphans_.Repath(Selected(), oem);
  FormShow();
}

void TXRefOrphan::BtnDeleteClick() {
  // Row numbers refer to the list as last filled, so the form is refilled straight after the
  // deletion.
  orphans_.Delete(Selected());
  FormShow();
}

// The form and its manager live on the stack, so queued actions that weren't applied are gone when
// exec returns.
void ShowXrefManager(QWidget* owner) {
  TXRefMgr form(owner);
  form.FormShow();
  form.exec();
}

// FormShow collects the missing references before the modal loop starts; the constructor leaves
// the list empty.
void ShowOrphanForm(QWidget* owner) {
  TXRefOrphan form(owner);
  form.FormShow();
  form.exec();
}

}  // namespace kv
