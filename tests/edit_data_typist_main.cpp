// The program with a typist at the element data window, for the started-program tests only: once
// the window runs its modal change edit, QTest types the text of KV_TYPED_THICKNESS into the
// thickness field (or into the field of item KV_TYPED_ITEM when that is set) and presses F10, as a
// user at the keyboard would. With KV_EDIT_DATA_PNG set the window is written there first.
// Everything else is the program as it ships.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <string>

#include "shell/dialogs/own_controls_qt.h"
#include "walls/data_sheet/data_sheet.h"
#include "walls/data_sheet/edit_data_dialog_qt.h"

#define main KavrelProgramMain
#include "program/main.cpp"
#undef main

namespace {

constexpr int kThicknessItem = 26;
constexpr int kLookEveryMs = 100;

void StartTypist() {
  const char* typed = std::getenv("KV_TYPED_THICKNESS");
  if (typed == nullptr) return;
  const char* itemText = std::getenv("KV_TYPED_ITEM");
  const int item = itemText != nullptr ? std::atoi(itemText) : kThicknessItem;
  if (item < 1 || item > kv::kDataSheetItems) return;
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, item, text = std::string(typed)] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<kv::TDlgEditData*>(w);
      if (dialog == nullptr || !dialog->isVisible() || !dialog->ButtonOK()->isVisible()) continue;
      timer->stop();
      kv::TEdit_Field* field = dialog->EditForItem(item);
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, QString::fromStdString(text));
      if (const char* shot = std::getenv("KV_EDIT_DATA_PNG")) dialog->grab().save(shot);
      QTest::keyClick(field, Qt::Key_F10);
      return;
    }
  });
  timer->start(kLookEveryMs);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartTypist)

int main(int argc, char** argv) { return KavrelProgramMain(argc, argv); }
