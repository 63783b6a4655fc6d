/*
 * Puts the icon bars on Qt tool bars. A TIconsState fills a bar through TIconToolBarView, which
 * stores each item's index on its button as a tag; a click hands that tag back to the state, which
 * runs the item's actions. TKvIconBars makes and frees bars when its TIconBarsState asks, and
 * keeps bars and submenu entries in two lists that share one index. TContextIconBar puts itself
 * behind the icon-bar port for its lifetime, and TIconBarsOfWindow builds all of this for one main
 * window.
 */
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <stdexcept>

#include "engine/input/event_gate.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"
#include "shell/tool_windows/icon_bar_qt.h"

namespace kv {
namespace {

// The sum for both sides of the glyph: a 16 pixel glyph gives a 24 pixel button.
constexpr int kIconGlyphMargin = 8;
constexpr int kIconPathSlotOfBars = 23;
// Used on buttons for the item's index and on button groups for the group's number.
constexpr char kIconTagProperty[] = "kvIconTag";

// The context-icon option follows the bar once the system record exists.
void IconNoteContextShown(bool shown) {
  // SwitchIconMenu refuses to switch while this flag is off, so a hidden context bar is not
  // loaded.
  if (HasSystemVariables()) Sys().keyFileFlag = shown;
}

}  // namespace

QImage IconDefaultGlyph() {
  // Drawn once: a framed tile with a dot, plain enough to read as "no picture".
  static const QImage glyph = [] {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawEllipse(QPoint(8, 8), 3, 3);
    return image;
  }();
  return glyph;
}

// ---- The view over a tool bar ------------------------------------------------------------------------

TIconToolBarView::TIconToolBarView(QToolBar* bar, TIconsState& state, TIconActionTarget* actions)
    : bar_(bar), state_(state), actions_(actions) {
  // The destructor writes to the state again, so the state has to outlive the view.
  state_.SetToolBar(this);
}

TIconToolBarView::~TIconToolBarView() { state_.SetToolBar(nullptr); }

// Calls nest: LoadFile opens one update and LoadMenu a second inside it. Painting stops at the
// first and resumes when the outer one ends.
void TIconToolBarView::BeginUpdate() {
  if (depth_++ == 0) bar_->setUpdatesEnabled(false);
}

// An end without a begin is ignored, so the depth cannot fall below zero.
void TIconToolBarView::EndUpdate() {
  if (depth_ > 0 && --depth_ == 0) bar_->setUpdatesEnabled(true);
}

void TIconToolBarView::ClearButtons() {
  // The bar's actions own the buttons; clearing them frees the buttons as well.
  bar_->clear();
  buttons_.clear();
  // The groups are children of the bar, not of its actions, so clear() leaves them. They go here,
  // so that the next menu starts its group numbers afresh.
  for (QButtonGroup* g : groups_) delete g;
  groups_.clear();
}

void TIconToolBarView::SetCaption(std::string_view ansi) { bar_->setWindowTitle(platform::AnsiToQString(ansi)); }

void TIconToolBarView::AddSeparator() { bar_->addSeparator(); }

// The tag is the item's index in the state's list, separators counted; ButtonDown, ToggleButton
// and the click handler find the item by it.
bool TIconToolBarView::AddButton(const TIconButtonLook& look) {
  QImage glyph;
  if (!look.glyphPath.empty()) glyph.load(QString::fromStdString(look.glyphPath));
  // Covers both an empty path and a picture that failed to load, as the image is null in either
  // case.
  if (glyph.isNull()) glyph = IconDefaultGlyph();
  auto* button = new QToolButton(bar_);
  button->setProperty(kIconTagProperty, look.tag);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  // Checkable even without a group, since ToggleItem may latch such a button.
  button->setCheckable(true);
  button->setIcon(QIcon(QPixmap::fromImage(glyph)));
  button->setIconSize(glyph.size());
  button->setFixedSize(glyph.width() + kIconGlyphMargin, glyph.height() + kIconGlyphMargin);
  if (!look.hint.empty()) button->setToolTip(platform::AnsiToQString(look.hint));
  button->setEnabled(look.enabled);
  // A group is made when its number first turns up and is found again by that number. Zero and
  // negative numbers mean no group.
  if (look.group > 0) {
    QButtonGroup* group = nullptr;
    for (QButtonGroup* g : groups_)
      if (g->property(kIconTagProperty).toInt() == look.group) group = g;
    if (!group) {
      group = new QButtonGroup(bar_);
      group->setProperty(kIconTagProperty, look.group);
      group->setExclusive(true);
      groups_.push_back(group);
    }
    group->addButton(button);
    // Set after the button has joined the group: if two items of a group ask to be down, the later
    // one releases the earlier.
    button->setChecked(look.down);
  }
  // Copied out of look, which is a reference the click handler would outlive.
  const int tag = look.tag;
  const bool grouped = look.group > 0;
  QObject::connect(button, &QToolButton::clicked, button, [this, button, tag, grouped](bool checked) {
    // Without a group a click does not latch the button; only ToggleItem does.
    if (!grouped) button->setChecked(!checked);
    // The target is read at the click, so SetActions also works for buttons already made; with
    // none set a click runs nothing.
    if (actions_) state_.RunItemActions(tag, *actions_);
  });
  if (!bar_->addWidget(button)) {
    delete button;
    return false;
  }
  // Positions here skip separators while tags count them: with a separator as second item, the
  // button of tag 2 stands at position 1.
  buttons_.emplace_back(button);
  return true;
}

// Gives 1 for down, 0 for up and -1 when no button has the tag, as for a separator's index.
int TIconToolBarView::ButtonDown(int tag) {
  for (const QPointer<QToolButton>& b : buttons_)
    if (b && b->property(kIconTagProperty).toInt() == tag) return b->isChecked() ? 1 : 0;
  return -1;
}

// Returns the state after the change; false also when no button has the tag.
bool TIconToolBarView::ToggleButton(int tag) {
  bool now = false;
  for (const QPointer<QToolButton>& b : buttons_) {
    if (!b || b->property(kIconTagProperty).toInt() != tag) continue;
    // An exclusive group would refuse to release its down button.
    QButtonGroup* group = b->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive) group->setExclusive(false);
    b->setChecked(!b->isChecked());
    if (exclusive) group->setExclusive(true);
    now = b->isChecked();
  }
  return now;
}

