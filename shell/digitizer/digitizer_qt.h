#pragma once
// The main window's digitizer: the items "Nástroje > Digitizér" (checked while the digitizer
// runs) and "Nástroje > Tlačítka digitizéru" (the button dialog, also global command 7000).
//
// The digitizer reads the tablet module (libdoduzad32.so) when it lies in the module folder and
// can open a tablet; otherwise, or with [Digitizer] Device=desktop in Kavrel32.ini, the desktop's
// tablet events. A start that cannot read a tablet directly says why on the info line (no
// module, no tablet, or no permission to read the input devices). The module wakes the program
// through an eventfd, whose notifier hands the queued frames to the manager.
#include <QtCore/QObject>
#include <memory>
#include <string>

#include "engine/input/digitizer.h"

class QAction;
class QMenu;
class QSocketNotifier;

namespace kv {

// Why the tablet module opened no tablet: 2779 no tablet among the input devices, 2780 input
// devices that may not be read (the "input" group).
std::int16_t TabletProblemMessage();

// Whether the module lies in the module folder.
bool DigitizerModulePresent();
bool ButtonDialogModulePresent();

class TDigitizerItems final : public QObject {
 public:
  // Adds the items to the tools menu (when the module is present, or `always`).
  TDigitizerItems(QMenu* tools, TEventGate& gate, bool always = false);
  ~TDigitizerItems() override;
  TDigitizerItems(const TDigitizerItems&) = delete;
  TDigitizerItems& operator=(const TDigitizerItems&) = delete;

  QAction* DigitizerAction() const { return digitizer_; }
  QAction* ButtonsAction() const { return buttons_; }
  TKavrelPD* Manager() const { return manager_.get(); }

  // The drawing window's new height and rectangle.
  void Resize(int height, int x1, int y1, int x2, int y2);
  // Starts or stops the digitizer; true when it runs afterwards.
  bool SetRunning(bool on);
  // The button dialog on Kavrel32.ini [Digitizer]; the map is read again when it changed it.
  bool OpenButtonDialog();
  void Shutdown();

 private:
  void Drain();
  std::unique_ptr<IKvPD> OpenSource();

  TEventGate& gate_;
  TGateDigitizerSink sink_;
  std::unique_ptr<TKavrelPD> manager_;
  QAction* digitizer_ = nullptr;
  QAction* buttons_ = nullptr;
  int wake_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  int height_ = 640, x1_ = 0, y1_ = 0, x2_ = 399, y2_ = 639;
};

// The items of the running main window, for command 7000; nullptr while none exist.
TDigitizerItems* MainDigitizerItems();

}  // namespace kv
