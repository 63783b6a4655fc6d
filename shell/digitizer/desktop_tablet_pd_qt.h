#pragma once
// The tablet as the desktop reports it: the plug-in's operations over the tablet events the
// window system hands the application (Qt's tablet events), for Device=desktop in Kavrel32.ini or
// where no tablet can be read directly (under Wayland, or without access to the input devices).
//
// An application event filter takes every tablet event while the program's context (0) holds
// the tablet and accepts it, so that no mouse event follows; in context 2 the events go on to
// the desktop as they came. Positions are sixteenths of a pixel of the desktop, y upward from its
// bottom; the extents are the desktop's.
#include <QtCore/QObject>
#include <deque>
#include <functional>

#include "engine/input/digitizer.h"

class QEvent;

namespace kv {

struct TDesktopTabletFrame {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t button = 0;
  bool buttonEvent = false;
  bool down = false;
};

class TDesktopTabletPD final : public QObject, public IKvPD {
 public:
  // `arrived` runs after frames were queued (the manager drains them).
  explicit TDesktopTabletPD(std::function<void()> arrived);
  ~TDesktopTabletPD() override;

  std::int32_t initPD(std::intptr_t window) override;
  void deinitPD() override;
  std::int32_t switchContextPD(std::int32_t context) override;
  void getOutExtPD(std::int32_t& x, std::int32_t& y) override;
  void KvStream_print(const char*) override {}
  void KvStream_write(const char*) override {}
  void KvStream_writeInteger4(std::int32_t) override {}
  void KvStream_writeFloat(float) override {}
  bool KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t data) override;
  std::int32_t KvPD_getXPosition(pdmod::TPdEvent e) override { return Frame(e).x; }
  std::int32_t KvPD_getYPosition(pdmod::TPdEvent e) override { return Frame(e).y; }
  std::int32_t KvPD_getZPosition(pdmod::TPdEvent e) override { return Frame(e).z; }
  std::int32_t KvPD_getButtonNumber(pdmod::TPdEvent e) override { return Frame(e).button; }
  bool KvPD_isButtonPressed(pdmod::TPdEvent e) override { return Frame(e).buttonEvent; }
  bool KvPD_isButtonDown(pdmod::TPdEvent e) override { return Frame(e).buttonEvent && Frame(e).down; }
  bool KvPD_isButtonUp(pdmod::TPdEvent e) override { return Frame(e).buttonEvent && !Frame(e).down; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static const TDesktopTabletFrame& Frame(pdmod::TPdEvent e) { return *static_cast<const TDesktopTabletFrame*>(e); }
  std::function<void()> arrived_;
  std::deque<TDesktopTabletFrame> frames_;
  TDesktopTabletFrame current_;
  bool open_ = false;
  bool ours_ = true;
};

}  // namespace kv
