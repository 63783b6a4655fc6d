/*
 * A modal Qt dialog for browsing building elements, which is a view on a TCommonBtlBrowser holding
 * the state and the decisions. Actions, double clicks, Enter and drops are passed to the browser;
 * Refresh copies its state back into the widgets, and the browser reaches the form through its
 * On... callbacks. The tree's selection reaches the browser with a delay, so FlushTreeSelection
 * runs before input that depends on it. The dialog closes once ModalResult is set. Window places
 * are loaded on showing and saved on hiding, and the preview device opens after the first layout.
 */
#include "catalogue/browser/browser_form_qt.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

#include "catalogue/browser/property_frames_qt.h"
#include "catalogue/browser/tree_widget_qt.h"
#include "catalogue/browser/window_settings.h"
#include "display/devices/gdt_dll_qt.h"
#include "foundation/files/paths.h"
#include "platform/desktop/drop_target_qt.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace browser_form {

// The length is passed along, so the view need not end in a null; the tooltip half of a hint, cut
// out of a longer text, does not.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
// The browser's header, description and frame errors are in the OEM code page, while its captions,
// combo entries and status text are UTF-8. Mixing up the two spoils the accented letters.
QString Oem(std::string_view oem) { return U(platform::OemToUtf8(oem)); }
// The way back, for the description the user typed, which the browser keeps in the OEM code page.
std::string ToOem(const QString& text) { return platform::Utf8ToOem(text.toStdString()); }

// The rows of the table are found by the value of the TBtlAction, so a new action needs its row at
// the same position. The image is a case number of ActionImage.
struct TActionText {
  const char* caption;
  const char* hint;  // short|long
  int image;
};

// Captions, hints and images of the actions, in TBtlAction order.
constexpr TActionText kActionTexts[kBtlActionCount] = {
    {"Konec s výběrem",
     "Konec s výběrem tohoto stavebního elementu|Ukončení dialogu s výběrem aktuálního stavebního elementu.", 0},
    {"Konec bez výběru", "Konec bez výběru stavebního elementu|Ukončení dialogu bez výběru stavebního elementu.", 0},
    {"Vytvoření kategorie", "Vytvoření nové kategorie|Vytvoření nové kategorie", 4},
    {"Přejmenování kategorie", "Přejmenování kategorie|Přejmenování aktivní kategorie", 5},
    {"Vymazání kategorie", "Vymazání kategorie|Vymazání aktivní kategorie", 6},
    {"Vytvoření stavebního elementu",
     "Vytvoření nového st. elementu|vytvoření nového stavebního elementu, založeného na parametrech aktuálně "
     "vybraného st. elementu.",
     1},
    {"Úprava stavebního elementu", "Úprava stavebního elementu|Úprava aktuálně vybraného stavebního elementu.", 2},
    {"Vymazání stavebního elementu", "Vymazání stavebního elementu|Vymazání vybraného stavebního elementu", 3},
    {"Přiřazení ikony", "Přiřazení ikony|Aktivní kategorii přiřadí vybraný obrázek s  ikonou", 7},
    {"Uložit vztah", "Uložení vztahu ke stěně|Uložení vztahu ostění k aktivní stěně", 8},
    {"Nápověda", "Nápověda|Vyvolání nápovědy pro editor stavebních elementů", 0},
};

// The nine pictures of the actions, drawn here: a tick, item new/edit/delete (a brick with a
// mark), category new/rename/delete (a folder with a mark), an icon picture, a link.
QIcon ActionImage(int index) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const auto mark = [&p](int kind) {
    p.setPen(QPen(kind == 2 ? QColor(200, 0, 0) : QColor(0, 120, 0), 2));
    if (kind == 0) {  // plus
      p.drawLine(11, 9, 11, 15);
      p.drawLine(8, 12, 14, 12);
    } else if (kind == 1) {  // pencil
      p.drawLine(8, 15, 15, 8);
    } else {  // cross
      p.drawLine(8, 9, 14, 15);
      p.drawLine(14, 9, 8, 15);
    }
  };
  switch (index) {
    case 0:
      p.setPen(QPen(QColor(0, 130, 0), 2));
      p.drawLine(3, 8, 7, 12);
      p.drawLine(7, 12, 13, 4);
      break;
    case 1:
    case 2:
    case 3:
      p.setPen(Qt::black);
      p.setBrush(QColor(190, 90, 60));
      p.drawRect(1, 2, 10, 7);
      // Images 1, 2 and 3 become marks 0, 1 and 2: plus, pencil and cross. The folders do the same
      // from 4, so image 6 gets mark 2, the cross.
      mark(index - 1);
      break;
    case 4:
    case 5:
    case 6:
      p.setPen(Qt::black);
      p.setBrush(QColor(235, 200, 80));
      p.drawRect(1, 3, 11, 8);
      mark(index - 4);
      break;
    case 7:
      p.setPen(Qt::black);
      p.setBrush(QColor(120, 170, 230));
      p.drawRect(2, 2, 12, 12);
      p.setBrush(QColor(60, 150, 60));
      p.drawEllipse(5, 6, 6, 6);
      break;
    // Takes image 8, the link, and also any number without a case of its own.
    default:
      p.setPen(QPen(QColor(60, 60, 160), 2));
      p.drawEllipse(2, 5, 7, 6);
      p.drawEllipse(7, 5, 7, 6);
      break;
  }
  return QIcon(pixmap);
}

