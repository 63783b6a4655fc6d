// The run-time macro dialog's controls as Qt widgets: a stay-on-top dialog that holds tab widgets,
// labels, line edits, push buttons, check boxes, pictures, list and combo boxes. Texts are OEM in
// the core and reach the widgets straight from CP852.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <map>
#include <memory>

#include "macro/dialogs/visual_vxal.h"
#include "macro/macro_modes.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// Goes through UTF-8, since the code page helper answers in it.
QString FromOem(std::string_view text) { return QString::fromStdString(platform::OemToUtf8(text)); }
std::string ToOem(const QString& text) { return platform::Utf8ToOem(text.toStdString()); }

// The host owns this view, so the reference to it stays good for the view's life. Widgets are
// found by the host's ids through QPointers, which turn null when Qt deletes a widget along with
// its parent.
class TVisualVXalQtView final : public TVisualVXalView {
 public:
  explicit TVisualVXalQtView(TVisualVXal& host) : host_(host) {}
  ~TVisualVXalQtView() override {
    // The host goes: its form goes with it, silently (no close event for a host that is gone). A
    // host the macro left is freed with the program's state, after the application: its widgets
    // went with the application already.
    if (QCoreApplication::instance() == nullptr) return;
    for (auto& form : forms_) {
      if (form) {
        form->disconnect();
        // Deleting a form also deletes the controls on it, which are its Qt children.
        delete form.data();
      }
    }
  }

