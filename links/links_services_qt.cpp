#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "links/links_services.h"
#include "links/vis_program/vis_program_dbus_qt.h"
#include "links/visualisation/ov_visu.h"

namespace kv {
namespace {

// The start form of the visualisation: "KAVREL", always on top, centred, the status text, the bar
// and "Storno", which answers Esc and shows once the walk begins.
class TStartOvrinForm final : public TStartOvrinView {
 public:
  void Show(TFoStartOvrin& form) override {
    dialog_ = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog_->setObjectName("FoStartOvrin");
    dialog_->setWindowTitle("KAVREL");
    dialog_->setFixedSize(305, 126);
    auto* layout = new QVBoxLayout(dialog_);
    label_ = new QLabel(QString::fromStdString(form.label), dialog_);
    label_->setObjectName("Label1");
    bar_ = new QProgressBar(dialog_);
    bar_->setObjectName("StatusUebergabe");
    bar_->setRange(0, 100);
    cancel_ = new QPushButton(QString::fromUtf8("Storno"), dialog_);
    cancel_->setObjectName("TbAbbrechen");
    cancel_->setShortcut(Qt::Key_Escape);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    QObject::connect(cancel_, &QPushButton::clicked, [&form] { form.OnExitClick(); });
    if (QScreen* screen = QGuiApplication::primaryScreen())
      dialog_->move(screen->geometry().center() - dialog_->rect().center());
    Update(form);
    dialog_->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void Update(TFoStartOvrin& form) override {
    if (dialog_ == nullptr) return;
    bar_->setValue(form.position);
    bar_->setVisible(form.barShown);
    cancel_->setVisible(form.cancelShown);
    QCoreApplication::processEvents();
  }
  void Hide(TFoStartOvrin&) override {
    delete dialog_;
    dialog_ = nullptr;
  }

 private:
  QDialog* dialog_ = nullptr;
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace

void InstallLinkForms() {
  static TStartOvrinForm form;
  InstallStartOvrinView(&form);
}

void InstallLinkBusClients() {
  static std::unique_ptr<TVisProgram> program = MakeSessionVisProgramClient();
  InstallVisProgram(program.get());
}

}  // namespace kv