// A delay of 0 still goes through the event loop: the choice runs after the handler of the click
// or key has returned.
constexpr int kChooseDelayMs = 0;

}  // namespace browser_form
}  // namespace

// The steps depend on each other: the layout puts the actions into bars and menus, and the
// callbacks and the background colour need the tree the layout makes. The form keeps a reference
// to the browser, which must outlive it because the destructor still uses it.
TBtlBrowserForm::TBtlBrowserForm(TCommonBtlBrowser& browser, QWidget* owner) : TKvForm(owner), browser_(browser) {
  setWindowTitle(browser_form::U(browser.Caption()));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumSize(640, 480);
  resize(640, 480);
  // Files from a file manager and links from a browser (also as link files) arrive as the main
  // window's do; a drop bringing files hands no address.
  dropTarget_ = new platform::TamDropTarget(this);
  // A new drop clears the flag, and files that arrive set it again. While it is set OnDropUrl
  // passes over an address, so a drop that brings both is handled once, as files.
  dropTarget_->OnDrop = [this] { droppedFiles_ = false; };
  dropTarget_->OnDropFiles = [this](const std::vector<std::string>& files) {
    droppedFiles_ = true;
    DropFiles(files);
  };
  dropTarget_->OnDropUrl = [this](const std::string& url) {
    if (!droppedFiles_) DropUrl(url);
  };
  BuildActions();
  BuildLayout();
  settings_ = std::make_unique<TBtlSettings>(HomeDirectory() + "Kavrel32.ini");
  SetBrowserDefaults(*settings_);
  // The browser names its section, so browsers with different sections keep separate window places
  // in the one file.
  settings_->SetSection(browser.SettingsSection());

  browser.OnVisible = [this](bool shown) { setVisible(shown); };
  // Without a current item there is no label to edit and the call does nothing.
  browser.OnEditSelectedNode = [this] {
    if (QTreeWidgetItem* item = tree_->currentItem()) tree_->editItem(item);
  };
  // The tree's selection (50 ms after it changed), an item edited or a preview shown.
  browser.OnStateChanged = [this] {
    // Refresh changes widgets, and such a change can report a new state. The flag keeps that
    // report from starting a second Refresh inside the first.
    if (!refreshing_) Refresh();
  };
  {
    const QColor base = tree_->palette().color(QPalette::Base);
    browser.TreeBackground = {static_cast<std::uint8_t>(base.red()), static_cast<std::uint8_t>(base.green()),
                              static_cast<std::uint8_t>(base.blue())};
  }
  // A cancelled file dialog returns an empty string, which the browser receives as the file name.
  browser.OnPickIconFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(), "Windows Bitmap (*.bmp)").toStdString();
  };
  // Just an explicit Yes confirms; closing the box counts as No. The text arrives in the ANSI code
  // page, as that of the error box does.
  browser.OnConfirm = [this](const std::string& ansi) {
    return QMessageBox::question(this, windowTitle(), browser_form::U(platform::AnsiToUtf8(ansi)),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  browser.OnErrorBox = [this](const std::string& ansi) {
    QMessageBox::critical(this, windowTitle(), browser_form::U(platform::AnsiToUtf8(ansi)));
  };
  Refresh();
}

// The device belongs to the preview widget, which as a child goes after this body. The browser
// lets go of it first and then it is closed, so nothing draws on a closed device.
TBtlBrowserForm::~TBtlBrowserForm() {
  if (browser_.PreviewAttached()) {
    browser_.DetachPreviewDevice();
    preview_->Device().Close();
  }
  // All six callbacks capture this form, while the browser lives on. A callback left in place
  // would run on a destroyed object.
  browser_.OnVisible = nullptr;
  browser_.OnEditSelectedNode = nullptr;
  browser_.OnPickIconFile = nullptr;
  browser_.OnConfirm = nullptr;
  browser_.OnErrorBox = nullptr;
  browser_.OnStateChanged = nullptr;
}

// The loop number is at once the row in the text table, the index in actions_ and the TBtlAction
// value, so the three must keep the same order.
void TBtlBrowserForm::BuildActions() {
  for (int a = 0; a < kBtlActionCount; ++a) {
    const browser_form::TActionText& t = browser_form::kActionTexts[a];
    auto* action = new QAction(browser_form::ActionImage(t.image), browser_form::U(t.caption), this);
    const std::string_view hint = t.hint;
    // The part before the bar becomes the tooltip and the rest the status text. Without a bar find
    // returns npos: the first substr takes the whole hint, and npos + 1 wraps to 0, so the second
    // does too.
    const std::size_t bar = hint.find('|');
    action->setToolTip(browser_form::U(hint.substr(0, bar)));
    // The long part goes to the status bar.
    action->setStatusTip(browser_form::U(hint.substr(bar + 1)));
    QObject::connect(action, &QAction::triggered, this, [this, a] { RunAction(static_cast<TBtlAction>(a)); });
    // The dialog has a status bar of its own and shows the text there itself. The bar is made
    // later, in BuildLayout, but no action can be hovered before that.
    QObject::connect(action, &QAction::hovered, this, [this, action] { status_->showMessage(action->statusTip()); });
    actions_[a] = action;
    // With the context set below, a shortcut works inside the widgets that hold the action. Adding
    // it to the form makes the whole dialog such a widget and not just the toolbars.
    addAction(action);
  }
  // Both edit actions share F2. Qt triggers neither while both are enabled, so the key depends on
  // the browser enabling at most one of them at a time.
  actions_[AEditCat]->setShortcut(Qt::Key_F2);
  actions_[AEditItem]->setShortcut(Qt::Key_F2);
  for (QAction* a : actions_) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// From top to bottom: two toolbars, a splitter and the status bar. The splitter has the tree above
// the preview on its left and the pages above the buttons on its right. The widgets are filled
// later by Refresh.
void TBtlBrowserForm::BuildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bars = new QHBoxLayout;
  tools_ = new QToolBar(this);
  tools_->setIconSize(QSize(16, 16));
  for (TBtlAction a : {ANewItem, AEditItem, ADelItem, ARemoveRelation}) tools_->addAction(actions_[a]);
  tools_->addSeparator();
  for (TBtlAction a : {ANewCat, AEditCat, ADelCat}) tools_->addAction(actions_[a]);
  tools_->addSeparator();
  tools_->addAction(actions_[AEditImage]);
  previewBar_ = new QToolBar(this);
  combo_ = new QComboBox(previewBar_);
  combo_->setFixedWidth(145);
  previewBar_->addWidget(combo_);
  // The activated signal comes from the user's choice and not from code, so refilling the combo in
  // Refresh does not call the browser again.
  QObject::connect(combo_, &QComboBox::activated, this, [this](int index) {
    browser_.DetailComboChanged(index);
    Refresh();
  });
  bars->addWidget(tools_);
  bars->addWidget(previewBar_);
  bars->addStretch();
  outer->addLayout(bars);

  splitProperties_ = new QSplitter(Qt::Horizontal, this);
  splitProperties_->setHandleWidth(7);
  splitProperties_->setOpaqueResize(true);
  splitItems_ = new QSplitter(Qt::Vertical, splitProperties_);
  splitItems_->setHandleWidth(7);
  auto* itemsPane = new QWidget(splitItems_);
  auto* itemsLayout = new QVBoxLayout(itemsPane);
  itemsLayout->setContentsMargins(0, 0, 0, 0);
  itemsLayout->setSpacing(0);
  // The header: the category's icon and name in one framed strip.
  auto* headerStrip = new QFrame(itemsPane);
  headerStrip->setFrameShape(QFrame::StyledPanel);
  headerStrip->setFixedHeight(22);
  auto* headerLayout = new QHBoxLayout(headerStrip);
  headerLayout->setContentsMargins(5, 1, 5, 1);
  headerLayout->setSpacing(5);
  headerIcon_ = new QLabel(headerStrip);
  headerIcon_->setFixedSize(16, 16);
  header_ = new QLabel(headerStrip);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  headerLayout->addWidget(headerIcon_);
  headerLayout->addWidget(header_, 1);
  itemsLayout->addWidget(headerStrip);
  // With a tree model the widget mirrors it; without one a plain empty tree takes its place and
  // catalogueTree_ is not set. Code that needs the mirror tests catalogueTree_, while tree_ can be
  // used in both cases.
  if (TCommonBtlTreeView* model = browser_.FTreeView()) {
    catalogueTree_ = new TBtlTreeWidget(*model, itemsPane);
    tree_ = catalogueTree_;
  } else {
    tree_ = new QTreeWidget(itemsPane);
    tree_->setHeaderHidden(true);
  }
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->installEventFilter(this);
  itemsLayout->addWidget(tree_);
  QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { PostChoose(); });
  itemMenu_ = new QMenu(this);
  for (TBtlAction a : {ANewItem, AEditItem, ADelItem}) itemMenu_->addAction(actions_[a]);
  // Whether the menu gets this entry is settled once, here. The action's visibility is renewed by
  // each Refresh.
  if (browser_.Visible(ARemoveRelation)) {
    itemMenu_->addSeparator();
    itemMenu_->addAction(actions_[ARemoveRelation]);
  }
  categoryMenu_ = new QMenu(this);
  for (TBtlAction a : {ANewCat, AEditCat, ADelCat}) categoryMenu_->addAction(actions_[a]);
  categoryMenu_->addSeparator();
  categoryMenu_->addAction(actions_[AEditImage]);
  // The browser says which menu fits the selection; for any other value none opens. The position
  // of the signal counts from the tree's viewport and is therefore mapped from there.
  QObject::connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = browser_.TreePopup == TBtlPopup::kItems      ? itemMenu_
                  : browser_.TreePopup == TBtlPopup::kCategory ? categoryMenu_
                                                               : nullptr;
    if (menu) menu->exec(tree_->viewport()->mapToGlobal(at));
  });
  preview_ = new TGdtDLL(splitItems_);
  preview_->setContextMenuPolicy(Qt::CustomContextMenu);
  preview_->installEventFilter(this);
  previewMenu_ = new QMenu(this);
  QObject::connect(preview_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu is rebuilt at each opening, so its captions, ticks and enabled state are those of
    // the moment. Clearing also deletes the former actions, which the menu owns.
    previewMenu_->clear();
    for (const TBtlPreviewEntry& entry : browser_.PreviewMenu) {
      QAction* a = previewMenu_->addAction(browser_form::U(entry.caption));
      a->setCheckable(true);
      a->setChecked(entry.checked);
      a->setEnabled(browser_.PreviewDetailEnabled);
      // The tag is copied because the entry is a reference into the browser's list, which may have
      // changed by the time the action runs.
      const int tag = entry.tag;
      QObject::connect(a, &QAction::triggered, this, [this, tag] {
        browser_.PreviewMenuClick(tag);
        Refresh();
      });
    }
    previewMenu_->exec(preview_->mapToGlobal(at));
  });
  splitItems_->addWidget(itemsPane);
  splitItems_->addWidget(preview_);
  splitItems_->setSizes({315, 140});

  auto* properties = new QWidget(splitProperties_);
  auto* propsLayout = new QVBoxLayout(properties);
  pages_ = new QTabWidget(properties);
  auto* attributes = new QWidget(pages_);
  auto* attributesLayout = new QVBoxLayout(attributes);
  auto* propsBox = new QGroupBox(browser_form::U("Vlastnosti"), attributes);
  frameBox_ = propsBox;
  auto* propsLayoutBox = new QVBoxLayout(propsBox);
  propsLayoutBox->setContentsMargins(2, 2, 2, 2);
  // A browser without an item frame leaves the box empty; ShowFrame tests for that.
  if (TFrameCustomBtlProps* frame = browser_.FPropsFrame()) {
    props_ = new TBtlPropsFrame(*frame, propsBox);
    props_->OnError = [this](const std::string& oem) {
      QMessageBox::critical(this, windowTitle(), browser_form::Oem(oem));
    };
    QObject::connect(props_->EdName(), &QLineEdit::editingFinished, this, [this] {
      // The item's new name shows in the tree at once.
      if (TCommonBtlTreeView* model = browser_.FTreeView(); model != nullptr && model->Selected() != nullptr &&
                                                             browser_.FSelectedItem != nullptr) {
        // The name is taken from the selected item and not from the edit field, so the tree shows
        // what the item really holds. Mirror then brings the changed node text into the widget.
        model->Selected()->Text = browser_.FSelectedItem->Name;
        if (catalogueTree_ != nullptr) catalogueTree_->Mirror();
      }
    });
    propsLayoutBox->addWidget(props_);
  }
  attributesLayout->addWidget(propsBox);
  auto* hintBox = new QGroupBox(browser_form::U("Popis"), attributes);
  auto* hintLayout = new QVBoxLayout(hintBox);
  hint_ = new QPlainTextEdit(hintBox);
  hint_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  hint_->installEventFilter(this);
  hintLayout->addWidget(hint_);
  attributesLayout->addWidget(hintBox);
  pages_->addTab(attributes, browser_form::U("Atributy"));
  // Just the jamb browsers have these pages. The wall page is there for each of them, the opening
  // page when the browser has such a frame; ShowFrame refreshes both through pageFrames_.
  if (auto* jamb = dynamic_cast<TJambBrowserBase*>(&browser_)) {
    // The active wall and opening, shown as the item frames show them, not to be edited.
    const auto page = [this](TFrameCustomBtlProps& shown, const std::string& caption) {
      auto* frame = new TBtlPropsFrame(shown, pages_);
      frame->setEnabled(false);
      pageFrames_.push_back(frame);
      pages_->addTab(frame, browser_form::U(caption));
    };
    page(jamb->ActiveWallFrame, "Aktivní stěna");
    if (jamb->ActiveOpeningFrame) page(*jamb->ActiveOpeningFrame, jamb->OpeningPageCaption);
  }
  propsLayout->addWidget(pages_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(browser_form::U("Ok"), properties);
  auto* cancel = new QPushButton(browser_form::U("Storno"), properties);
  auto* help = new QPushButton(browser_form::U("Nápověda"), properties);
  // The buttons trigger the actions instead of closing the dialog themselves, so Ok and Storno
  // take the same path through RunAction as everything else.
  QObject::connect(ok, &QPushButton::clicked, actions_[AOk], &QAction::trigger);
  QObject::connect(cancel, &QPushButton::clicked, actions_[ACancel], &QAction::trigger);
  // A push button does not follow an action's state by itself. Refresh enables or disables the
  // action, and this signal carries the change over to the button.
  QObject::connect(actions_[AOk], &QAction::changed, ok, [ok, this] { ok->setEnabled(actions_[AOk]->isEnabled()); });
  help->setEnabled(false);
  ok->setObjectName("BtnOk");
  cancel->setObjectName("BtnCancel");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  propsLayout->addLayout(buttons);
  splitProperties_->addWidget(splitItems_);
  splitProperties_->addWidget(properties);
  // Starting shares, 640 together like the form's least width; the splitter fits them to the room
  // it has. Stored splitter places replace them once the form is shown.
  splitProperties_->setSizes({265, 375});
  outer->addWidget(splitProperties_, 1);
  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  outer->addWidget(status_);
}