  bool AddControl(const TVxalControl& control) override {
    if (control.kind == kVxalForm) return AddForm(control);
    QWidget* parent = Container(control.parent);
    if (parent == nullptr) return false;
    QWidget* w = nullptr;
    const QString caption = FromOem(control.caption);
    const QString hint = FromOem(control.hint);
    switch (control.kind) {
      case kVxalPageControl: {
        auto* tabs = new QTabWidget(parent);
        tabs->tabBar()->setMouseTracking(true);
        // One negative side is enough to fill the parent. The size is taken once and does not
        // follow later changes.
        if (control.width < 0 || control.height < 0) {
          tabs->setGeometry(parent->rect());
        } else {
          tabs->setGeometry(control.left, control.top, control.width, control.height);
        }
        containers_[control.id] = tabs;
        w = tabs;
        break;
      }
      case kVxalTabSheet: {
        auto* tabs = qobject_cast<QTabWidget*>(parent);
        // A tab sheet needs a real tab widget; if Container fell back to the form, the cast gives
        // null and the host adds no item.
        if (tabs == nullptr) return false;
        auto* page = new QWidget;
        page->setToolTip(hint);
        // The page is made without a parent because the tab widget takes ownership of it here.
        tabs->addTab(page, caption);
        containers_[control.id] = page;
        w = page;
        break;
      }
      case kVxalLabel: {
        auto* label = new QLabel(caption, parent);
        label->setAttribute(Qt::WA_TranslucentBackground);
        w = label;
        break;
      }
      case kVxalEdit: {
        auto* edit = new QLineEdit(caption, parent);
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit, id = control.id] {
          // Qt emits editingFinished on Enter as well as on leaving the field. Only a change by
          // the user sets the modified mark, and clearing it before the report makes Enter
          // followed by leaving count as one event. Text set by the macro reports nothing.
          if (!edit->isModified()) return;
          edit->setModified(false);
          host_.EditLeft(id);
        });
        w = edit;
        break;
      }
      case kVxalButton: {
        auto* button = new QPushButton(caption, parent);
        // The id is copied into the handler because the control description does not outlive this
        // call. The button as context ends the connection with the widget.
        QObject::connect(button, &QPushButton::clicked, button, [this, id = control.id] { host_.ControlClicked(id); });
        w = button;
        break;
      }
      case kVxalCheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setChecked(control.checked);
        // Uses clicked, not toggled, so a check set by the macro through SetControlText is not
        // reported as a user's click.
        QObject::connect(box, &QCheckBox::clicked, box, [this, id = control.id] { host_.ControlClicked(id); });
        w = box;
        break;
      }
      case kVxalImage: {
        auto* image = new QLabel(parent);
        image->setAttribute(Qt::WA_TranslucentBackground);
        const QPixmap picture(QString::fromStdString(platform::OemToUtf8(control.caption)));
        image->setPixmap(picture);
        // Two negative sides stretch the picture over the parent; one gives it its own size at
        // left and top; none stretches it to the given size. A 37 by 23 picture with width -1 and
        // height 50 stays 37 by 23.
        if (control.width < 0 && control.height < 0) {
          image->setScaledContents(true);
          image->setGeometry(parent->rect());
        } else if (control.width < 0 || control.height < 0) {
          image->setGeometry(control.left, control.top, picture.width(), picture.height());
        } else {
          image->setScaledContents(true);
          image->setGeometry(control.left, control.top, control.width, control.height);
        }
        if (!hint.isEmpty()) image->setToolTip(hint);
        image->show();
        widgets_[control.id] = image;
        // Returns here so that the common geometry step below does not overwrite the size just
        // chosen.
        return true;
      }
      case kVxalListBox:
        // No signal is connected, so choosing a row brings the macro no event.
        w = new QListWidget(parent);
        break;
      case kVxalComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        if (!control.comboText.empty()) combo->setEditText(FromOem(control.comboText));
        // Qt emits activated only for a choice by the user, so items added by the macro cause no
        // click event.
        QObject::connect(combo, &QComboBox::activated, combo, [this, id = control.id] { host_.ControlClicked(id); });
        w = combo;
        break;
      }
      default:
        return false;
    }
    if (control.kind != kVxalTabSheet && control.kind != kVxalPageControl) {
      if (control.kind == kVxalCheckBox || control.kind == kVxalComboBox) {
        // These two ignore the requested height and take the one the style prefers, so a height of
        // 0 still gives a visible control.
        w->setGeometry(control.left, control.top, control.width, w->sizeHint().height());
      } else {
        w->setGeometry(control.left, control.top, control.width, control.height);
      }
      if (!hint.isEmpty()) w->setToolTip(hint);
    }
    // A widget added to a form already on the screen stays hidden until it is shown explicitly.
    w->show();
    widgets_[control.id] = w;
    return true;
  }

  std::string ControlText(int id, int kind) override {
    QWidget* w = Widget(id);
    if (w == nullptr) return {};
    switch (kind) {
      // The static casts rely on kind being the one the widget was made with; the host passes it
      // from its item list.
      case kVxalEdit: return ToOem(static_cast<QLineEdit*>(w)->text());
      case kVxalCheckBox: return static_cast<QCheckBox*>(w)->isChecked() ? "1" : "0";
      case kVxalComboBox: return ToOem(static_cast<QComboBox*>(w)->currentText());
      default: return {};
    }
  }

  void SetControlText(int id, int kind, std::string_view text) override {
    QWidget* w = Widget(id);
    if (w == nullptr) return;
    const QString t = FromOem(text);
    switch (kind) {
      case kVxalEdit: static_cast<QLineEdit*>(w)->setText(t); break;
      case kVxalLabel: static_cast<QLabel*>(w)->setText(t); break;
      case kVxalCheckBox: static_cast<QCheckBox*>(w)->setChecked(text != "0"); break;
      case kVxalListBox: static_cast<QListWidget*>(w)->addItem(t); break;
      case kVxalComboBox: static_cast<QComboBox*>(w)->addItem(t); break;
      default: break;
    }
  }

  void ShowForm() override {
    // Of several forms only the one added last is shown.
    if (forms_.empty() || !forms_.back()) return;
    forms_.back()->show();
    forms_.back()->raise();
  }
  void CloseForm() override {
    for (auto& form : forms_) {
      // reject() hides the form and emits finished, which runs FormClosed before this call
      // returns. Testing for visibility keeps a form that is already closed from reporting a
      // second time.
      if (form && form->isVisible()) form->reject();
    }
  }
  // Handles what is waiting and returns, so the macro goes on running between polls.
  void ProcessMessages() override { QCoreApplication::processEvents(); }

  bool RunFileDialog(const TVxalFileRequest& request, std::string& chosen) override {
    platform::TFileDialogRequest r;
    r.kind = request.save ? platform::TFileDialogKind::save : platform::TFileDialogKind::open;
    r.title = platform::OemToUtf8(request.title);
    r.fileName = platform::OemToUtf8(request.fileName);
    r.filter = platform::OemToUtf8(request.filter);
    if (request.save) r.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
    const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(r);
    // On cancel, chosen stays as it was and the host keeps its previous file name.
    if (!answer.accepted) return false;
    chosen = platform::Utf8ToOem(answer.fileName);
    return true;
  }

 private:
  bool AddForm(const TVxalControl& control) {
    // The dialog is not set to delete itself on close, so closing only hides it and the macro can
    // still read its controls afterwards.
    auto* form = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    form->setObjectName("VisualVXalForm");
    form->setWindowTitle(FromOem(control.caption));
    // A zero or negative size becomes 1.
    form->setFixedSize(std::max(control.width, 1), std::max(control.height, 1));
    // One negative coordinate centres the form on the area free of task bars. On an area of 1920
    // by 1040 at the origin, a 320 by 200 form goes to 799, 419.
    if (control.left < 0 || control.top < 0) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
      }
    } else {
      form->move(control.left, control.top);
    }
    // finished follows both a closing button and the window's own close, so each reaches the host
    // by this one path.
    QObject::connect(form, &QDialog::finished, form, [this] { host_.FormClosed(); });
    forms_.emplace_back(form);
    containers_[control.id] = form;
    widgets_[control.id] = form;
    return true;
  }
  QWidget* Container(int id) {
    const auto it = containers_.find(id);
    if (it != containers_.end() && it->second) return it->second;
    // An id with no living container falls back to the newest form; null means there is no form
    // left, and AddControl then fails.
    return forms_.empty() ? nullptr : forms_.back().data();
  }
  QWidget* Widget(int id) {
    const auto it = widgets_.find(id);
    return it != widgets_.end() ? it->second.data() : nullptr;
  }

  TVisualVXal& host_;
  std::vector<QPointer<QDialog>> forms_;
  std::map<int, QPointer<QWidget>> containers_;
  std::map<int, QPointer<QWidget>> widgets_;
};

}  // namespace

// Affects only hosts made afterwards, so it has to run before the macro creates its dialog.
void InstallMacroForms() {
  InstallVisualVXalView([](TVisualVXal& host) { return std::make_unique<TVisualVXalQtView>(host); });
}

}  // namespace kv
