#pragma once
// The key codes that reach the event queue while Qt input is handed to the event gate, in their
// order, read by an input wait as the command core reads them. A mark posted behind the input ends
// the wait once what the input posted has run (it is not among the codes); a window event ends it
// should even that not come.
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"

namespace kv::testing {

inline constexpr std::int16_t kPostedKeysEndMark = 9999;

// `context` is a widget of the test's window: the input runs from its loop.
inline std::vector<int> KeysPostedDuring(TEventGate& gate, QObject* context, const std::function<void()>& input) {
  QTimer::singleShot(0, context, [&gate, context, input] {
    input();
    QMetaObject::invokeMethod(context, [&gate] { gate.PushKeyCode(kPostedKeysEndMark); }, Qt::QueuedConnection);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&gate] { gate.WindowResized(0); });
  guard.start(5000);
  std::vector<int> codes;
  for (bool ended = false; !ended;) {
    if (!gate.WaitForQueuedEvents(true)) break;
    TEventRecord r;
    while (DequeueEvent(*SharedEventQueue(), r)) {
      if (r.eventClass != kEventClassKey) continue;
      if (r.data.key.key == kPostedKeysEndMark) {
        ended = true;
      } else {
        codes.push_back(r.data.key.key);
      }
    }
  }
  return codes;
}

}  // namespace kv::testing