// Brings the model's selection up to the widget's current item; without it an action could work on
// the node selected before. Nothing happens without a model or when that node is selected already.
void TBtlBrowserForm::FlushTreeSelection() {
  // A click and at once Enter, a double click or an action: the node under the cursor is the one
  // meant, whatever the change delay has passed on so far.
  TCommonBtlTreeView* model = browser_.FTreeView();
  if (model == nullptr || catalogueTree_ == nullptr) return;
  TBtlTreeNode* node = TBtlTreeWidget::NodeOf(tree_->currentItem());
  if (node != nullptr && node != model->Selected()) model->Select(node);
}

// The order matters: the typed description is handed over while its own item is still the selected
// one, and just then may the selection move. After the action the widgets are refreshed, and last
// the dialog closes if the action set a result.
void TBtlBrowserForm::RunAction(TBtlAction a) {
  // The description is the item's until another is shown.
  if (hint_->isEnabled()) browser_.MemoHintExit(browser_form::ToOem(hint_->toPlainText()));
  FlushTreeSelection();
  browser_.Run(a);
  Refresh();
  EndIfDone();
}

// Choosing can close the dialog, so it is put off until the event being handled is over. With the
// form as the timer's context the call is dropped if the form is gone by then.
void TBtlBrowserForm::PostChoose() {
  QTimer::singleShot(browser_form::kChooseDelayMs, this, [this] {
    FlushTreeSelection();
    browser_.ChooseItem();
    EndIfDone();
  });
}

