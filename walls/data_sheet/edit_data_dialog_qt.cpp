/*
 * Shows the items of an element's data sheet in a Qt window and hands keys, clicks and field exits
 * to the TElementDataEditor, which supplies the texts and states to show. It runs either as a tool
 * window beside the drawing or, through RunModal, as a modal dialog on a nested event loop. A
 * non-null loop_ marks the modal run and decides where keys, closing and field exits go. While
 * filling_ is set, the window is writing its own controls and their events are not reported to the
 * editor.
 */
#include "walls/data_sheet/edit_data_dialog_qt.h"

#include <QtCore/QEventLoop>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "foundation/files/paths.h"
#include "platform/files/ini_file.h"
#include "platform/text/qt_text.h"
#include "shell/dialogs/own_controls_qt.h"

namespace kv {
namespace {

constexpr const char* kBoundsSection = "EDITDATADLG";
constexpr int kDesignLeft = 552, kDesignTop = 112, kDefaultWidth = 270, kDefaultHeight = 501;
constexpr int kToolBarHeight = 28;
constexpr int kClientWidth = 262, kClientHeight = 557;
constexpr int kRowStep = 24;
constexpr int kLabelLeft = 46, kLabelTop = 20;
constexpr int kComboLeft = 2, kComboWidth = 42;
constexpr int kEditLeft = 143, kEditWidth = 114, kEditHeight = 22, kEditTop = 16;
constexpr int kLinkButtonWidth = 16;
constexpr int kUserInfoHeight = 73;
// Items 8, 10, ... recompute what follows them when they are left.
constexpr int kDialogExitItems[] = {8, 10, 12, 14, 16, 18, 20, 23, 26};

// The row (1 to 16) that carries item n; 0 for the items without a control.
int RowOfItem(int n) {
  // The leading 0 lets the table be indexed by the one-based item number. Two items can share a
  // row, as 7 and 8 do in row 5; items 21, 24, 27 and 30 have none.
  static constexpr int kRows[kDataSheetItems + 1] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6,  6,  7,  7,  8,  8,  9, 9,
                                                     10, 10, 11, 11, 0, 12, 12, 0, 13, 13, 0, 14, 14, 0, 15, 15, 16};
  return n >= 1 && n <= kDataSheetItems ? kRows[n] : 0;
}

// A stored text that is no number, or too large for an int, makes std::stoi throw, and the
// fallback is used for that one value.
int ReadBound(const platform::TIniFile& ini, const char* key, int fallback) {
  try {
    return std::stoi(ini.ReadString(kBoundsSection, key, std::to_string(fallback)));
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

// The result 0 means the key is none of those the editor deals with, and callers then leave it to
// Qt.
int EditDataVirtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab: return kVkTab;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_F1: return kVkF1;
    case Qt::Key_F2: return kVkF2;
    case Qt::Key_F10: return kVkF10;
    default: return 0;
  }
}

TDlgEditData::TDlgEditData(TElementDataEditor& editor, QWidget* owner, std::string iniFileName)
    : TKvForm(owner), editor_(editor), iniFileName_(iniFileName.empty() ? IniFileName() : std::move(iniFileName)) {
  setObjectName("DlgEditData");
  setWindowTitle("EditData");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  // The controls must exist before ModalDress, which uses their pointers unchecked.
  Build();
  ReadBounds();
  ModalDress(false);
  // The form sees every key first, Tab too, before the focus moves on.
  installEventFilter(this);
}

TDlgEditData::~TDlgEditData() {
  if (loop_ != nullptr) loop_->exit(0);
  // The bounds are saved here and nowhere else, so the file gets the window's last place and size.
  WriteBounds();
}

void TDlgEditData::Build() {
  toolBar_ = new QToolBar(QString::fromUtf8("EditData funkce"), this);
  toolBar_->setObjectName("Toolbar971");
  toolBar_->setGeometry(0, 0, kClientWidth, kToolBarHeight);
  toolBar_->setMovable(false);
  select_ = new QToolButton(toolBar_);
  select_->setObjectName("SelectEntities");
  select_->setText(QString::fromUtf8("Výběr"));
  select_->setToolTip(QString::fromUtf8("Vyberte typ stavebního elementu <tab>"));
  select_->setFixedWidth(100);
  change_ = new QToolButton(toolBar_);
  change_->setObjectName("ChangeEntities");
  change_->setText(QString::fromUtf8("Změny"));
  change_->setToolTip(QString::fromUtf8("Změna aktivního elementu <backspace>"));
  change_->setFixedWidth(100);
  toolBar_->addWidget(select_);
  toolBar_->addWidget(change_);
  connect(select_, &QToolButton::clicked, this, [this] { editor_.SelectClicked(); });
  connect(change_, &QToolButton::clicked, this, [this] { editor_.ChangeClicked(); });

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel2");
  panel->setGeometry(0, kToolBarHeight, kClientWidth, kClientHeight - kToolBarHeight);
  for (int row = 1; row <= 16; ++row) {
    QLabel* label = new QLabel(panel);
    label->setObjectName(QString("Label%1").arg(row));
    label->setGeometry(row == 15 ? 48 : kLabelLeft, kLabelTop + kRowStep * (row - 1) - 2, kEditLeft - kLabelLeft - 2, 18);
    labels_[static_cast<std::size_t>(row - 1)] = label;
  }
  for (int n = 1; n <= kDataSheetItems; ++n) {
    const int row = RowOfItem(n);
    // Each row lies 24 below the one before: item 8 in row 5 gets 16 + 24 * 4 = 112.
    const int top = kEditTop + kRowStep * (row - 1);
    if (EditDataControlOf(n) == TEditDataControl::combo) {
      const int i = EditDataComboIndex(n);
      QComboBox* combo = new QComboBox(panel);
      combo->setObjectName(QString("ComboBox%1").arg(i));
      combo->setGeometry(kComboLeft, top, kComboWidth, kEditHeight);
      combo->installEventFilter(this);
      // Combos are stored by their own running index, edit fields by item number.
      combos_[static_cast<std::size_t>(i - 1)] = combo;
    } else if (EditDataControlOf(n) == TEditDataControl::edit) {
      auto* edit = new TEdit_Field(panel);
      edit->setObjectName(QString("Edit%1").arg(n));
      edit->setGeometry(kEditLeft, top, kEditWidth, kEditHeight);
      edit->SetButtonWidth(kLinkButtonWidth);
      // With the filter installed, eventFilter sees the field's keys before the field does, and
      // its FocusOut, from which the exit items are recomputed.
      edit->installEventFilter(this);
      edit->onEditFieldEvent = [this, n](int& key, Qt::KeyboardModifiers) {
        const int vk = EditDataVirtualKey(key);
        // A key the editor has taken is set to 0 so that the field does not act on it as well.
        if (!filling_ && vk != 0 && editor_.EditFieldKey(n, vk)) key = 0;
      };
      edit->onButtonClick = [this, n] { editor_.LinkButton(n); };
      edits_[static_cast<std::size_t>(n - 1)] = edit;
    }
  }
  ok_ = new QPushButton(QString::fromUtf8("OK"), panel);
  ok_->setObjectName("ButtonOK");
  ok_->setGeometry(49, 406, 82, 25);
  cancel_ = new QPushButton(QString::fromUtf8("Storno"), panel);
  cancel_->setObjectName("ButtonCancel");
  cancel_->setGeometry(139, 406, 82, 25);
  // In a Qt dialog an auto-default button can be pressed by Enter typed in another control;
  // neither button should end the edit that way.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { EndModal(true); });
  connect(cancel_, &QPushButton::clicked, this, [this] { EndModal(false); });

  userInfo_ = new QWidget(this);
  userInfo_->setObjectName("PUserInfo");
  auto* image = new QLabel(userInfo_);
  image->setObjectName("ImgInfo");
  image->setGeometry(8, 24, 24, 24);
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
  auto* text = new QLabel(userInfo_);
  text->setObjectName("LUserInfo");
  text->setWordWrap(true);
  text->setGeometry(40, 12, 209, 49);
  text->setText(QString::fromUtf8("Zadání pevného bodu stavebního dílu: Strana (vnější) nebo střed(vnitřní)"));
  userInfo_->hide();
}

QComboBox* TDlgEditData::ComboForItem(int n) const {
  const int i = EditDataComboIndex(n);
  return i > 0 ? combos_[static_cast<std::size_t>(i - 1)] : nullptr;
}

void TDlgEditData::ReadBounds() {
  platform::TIniFile ini;
  // The result may be ignored: without a file, each bound falls back to its design value.
  ini.Load(iniFileName_);
  setGeometry(ReadBound(ini, "Left", kDesignLeft), ReadBound(ini, "Top", kDesignTop),
              ReadBound(ini, "Width", kDefaultWidth), ReadBound(ini, "Height", kDefaultHeight));
}

void TDlgEditData::WriteBounds() {
  platform::TIniFile ini;
  // When the file does not load nothing is written, so it is not replaced by one holding the
  // bounds alone.
  if (!ini.Load(iniFileName_)) return;
  // geometry() leaves out the window frame, as the setGeometry call in ReadBounds does, so the
  // window does not drift from one run to the next.
  const QRect r = geometry();
  ini.WriteStrings({{kBoundsSection, "Left", std::to_string(r.left())},
                    {kBoundsSection, "Top", std::to_string(r.top())},
                    {kBoundsSection, "Width", std::to_string(r.width())},
                    {kBoundsSection, "Height", std::to_string(r.height())}});
  ini.Save();
}

void TDlgEditData::ModalDress(bool modal) {
  ok_->setVisible(modal);
  cancel_->setVisible(modal);
  select_->setEnabled(!modal);
  change_->setEnabled(!modal);
  if (!modal) {
    // The link buttons of these three items go when the modal run ends; ShowItems sets them again
    // on a rebuild. The pointers are not checked, so 2, 5 and 32 have to remain edit items.
    for (int n : {2, 5, 32}) EditForItem(n)->SetButtonFormat(TButtonFormat::bfNone);
  }
}

void TDlgEditData::ShowItems(const std::vector<TEditDataItemView>& items, bool rebuildCombos) {
  // Hiding or disabling the control that has the focus makes Qt send it a FocusOut. Without the
  // flag, eventFilter would report that to the editor as the user leaving the field.
  filling_ = true;
  for (int n = 1; n <= kDataSheetItems && n <= static_cast<int>(items.size()); ++n) {
    const TEditDataItemView& v = items[static_cast<std::size_t>(n - 1)];
    if (QComboBox* combo = ComboForItem(n)) {
      if (rebuildCombos && !v.operators.empty()) {
        combo->clear();
        for (const std::string& op : v.operators) combo->addItem(QString::fromStdString(op));
      }
      const int at = combo->findText(platform::OemToQString(v.text));
      // A text missing from the list selects the first entry on a rebuild; on a mere redraw the
      // present choice stays.
      combo->setCurrentIndex(at >= 0 ? at : (rebuildCombos ? 0 : combo->currentIndex()));
      combo->setVisible(v.visible);
      combo->setEnabled(v.enabled);
      continue;
    }
    TEdit_Field* edit = EditForItem(n);
    if (edit == nullptr) continue;
    edit->setText(platform::OemToQString(v.text));
    edit->setVisible(v.visible);
    edit->setEnabled(v.enabled);
    edit->setReadOnly(v.readOnly);
    QPalette palette = edit->palette();
    // Fields that cannot be edited take the palette's button colour. Only the Base role is
    // changed, so that colour is still there at the next switch.
    palette.setColor(QPalette::Base, v.enabled && !v.readOnly ? QColor(Qt::white) : palette.color(QPalette::Button));
    edit->setPalette(palette);
    edit->setToolTip(platform::OemToQString(v.hint));
    // The allowed characters and the link button belong to the sheet's setup, and a redraw leaves
    // them as they are.
    if (rebuildCombos) {
      edit->SetCharAllowed(platform::OemToQString(v.allowedChars).toStdU16String());
      edit->SetButtonFormat(v.linkButton ? TButtonFormat::bfLink : TButtonFormat::bfNone);
    }
  }
  filling_ = false;
}

void TDlgEditData::ShowSheet(const std::string& caption, const std::vector<std::string>& labels,
                             const std::vector<TEditDataItemView>& items, bool edit) {
  setWindowTitle(platform::OemToQString(caption));
  // Rows beyond the given labels are blanked, or they would keep the previous sheet's text.
  for (std::size_t row = 0; row < labels_.size(); ++row)
    labels_[row]->setText(row < labels.size() ? platform::OemToQString(labels[row]) : QString());
  // The edit flag decides whether the combo lists, allowed characters and link buttons are set up
  // anew or left.
  ShowItems(items, edit);
}

void TDlgEditData::RedrawItems(const std::vector<TEditDataItemView>& items) { ShowItems(items, false); }

void TDlgEditData::SetToolButtons(bool selectEnabled, bool changeEnabled) {
  select_->setEnabled(selectEnabled);
  change_->setEnabled(changeEnabled);
}

void TDlgEditData::ShowWindow() {
  // This is read before show(), which may itself make this window the active one.
  QWidget* focus = QApplication::activeWindow();
  show();
  // The keyboard stays with the drawing window.
  if (focus != nullptr && focus != this) focus->activateWindow();
}

void TDlgEditData::HideWindow() { hide(); }

// Blocks until EndModal stops the nested loop, while events go on being handled. The loop lives on
// this stack frame, so loop_ has to be cleared before returning; the null also switches keys and
// closing back to the tool window's behaviour.
bool TDlgEditData::RunModal(TElementDataEditor&) {
  ModalDress(true);
  setWindowModality(Qt::ApplicationModal);
  show();
  activateWindow();
  QEventLoop loop;
  loop_ = &loop;
  // False from the start, so a loop that ends without EndModal counts as cancelled.
  modalOk_ = false;
  loop.exec();
  loop_ = nullptr;
  // Hidden first, because Qt does not apply a change of modality to a visible window.
  hide();
  setWindowModality(Qt::NonModal);
  ModalDress(false);
  return modalOk_;
}

// OK and F10 arrive here with true; Storno, Esc and the close button with false. The focus is
// dropped while loop_ is still set, since eventFilter calls EditExit only during a modal run. The
// exit call merely asks the loop to stop, and RunModal does the rest.
void TDlgEditData::EndModal(bool ok) {
  if (loop_ == nullptr) return;
  // The field being left counts before the edit ends.
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  modalOk_ = ok;
  loop_->exit(0);
}

bool TDlgEditData::ControlText(int n, bool combos, std::string& text) {
  if (QComboBox* combo = ComboForItem(n)) {
    // A caller that wants edit fields only gets false for a combo item, with text untouched.
    if (!combos) return false;
    text = platform::QStringToOem(combo->currentText());
    return true;
  }
  TEdit_Field* edit = n >= 1 && n <= kDataSheetItems ? EditForItem(n) : nullptr;
  if (edit == nullptr) return false;
  text = platform::QStringToOem(edit->text());
  return true;
}

void TDlgEditData::ShowUserInfo(bool shown) {
  // The strip is placed along the bottom edge at each call, so it follows a height changed since
  // the last one.
  userInfo_->setGeometry(0, height() - kUserInfoHeight, width(), kUserInfoHeight);
  userInfo_->setVisible(shown);
}

bool TDlgEditData::FormKey(QKeyEvent* event) {
  const int vk = EditDataVirtualKey(event->key());
  // A key held with Shift, Ctrl or Alt is not a command here and goes on to the control.
  if (vk == 0 || event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  if (loop_ != nullptr) {
    if (vk == kVkEscape || vk == kVkF10) {
      EndModal(vk == kVkF10);
      return true;
    }
    // In a modal run the remaining keys belong to the focused field, whose own handler offers them
    // to the editor.
    return false;
  }
  return editor_.FormKey(vk);
}

bool TDlgEditData::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the key from the control. A refused key goes on to it and may be offered
  // again when it reaches the form.
  if (event->type() == QEvent::KeyPress && FormKey(static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::FocusOut && !filling_ && loop_ != nullptr) {
    for (int n : kDialogExitItems) {
      // Only fields listed in kDialogExitItems report being left, and only in a modal run. The
      // event itself still passes on, so the control completes its loss of focus.
      if (watched == EditForItem(n)) editor_.EditExit(n);
    }
  }
  return TKvForm::eventFilter(watched, event);
}

void TDlgEditData::keyPressEvent(QKeyEvent* event) {
  if (FormKey(event)) return;
  // Esc does not close the window: only its close button leaves the command.
  if (event->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(event);
}

void TDlgEditData::closeEvent(QCloseEvent* event) {
  // Closing a modal run cancels it. Otherwise the editor is told through CloseQuery, and its
  // answer does not hold the window open, because the event is accepted either way.
  if (loop_ != nullptr) {
    EndModal(false);
  } else {
    editor_.CloseQuery();
  }
  event->accept();
}

}  // namespace kv
