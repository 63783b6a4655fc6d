/*
 * Supplies the Qt windows and the socket watch behind the interfaces of the visualisation and
 * recognition links. Each form object outlives its dialog: Show builds the widgets, Hide deletes
 * them, and the Storno buttons call back into the form passed to Show. The dialogs are not run
 * modally, so they repaint and answer clicks when the working code lets Qt process events. The
 * notifier likewise needs a running event loop to deliver the recognizer's answers.
 */
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "links/links_services.h"
#include "links/recognition/recognizer_link.h"
#include "links/vis_program/vis_program_dbus_qt.h"
#include "links/visualisation/ov_visu.h"

namespace kv {
namespace {

// The start form of the visualisation: "KAVREL", always on top, centred, the status text, the bar
// and "Storno", which answers Esc and shows once the walk begins.
class TStartOvrinForm final : public TStartOvrinView {
 public:
  void Show(TFoStartOvrin& form) override {
    // The dialog has no parent, so this class owns it; the label, bar and button are its children
    // and are deleted with it.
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
    // The form is captured by reference, so it must live as long as the dialog can be clicked.
    QObject::connect(cancel_, &QPushButton::clicked, [&form] { form.OnExitClick(); });
    // On a 1920 by 1080 screen at the origin the centres are (959, 539) and (152, 62), so the
    // dialog moves to (807, 477). Without a screen Qt places it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      dialog_->move(screen->geometry().center() - dialog_->rect().center());
    // Fills in the bar and button states before the window first appears.
    Update(form);
    dialog_->show();
    // Lets the window paint at once; clicks and keys stay queued until a later call that accepts
    // them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void Update(TFoStartOvrin& form) override {
    // After Hide the other widget pointers are stale, so dialog_ alone tells whether they may be
    // used.
    if (dialog_ == nullptr) return;
    bar_->setValue(form.position);
    bar_->setVisible(form.barShown);
    cancel_->setVisible(form.cancelShown);
    // A click on Storno can run OnExitClick inside this call, so it comes last, after the widgets
    // have been used.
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

// The recognition's wait form: "Kavrel - definice písma", a dialog border, the label and "Storno",
// which cancels the wait and hides the form.
class TIcrLimitForm final : public TIcrLimitView {
 public:
  void Show(TIcrLimit& form) override {
    // A second Show replaces the earlier dialog; deleting a null pointer does nothing.
    delete dialog_;
    dialog_ = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog_->setObjectName("IcrLimit");
    dialog_->setWindowTitle(QString::fromUtf8("Kavrel - definice písma"));
    auto* layout = new QVBoxLayout(dialog_);
    auto* label = new QLabel(QString::fromUtf8("Definice písma je inicializována ..."), dialog_);
    label->setObjectName("Label1");
    auto* storno = new QPushButton(QString::fromUtf8("Storno"), dialog_);
    storno->setObjectName("BtnStorno");
    layout->addWidget(label);
    layout->addWidget(storno, 0, Qt::AlignHCenter);
    QObject::connect(storno, &QPushButton::clicked, [this, &form] {
      form.StornoClick();
      // StornoClick may have led to Hide, which sets dialog_ to null. Otherwise the dialog is just
      // hidden here and deleted by Hide or the next Show.
      if (dialog_ != nullptr) dialog_->hide();
    });
    dialog_->show();
  }
  void Hide(TIcrLimit&) override {
    delete dialog_;
    dialog_ = nullptr;
  }
  // A waiting loop has to call this regularly, or the form neither repaints nor answers Storno.
  void Pump(TIcrLimit&) override { QCoreApplication::processEvents(); }

 private:
  QDialog* dialog_ = nullptr;
};

// The recognition's answers between waits, as they arrive.
class TRecognizerNotifier final : public TRecognizerWatch {
 public:
  void Watch(int fd) override {
    // Keeps at most one live notifier. The descriptor itself stays the caller's, as
    // QSocketNotifier does not close it.
    Unwatch();
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [] { ReadRecognizerAnswers(); });
  }
  void Unwatch() override {
    // The channel may close from within the notifier's own signal.
    if (notifier_ != nullptr) {
      // The deletion waits for the event loop, so signals are switched off now to keep the old
      // descriptor quiet until then.
      notifier_->setEnabled(false);
      notifier_->deleteLater();
    }
    notifier_ = nullptr;
  }

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

void InstallLinkForms() {
  static TStartOvrinForm form;
  InstallStartOvrinView(&form);
  static TIcrLimitForm icrLimit;
  InstallIcrLimitView(&icrLimit);
}

void InstallLinkChannels() {
  // The static keeps ownership for the rest of the run; InstallVisProgram gets the bare pointer.
  static std::unique_ptr<TVisProgram> program = MakeSessionVisProgramClient();
  InstallVisProgram(program.get());
  static TRecognizerNotifier recognizer;
  InstallRecognizerWatch(&recognizer);
}

}  // namespace kv