// The browser ends the dialog by setting ModalResult; while that is kBtlResultNone the dialog
// stays open. It is therefore called after each step that may set a result.
void TBtlBrowserForm::EndIfDone() {
  if (browser_.ModalResult != kBtlResultNone) done(browser_.ModalResult);
}

void TBtlBrowserForm::ShowFrame() {
  if (props_ != nullptr) props_->Refresh();
  for (TBtlPropsFrame* page : pageFrames_) page->Refresh();
  // Disabling the box disables all fields inside it, whatever state they have of their own.
  frameBox_->setEnabled(browser_.FrameEnabled);
}

// Copies one way, from the browser to the widgets. Text still unsaved in the description is
// overwritten, so it must have been handed over before, as RunAction does.
void TBtlBrowserForm::Refresh() {
  refreshing_ = true;
  for (int a = 0; a < kBtlActionCount; ++a) {
    actions_[a]->setEnabled(browser_.Enabled(static_cast<TBtlAction>(a)));
    actions_[a]->setVisible(browser_.Visible(static_cast<TBtlAction>(a)));
  }
  combo_->clear();
  for (const std::string& entry : browser_.DetailComboItems) combo_->addItem(browser_form::U(entry));
  // Set after the entries, since clearing the combo loses its current index.
  combo_->setCurrentIndex(browser_.DetailComboIndex);
  combo_->setEnabled(browser_.PreviewDetailEnabled);
  const TCommonBtlTreeView* model = browser_.FTreeView();
  header_->setText(browser_form::Oem(browser_.HeaderText));
  const QIcon icon = model != nullptr ? CategoryIcon(*model, browser_.HeaderImage) : QIcon();
  headerIcon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
  hint_->setPlainText(browser_form::Oem(browser_.MHint));
  // Disabling the description while it has the focus makes it lose that focus. The eventFilter
  // ignores the loss while refreshing_ is set; otherwise the text just loaded would be handed back
  // as if it had been typed.
  hint_->setEnabled(browser_.MHintEnabled);
  ShowFrame();
  // An empty status text leaves the former message standing.
  if (!browser_.StatusText.empty()) status_->showMessage(browser_form::U(browser_.StatusText));
  refreshing_ = false;
}