// The menu name is copied into the call, as the caller's string may be gone when it runs. The bar
// is the context object, so Qt drops the call if the bar is destroyed first.
void TIconToolBarView::PostShowMenu(const std::string& menu) {
  QMetaObject::invokeMethod(
      bar_,
      [this, menu] {
        if (!state_.ShowMenu(menu)) throw std::runtime_error(state_.LastError());
      },
      Qt::QueuedConnection);
}

// ---- A user bar -------------------------------------------------------------------------------------

TKvIconBar::TKvIconBar(QWidget* parent, TIconActionTarget* actions)
    : QToolBar(parent), view_(std::make_unique<TIconToolBarView>(this, state_, actions)) {}

// The view's destructor calls into state_, so the view has to go while state_ still exists.
TKvIconBar::~TKvIconBar() { view_.reset(); }

// ---- The user bars ----------------------------------------------------------------------------------

TKvIconBars::TKvIconBars(QMainWindow* window, QMenu* submenu, TIconActionTarget* actions)
    : window_(window), submenu_(submenu), actions_(actions), state_(*this) {
  if (submenu_) {
    // The checks follow the bars whenever the menu opens, however a bar was shown or closed.
    QObject::connect(submenu_, &QMenu::aboutToShow, this, [this] {
      // Both sizes bound the loop, as the entries are rebuilt after the bars and can be fewer.
      for (std::size_t i = 0; i < entries_.size() && i < bars_.size(); ++i) entries_[i]->setChecked(!bars_[i]->isHidden());
    });
    // With no bars yet this disables the submenu and notes that there is one, so a later SetFolder
    // refills it. It is skipped without a submenu because AddMenuEntry uses submenu_ untested.
    state_.BuildMenu(true);
  }
}

TKvIconBars::~TKvIconBars() = default;

void TKvIconBars::SetFolder(std::string_view folder) {
  const std::string errors = state_.SetFolder(folder);
  if (!errors.empty()) throw std::runtime_error(errors);
}

// An index out of range gives nullptr, which ShowIconBar ignores and IsIconBarShown reports as not
// shown.
TKvIconBar* TKvIconBars::Bar(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < bars_.size() ? bars_[static_cast<std::size_t>(index)] : nullptr;
}

void TKvIconBars::ShowIconBar(int index, bool visible) {
  if (TKvIconBar* bar = Bar(index)) bar->setVisible(visible);
}

bool TKvIconBars::IsIconBarShown(int index) const {
  const TKvIconBar* bar = Bar(index);
  // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while the
  // main window is not yet shown.
  return bar && !bar->isHidden();
}

// Unlike the bar's own BeginUpdate this does not count, so pairs must not nest: the first end
// turns painting on again.
void TKvIconBars::BeginDockUpdate() { window_->setUpdatesEnabled(false); }
void TKvIconBars::EndDockUpdate() { window_->setUpdatesEnabled(true); }

TIconsState* TKvIconBars::AddBar(const std::string& objectName) {
  auto* bar = new TKvIconBar(window_, actions_);
  // QMainWindow saves and restores tool bar places by object name, so it has to be unique and stay
  // the same between runs.
  bar->setObjectName(QString::fromStdString(objectName));
  window_->addToolBar(Qt::TopToolBarArea, bar);
  // A bar the saved layout does not know starts hidden; the submenu shows it.
  bar->hide();
  // The handler below keeps this index for the bar's life. It stays right because FreeBars drops
  // all bars together.
  const int index = static_cast<int>(bars_.size());
  bars_.push_back(bar);
  QObject::connect(bar, &QToolBar::visibilityChanged, this, [this, index](bool visible) {
    // Entries may not exist yet for a new bar, so the index is checked before the entry is
    // touched.
    if (!visible) state_.BarClosed(index);
    else if (index < static_cast<int>(entries_.size())) SetMenuEntryChecked(index, true);
  });
  return &bar->State();
}

