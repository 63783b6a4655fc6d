// The program with a typist at the element data window, for the started-program tests only: once
// the window runs its modal change edit, QTest types the text of KV_TYPED_THICKNESS into the
// thickness field (or into the field of item KV_TYPED_ITEM when that is set) and presses F10, as a
// user at the keyboard would. With KV_EDIT_DATA_PNG set the window is written there first. With
// KV_GRID_ENTER set, once the symbols menu shows, the pointer
// rests over the middle of the symbol grid's first cell and Enter is typed there, followed by the
// program key codes KV_GRID_ENTER lists (comma-separated); when the program has read them all, the
// main window is written to KV_GRID_ENTER_PNG (when set) and the codes of KV_GRID_ENTER_THEN follow.
// Everything else is the program as it ships.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "display/devices/gdt_dll_qt.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/display.h"
#include "foundation/modes/key_menu.h"
#include "shell/dialogs/own_controls_qt.h"
#include "symbols/grid/symbol_grid.h"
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

constexpr int kSymbolsMenuNumber = 27;

std::vector<std::int16_t> KeyCodes(const char* list) {
  std::vector<std::int16_t> codes;
  std::stringstream in(list != nullptr ? list : "");
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) codes.push_back(static_cast<std::int16_t>(std::stoi(item)));
  return codes;
}

void PushKeys(const std::vector<std::int16_t>& codes) {
  for (std::int16_t c : codes) kv::PushKey(c);
}

kv::TGdtDLL* ShownDrawingWindow() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* drawing = dynamic_cast<kv::TGdtDLL*>(w);
    if (drawing != nullptr && drawing->isVisible()) return drawing;
  }
  return nullptr;
}

// The middle of the pixels whose pointer position the grid takes for its first cell.
bool FirstCellPixel(const kv::TGdtDLL& window, QPoint& at) {
  const int h = window.height();
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < window.width(); x += 2) {
      float world[3] = {};
      kv::ScreenLayoutPort().PointerToWorld(x, h - y, world);
      if (kv::GridCellAtPoint(kv::TVec3{world[0], world[1], world[2]}) != 0) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  if (n == 0) return false;
  at = QPoint(static_cast<int>(sx / n), static_cast<int>(sy / n));
  return true;
}

// The pointer to the pixel: the move is posted to the program's queue, which also wakes its wait
// for keys pushed into the buffer meanwhile.
void MovePointer(kv::TGdtDLL& window, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), window.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
}

void StartGridPointer() {
  const char* keys = std::getenv("KV_GRID_ENTER");
  if (keys == nullptr) return;
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, keys = KeyCodes(keys), at = QPoint(), entered = false]() mutable {
    kv::TGdtDLL* window = ShownDrawingWindow();
    if (window == nullptr) return;
    if (entered) {
      // The timer runs only while the program waits: an empty buffer means every key was read.
      if (kv::KeyWaiting()) return;
      timer->stop();
      if (const char* shot = std::getenv("KV_GRID_ENTER_PNG")) window->window()->grab().save(shot);
      PushKeys(KeyCodes(std::getenv("KV_GRID_ENTER_THEN")));
      MovePointer(*window, at);
      return;
    }
    if (kv::GetMenuNumber() != kSymbolsMenuNumber || !FirstCellPixel(*window, at)) return;
    kv::PushKey(13);
    PushKeys(keys);
    MovePointer(*window, at);
    entered = true;
  });
  timer->start(kLookEveryMs);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartTypist)
Q_COREAPP_STARTUP_FUNCTION(StartGridPointer)

int main(int argc, char** argv) { return KavrelProgramMain(argc, argv); }