// Watches three widgets: Enter in the tree chooses the item, a resized preview is drawn again, and
// a description that loses the focus is handed to the browser.
bool TBtlBrowserForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // While a label is edited its editor has the keys, not the tree.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PostChoose();
      // The key ends here, so it does not also press the dialog's default button.
      return true;
    }
  }
  if (watched == preview_ && event->type() == QEvent::Resize) {
    // The control's new size is the driver's once its own handler ran: draw after it.
    QTimer::singleShot(0, this, [this] { browser_.PreviewResize(); });
  }
  if (watched == hint_ && event->type() == QEvent::FocusOut && !refreshing_) {
    browser_.MemoHintExit(browser_form::ToOem(hint_->toPlainText()));
  }
  return TKvForm::eventFilter(watched, event);
}

// Reached by Escape or the window's close button. The cancel action runs just when the browser has
// no result yet, so a result already set is kept and ShowModal returns it.
void TBtlBrowserForm::reject() {
  if (browser_.ModalResult == kBtlResultNone) browser_.Run(ACancel);
  TKvForm::reject();
  done(kBtlResultCancelled);
}

void TBtlBrowserForm::DropFiles(const std::vector<std::string>& files) {
  // An empty drop is ignored before the selection is touched.
  if (files.empty()) return;
  // The node under the cursor is the one the drop is for.
  FlushTreeSelection();
  browser_.FilesDropped(files);
}

