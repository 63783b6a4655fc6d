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

QString FromOem(std::string_view text) { return QString::fromStdString(platform::OemToUtf8(text)); }
std::string ToOem(const QString& text) { return platform::Utf8ToOem(text.toStdString()); }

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
        delete form.data();
      }
    }
  }

  bool AddControl(const TVxalControlSpec& spec) override {
    if (spec.kind == kVxalForm) return AddForm(spec);
    QWidget* parent = Container(spec.parent);
    if (parent == nullptr) return false;
    QWidget* w = nullptr;
    const QString caption = FromOem(spec.caption);
    const QString hint = FromOem(spec.hint);
    switch (spec.kind) {
      case kVxalPageControl: {
        auto* tabs = new QTabWidget(parent);
        tabs->tabBar()->setMouseTracking(true);
        if (spec.width < 0 || spec.height < 0) {
          tabs->setGeometry(parent->rect());
        } else {
          tabs->setGeometry(spec.left, spec.top, spec.width, spec.height);
        }
        containers_[spec.id] = tabs;
        w = tabs;
        break;
      }
      case kVxalTabSheet: {
        auto* tabs = qobject_cast<QTabWidget*>(parent);
        if (tabs == nullptr) return false;
        auto* page = new QWidget;
        page->setToolTip(hint);
        tabs->addTab(page, caption);
        containers_[spec.id] = page;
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
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit, id = spec.id] {
          if (!edit->isModified()) return;
          edit->setModified(false);
          host_.EditLeft(id);
        });
        w = edit;
        break;
      }
      case kVxalButton: {
        auto* button = new QPushButton(caption, parent);
        QObject::connect(button, &QPushButton::clicked, button, [this, id = spec.id] { host_.ControlClicked(id); });
        w = button;
        break;
      }
      case kVxalCheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setChecked(spec.checked);
        QObject::connect(box, &QCheckBox::clicked, box, [this, id = spec.id] { host_.ControlClicked(id); });
        w = box;
        break;
      }
      case kVxalImage: {
        auto* image = new QLabel(parent);
        image->setAttribute(Qt::WA_TranslucentBackground);
        const QPixmap picture(QString::fromStdString(platform::OemToUtf8(spec.caption)));
        image->setPixmap(picture);
        if (spec.width < 0 && spec.height < 0) {
          image->setScaledContents(true);
          image->setGeometry(parent->rect());
        } else if (spec.width < 0 || spec.height < 0) {
          image->setGeometry(spec.left, spec.top, picture.width(), picture.height());
        } else {
          image->setScaledContents(true);
          image->setGeometry(spec.left, spec.top, spec.width, spec.height);
        }
        if (!hint.isEmpty()) image->setToolTip(hint);
        image->show();
        widgets_[spec.id] = image;
        return true;
      }
      case kVxalListBox:
        w = new QListWidget(parent);
        break;
      case kVxalComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        if (!spec.comboText.empty()) combo->setEditText(FromOem(spec.comboText));
        QObject::connect(combo, &QComboBox::activated, combo, [this, id = spec.id] { host_.ControlClicked(id); });
        w = combo;
        break;
      }
      default:
        return false;
    }
    if (spec.kind != kVxalTabSheet && spec.kind != kVxalPageControl) {
      if (spec.kind == kVxalCheckBox || spec.kind == kVxalComboBox) {
        w->setGeometry(spec.left, spec.top, spec.width, w->sizeHint().height());
      } else {
        w->setGeometry(spec.left, spec.top, spec.width, spec.height);
      }
      if (!hint.isEmpty()) w->setToolTip(hint);
    }
    w->show();
    widgets_[spec.id] = w;
    return true;
  }

  std::string ControlText(int id, int kind) override {
    QWidget* w = Widget(id);
    if (w == nullptr) return {};
    switch (kind) {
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
    if (forms_.empty() || !forms_.back()) return;
    forms_.back()->show();
    forms_.back()->raise();
  }
  void CloseForm() override {
    for (auto& form : forms_) {
      if (form && form->isVisible()) form->reject();
    }
  }
  void ProcessMessages() override { QCoreApplication::processEvents(); }

  bool RunFileDialog(const TVxalFileRequest& request, std::string& chosen) override {
    platform::TFileDialogRequest r;
    r.kind = request.save ? platform::TFileDialogKind::save : platform::TFileDialogKind::open;
    r.title = platform::OemToUtf8(request.title);
    r.fileName = platform::OemToUtf8(request.fileName);
    r.filter = platform::OemToUtf8(request.filter);
    if (request.save) r.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
    const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(r);
    if (!answer.accepted) return false;
    chosen = platform::Utf8ToOem(answer.fileName);
    return true;
  }

 private:
  bool AddForm(const TVxalControlSpec& spec) {
    auto* form = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    form->setObjectName("VisualVXalForm");
    form->setWindowTitle(FromOem(spec.caption));
    form->setFixedSize(std::max(spec.width, 1), std::max(spec.height, 1));
    if (spec.left < 0 || spec.top < 0) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
      }
    } else {
      form->move(spec.left, spec.top);
    }
    QObject::connect(form, &QDialog::finished, form, [this] { host_.FormClosed(); });
    forms_.emplace_back(form);
    containers_[spec.id] = form;
    widgets_[spec.id] = form;
    return true;
  }
  QWidget* Container(int id) {
    const auto it = containers_.find(id);
    if (it != containers_.end() && it->second) return it->second;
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

void InstallMacroForms() {
  InstallVisualVXalView([](TVisualVXal& host) { return std::make_unique<TVisualVXalQtView>(host); });
}

}  // namespace kv