// The state pointers that AddBar returned die with these bars; TIconBarsState::SetFolder empties
// its own list before calling this.
void TKvIconBars::FreeBars() {
  for (TKvIconBar* bar : bars_) {
    window_->removeToolBar(bar);
    delete bar;
  }
  bars_.clear();
}

// Deleting an action also takes it off the submenu. All go together, since each handler holds its
// entry's index.
void TKvIconBars::ClearMenu() {
  for (QAction* a : entries_) delete a;
  entries_.clear();
}

void TKvIconBars::AddMenuEntry(std::string_view caption, bool checked) {
  auto* action = submenu_->addAction(platform::AnsiToQString(caption));
  action->setCheckable(true);
  action->setChecked(checked);
  const int index = static_cast<int>(entries_.size());
  // Uses triggered, which setChecked does not emit, so checks set from code do not come back here
  // as clicks.
  QObject::connect(action, &QAction::triggered, this, [this, index, action] {
    // The action has flipped its check already; the logic flips it itself.
    action->setChecked(!action->isChecked());
    state_.MenuItemClick(index);
  });
  entries_.push_back(action);
}

void TKvIconBars::SetMenuEnabled(bool enabled) {
  if (submenu_) submenu_->setEnabled(enabled);
}

bool TKvIconBars::MenuEntryChecked(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < entries_.size() && entries_[static_cast<std::size_t>(index)]->isChecked();
}

void TKvIconBars::SetMenuEntryChecked(int index, bool checked) {
  if (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) entries_[static_cast<std::size_t>(index)]->setChecked(checked);
}

// ---- The context bar --------------------------------------------------------------------------------

TContextIconBar::TContextIconBar(QToolBar* bar, TIconActionTarget* actions)
    : bar_(bar), view_(std::make_unique<TIconToolBarView>(bar, state_, actions)) {
  // ActivateIconSet loads into the state registered here.
  SetContextIconsState(&state_);
  // Set once by hand, as the signal below reports later changes only.
  IconNoteContextShown(!bar->isHidden());
  QObject::connect(bar, &QToolBar::visibilityChanged, bar, [](bool shown) { IconNoteContextShown(shown); });
  // The port that was there is kept and put back by the destructor, so nested context bars must be
  // destroyed in reverse order.
  replaced_ = InstallPort<TIconBarPort>(this);
}

TContextIconBar::~TContextIconBar() {
  // The port goes first, so that no switch request arrives while the rest is taken down.
  InstallPort<TIconBarPort>(replaced_);
  // Another context bar may have registered since; its state is left in place.
  if (ContextIconsState() == &state_) SetContextIconsState(nullptr);
  view_.reset();
}

bool TContextIconBar::SwitchIconMenu(std::string_view fileName, std::int16_t record, int) {
  // The option is read from the bar itself: the configuration reader sets it on at every start.
  if (bar_) IconNoteContextShown(!bar_->isHidden());
  // The qualifier is needed: the member of the same name hides the free function.
  const bool done = kv::SwitchIconMenu(fileName, record);
  // The core asked in the middle of a command: a menu file that fails is shown, not thrown.
  if (done && !state_.LastError().empty()) {
    MessageBoxPort().ShowMessageBox(state_.LastError(), platform::ResourceString(2700), kMbOk | kMbIconError);
  }
  return done;
}

// ---- The main window's icon bars ---------------------------------------------------------------------

TIconBarsOfWindow::TIconBarsOfWindow(QMainWindow* window, QToolBar* contextBar, QMenu* viewMenu, TEventGate& gate)
    : QObject(window), actions_(gate) {
  QMenu* submenu = viewMenu ? viewMenu->addMenu("Ikony") : nullptr;
  if (submenu) submenu->setObjectName("MIIconBars");
  // The bars keep the address of actions_, which is declared before them and so destroyed after
  // them.
  bars_ = std::make_unique<TKvIconBars>(window, submenu, &actions_);
  if (contextBar) context_ = std::make_unique<TContextIconBar>(contextBar, &actions_);
  // The window is still being made: a menu file that fails is thrown from the event loop, where
  // the error dialog takes it.
  try {
    // The path slot holds OEM text, while SetFolder takes UTF-8.
    bars_->SetFolder(platform::OemToUtf8(GetPath(kIconPathSlotOfBars)));
  } catch (const std::runtime_error& error) {
    QMetaObject::invokeMethod(
        this, [text = std::string(error.what())] { throw std::runtime_error(text); }, Qt::QueuedConnection);
  }
}

TIconBarsOfWindow::~TIconBarsOfWindow() = default;

TIconBarsOfWindow* AttachIconBars(QMainWindow* window, QToolBar* contextBar, QMenu* viewMenu, TEventGate& gate) {
  // The window is the parent and deletes the object, so the caller must not.
  return new TIconBarsOfWindow(window, contextBar, viewMenu, gate);
}

}  // namespace kv