void TBtlBrowserForm::DropUrl(const std::string& url) {
  if (url.empty()) return;
  FlushTreeSelection();
  browser_.UrlDropped(url);
}

// The numbers set here are the start values that Read may replace. An exception on the way leaves
// the form at the place and size it has.
void TBtlBrowserForm::LoadWindowSettings() {
  std::int32_t left = 0, top = 0, width = 640, height = 480;
  try {
    settings_->Read(left, top, width, height);
    // Without a screen a desktop of 1024 by 768 is assumed for the check.
    const QRect desktop = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    settings_->Validate(left, top, width, height, desktop.width(), desktop.height());
    // The form is not made smaller than 640 by 480: a stored 500 by 400 opens at 640 by 480.
    setGeometry(left, top, std::max(width, 640), std::max(height, 480));
    // Both values are read here, inside the try. The timer's function runs later, when this try no
    // longer catches anything.
    const int splitV = settings_->ReadSplitV(), splitH = settings_->ReadSplitH();
    // Once the new bounds are laid out the panes share what the splitters then hold.
    QTimer::singleShot(0, this, [this, splitV, splitH] {
      // The total of the panes stays the same and the second one gets the rest: with 633 in all
      // and a first pane of 265 it gets 368. If the stored value is as large as the total or
      // larger, the splitter is left alone, so the second pane cannot be squeezed to nothing.
      const auto place = [](QSplitter* splitter, int first) {
        const QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int size : sizes) total += size;
        if (total > first) splitter->setSizes({first, total - first});
      };
      place(splitProperties_, splitV);
      place(splitItems_, splitH);
    });
  } catch (const std::exception&) {
    // Settings that cannot be read leave the defaults.
  }
}

