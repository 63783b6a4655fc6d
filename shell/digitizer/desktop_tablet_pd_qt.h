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

class TDesktopTabletPD final : public QObject, public TPdFrameReader {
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> arrived_;
  std::deque<TPdFrame> frames_;
  TPdFrame current_;
  bool open_ = false;
  bool ours_ = true;
};

}  // namespace kv