// Stores the size of the first pane of each splitter, the value LoadWindowSettings puts back. A
// splitter without panes would give 0.
void TBtlBrowserForm::SaveWindowSettings() {
  try {
    settings_->Write(x(), y(), width(), height());
    settings_->WriteSplitV(splitProperties_->sizes().value(0));
    settings_->WriteSplitH(splitItems_->sizes().value(0));
  } catch (const std::exception&) {
    // A place that cannot be written is not worth a box.
  }
}

// Tried once in the life of the form, even when it fails, because the form can be shown several
// times. Without a tree or driver the dialog works on without a preview.
void TBtlBrowserForm::OpenPreview() {
  if (previewTried_) return;
  previewTried_ = true;
  // The preview: the graphics driver on a control of its own, the program's device meanwhile. It
  // is opened once the control has its laid-out size, which the driver takes at its opening.
  if (browser_.FTreeView() != nullptr && preview_->LoadGraphicsDriver("VEZUR32")) {
    // Starts as a failure, so the device is attached just when Init itself reports 0.
    std::int16_t status = -1;
    preview_->Device().Init(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    if (status == 0) browser_.AttachPreviewDevice(&preview_->Device());
  }
}

// Runs at each showing, also when the browser hides the form and shows it again through OnVisible.
// The hiding saved the place that is read back here.
void TBtlBrowserForm::showEvent(QShowEvent* event) {
  TKvForm::showEvent(event);
  LoadWindowSettings();
  // After the place and splitters the settings gave (queued before this).
  QTimer::singleShot(0, this, [this] { OpenPreview(); });
  tree_->setFocus();
}

void TBtlBrowserForm::hideEvent(QHideEvent* event) {
  // Saved on hiding rather than in the destructor, while the splitters still exist with their
  // sizes.
  SaveWindowSettings();
  TKvForm::hideEvent(event);
}

// The form was built for one browser and works on that one, so the argument is not used. The
// widgets are brought up to date before the dialog starts its own event loop.
int TBtlBrowserForm::ShowModal(TCommonBtlBrowser& browser) {
  (void)browser;
  Refresh();
  const int result = exec();
  // The browser's own result comes first. Without one, the 0 with which Qt reports a rejected
  // dialog becomes kBtlResultCancelled, and any other code is returned as it is.
  return browser_.ModalResult != kBtlResultNone ? browser_.ModalResult : (result == 0 ? kBtlResultCancelled : result);
}

// Hands out a function that makes the form, so the caller deals with the TBtlBrowserView interface
// and not with Qt. The caller owns the view it gets.
TBtlBrowserViewMaker BtlBrowserFormMaker() {
  return [](TCommonBtlBrowser& browser) -> std::unique_ptr<TBtlBrowserView> {
    QWidget* owner = nullptr;
    // With several main windows the last one found becomes the owner; with none the dialog has no
    // owner.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMainWindow*>(w)) owner = w;
    }
    return std::make_unique<TBtlBrowserForm>(browser, owner);
  };
}

}  // namespace kv
