// DODUZAD32, the tablet module: a tablet among the system's input devices, read through libevdev
// on a thread of its own. Frames wait in the ring until the program, woken through its eventfd,
// takes them with KvPD_getEvent.
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/doduzad32/evdev_frames.h"
#include "drivers/doduzad32_abi.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kv::pdmod::TFrameRing;
using kv::pdmod::TFrameTranslator;
using kv::pdmod::TTabletFrame;

// One tablet's state, shared by the exported entries and the reader thread. A non-null dev also
// marks the module as open. The ring has its own lock; the other fields have none, so they are set
// before the thread starts and torn down after it has been joined.
struct TTablet {
  std::string device;  // from a "device=" setting line
  int fd = -1;
  libevdev* dev = nullptr;
  int window = -1;     // the program's eventfd
  int stopFd = -1;
  std::thread reader;
  TFrameRing ring;
  TFrameTranslator translator;
  // The frame KvPD_getEvent took last. Event handles point at it, so the next successful Pop
  // overwrites what an older handle shows.
  TTabletFrame current;
  std::int32_t rangeX = 0, rangeY = 0;
};

TTablet& Tablet() {
  static TTablet tablet;
  return tablet;
}

// Absolute X and Y alone would also let in touchscreens and joysticks, so a pen, puck or stylus
// key is required as well.
bool IsTablet(libevdev* dev) {
  const bool axes = libevdev_has_event_code(dev, EV_ABS, ABS_X) && libevdev_has_event_code(dev, EV_ABS, ABS_Y);
  const bool tool = libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_PEN) ||
                    libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_MOUSE) ||
                    libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_LENS) || libevdev_has_event_code(dev, EV_KEY, BTN_STYLUS);
  return axes && tool;
}

// Sets fd and dev only on success, so that FindDevice can go on to the next node after a failure.
// O_NONBLOCK lets ReadLoop drain the device until -EAGAIN instead of blocking inside a read.
bool OpenDevice(TTablet& t, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  libevdev* dev = nullptr;
  if (libevdev_new_from_fd(fd, &dev) < 0 || !IsTablet(dev)) {
    // dev is set when the node was read but is no tablet. libevdev_free leaves the descriptor
    // open, hence the separate close.
    if (dev) libevdev_free(dev);
    close(fd);
    return false;
  }
  t.fd = fd;
  t.dev = dev;
  return true;
}

bool FindDevice(TTablet& t) {
  // A configured device is the sole candidate: if it fails to open, no search follows.
  if (!t.device.empty()) return OpenDevice(t, t.device);
  std::vector<std::string> names;
  if (DIR* dir = opendir("/dev/input")) {
    while (dirent* e = readdir(dir))
      if (std::strncmp(e->d_name, "event", 5) == 0) names.push_back(std::string("/dev/input/") + e->d_name);
    closedir(dir);
  }
  // readdir promises no order; sorting makes the choice repeatable. The order is textual, so
  // event10 is tried before event2.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (OpenDevice(t, name)) return true;
  return false;
}

// Adds 1 to the eventfd's counter. Signals sent before the other side reads add up into one
// wake-up, so a wake-up says nothing about how many frames wait.
void Signal(int fd) {
  const std::uint64_t one = 1;
  if (fd >= 0) [[maybe_unused]] auto written = write(fd, &one, sizeof one);
}

// Builds the mask ResyncState expects, bit n for button n. Codes that share a number are ORed:
// BTN_LEFT or BTN_TOUCH sets bit 0. With BTN_RIGHT and BTN_5 held the result is (1 << 1) | (1 <<
// 13) = 8194.
std::uint32_t ButtonsDown(libevdev* dev) {
  std::uint32_t down = 0;
  for (int code = BTN_MISC; code <= BTN_GEAR_UP; ++code) {
    const int n = kv::pdmod::TabletButtonOfCode(code);
    if (n >= 0 && libevdev_get_event_value(dev, EV_KEY, static_cast<unsigned>(code)) != 0) down |= 1u << n;
  }
  return down;
}

// Body of the reader thread: sleeps in poll without a timeout and ends on a stop signal, a device
// hang-up or a read error.
void ReadLoop(TTablet& t) {
  pollfd fds[2] = {{t.fd, POLLIN, 0}, {t.stopFd, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLERR | POLLHUP)) return;
    int pushed = 0;
    input_event ev;
    int rc = libevdev_next_event(t.dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
    // Drains everything before polling again, because libevdev may hold events it has already read
    // from the descriptor, and poll does not see those.
    while (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC) {
      if (rc == LIBEVDEV_READ_STATUS_SYNC) {
        // libevdev hands the lost state over as sync events: the translator takes the state whole.
        while (libevdev_next_event(t.dev, LIBEVDEV_READ_FLAG_SYNC, &ev) == LIBEVDEV_READ_STATUS_SYNC) {
        }
        pushed += t.translator.ResyncState(libevdev_get_event_value(t.dev, EV_ABS, ABS_X),
                                           libevdev_get_event_value(t.dev, EV_ABS, ABS_Y), ButtonsDown(t.dev), t.ring);
      } else {
        pushed += t.translator.Feed(ev, t.ring);
        // Feed can only mark a resync as due, as it has no device to ask; the state is fetched
        // here.
        if (t.translator.ResyncDue())
          pushed += t.translator.ResyncState(libevdev_get_event_value(t.dev, EV_ABS, ABS_X),
                                             libevdev_get_event_value(t.dev, EV_ABS, ABS_Y), ButtonsDown(t.dev), t.ring);
      }
      rc = libevdev_next_event(t.dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
    }
    // One signal serves the whole drain, since the program takes frames until KvPD_getEvent
    // answers 0.
    if (pushed > 0) Signal(t.window);
    if (rc != -EAGAIN && rc < 0) return;
  }
}

// The order matters: the thread is joined before dev and fd go, since it uses both, and the grab
// is released while the descriptor is still open. The fields are reset, so a second call finds
// nothing to do.
void CloseTablet(TTablet& t) {
  if (t.reader.joinable()) {
    Signal(t.stopFd);
    t.reader.join();
  }
  if (t.stopFd >= 0) close(t.stopFd);
  t.stopFd = -1;
  if (t.dev) {
    libevdev_grab(t.dev, LIBEVDEV_UNGRAB);
    libevdev_free(t.dev);
  }
  t.dev = nullptr;
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
  TTabletFrame dropped;
  // Frames left over would otherwise be handed out after the next initPD.
  while (t.ring.Pop(dropped)) {
  }
}

// A null event yields a frame of zeros, so the accessors below answer 0 for it. The frame is
// static because a reference to it is returned.
const TTabletFrame& FrameOf(kv::pdmod::TPdEvent event) {
  static const TTabletFrame none;
  return event ? *static_cast<const TTabletFrame*>(event) : none;
}

}  // namespace

KV_EXPORT std::int32_t initPD(std::intptr_t window) {
  TTablet& t = Tablet();
  if (t.dev) return 1;
  if (!FindDevice(t)) return 0;
  t.window = static_cast<int>(window);
  t.stopFd = eventfd(0, EFD_CLOEXEC);
  const input_absinfo* ax = libevdev_get_abs_info(t.dev, ABS_X);
  const input_absinfo* ay = libevdev_get_abs_info(t.dev, ABS_Y);
  // An axis from 100 to 2100 gives a range of 2000, and with the origin set to 100 its positions
  // run from 0 to 2000.
  t.rangeX = ax ? ax->maximum - ax->minimum : 0;
  t.rangeY = ay ? ay->maximum - ay->minimum : 0;
  // A new translator forgets the position and held buttons of an earlier session.
  t.translator = TFrameTranslator{};
  t.translator.SetOrigin(ax ? ax->minimum : 0, ay ? ay->minimum : 0);
  // Started last, because the thread reads the window, the stop descriptor and the translator
  // without a lock.
  t.reader = std::thread(ReadLoop, std::ref(t));
  return 1;
}

KV_EXPORT void deinitPD() { CloseTablet(Tablet()); }

// Any context other than 2 grabs the device. Answers 1 when the grab or its release succeeded, 0
// when it failed or no tablet is open.
KV_EXPORT std::int32_t switchContextPD(std::int32_t context) {
  TTablet& t = Tablet();
  if (!t.dev) return 0;
  return libevdev_grab(t.dev, context == 2 ? LIBEVDEV_UNGRAB : LIBEVDEV_GRAB) == 0 ? 1 : 0;
}

KV_EXPORT void getOutExtPD(std::int32_t* x, std::int32_t* y) {
  if (x) *x = Tablet().rangeX;
  if (y) *y = Tablet().rangeY;
}

KV_EXPORT void KvStream_print(const char* text) {
  if (text && std::getenv("KV_TABLET_LOG")) std::fprintf(stderr, "doduzad32: %s\n", text);
}

KV_EXPORT void KvStream_write(const char* text) {
  if (!text) return;
  const std::string line(text);
  // The 7 is the length of "device=". An empty value brings back the search through /dev/input.
  // FindDevice reads the setting, so it takes effect at the next opening.
  if (line.rfind("device=", 0) == 0) Tablet().device = line.substr(7);
}

KV_EXPORT void KvStream_writeInteger4(std::int32_t) {}
KV_EXPORT void KvStream_writeFloat(float) {}

KV_EXPORT std::int32_t KvPD_getEvent(kv::pdmod::TPdEvent* event, std::uint32_t message, std::intptr_t) {
  TTablet& t = Tablet();
  // Pop comes last in the condition, so a call with another message or a null event takes no frame
  // out of the ring.
  if (message != kv::pdmod::kDigitizerMessage || !event || !t.ring.Pop(t.current)) return 0;
  *event = &t.current;
  return 1;
}

KV_EXPORT std::int32_t KvPD_getXPosition(kv::pdmod::TPdEvent e) { return FrameOf(e).x; }
KV_EXPORT std::int32_t KvPD_getYPosition(kv::pdmod::TPdEvent e) { return FrameOf(e).y; }
KV_EXPORT std::int32_t KvPD_getZPosition(kv::pdmod::TPdEvent e) { return FrameOf(e).z; }
KV_EXPORT std::int32_t KvPD_getButtonNumber(kv::pdmod::TPdEvent e) { return FrameOf(e).button; }
KV_EXPORT std::int32_t KvPD_isButtonPressed(kv::pdmod::TPdEvent e) { return FrameOf(e).buttonEvent; }
// A move answers 0 here and in KvPD_isButtonUp too, because both also require a button event.
KV_EXPORT std::int32_t KvPD_isButtonDown(kv::pdmod::TPdEvent e) { return FrameOf(e).buttonEvent && FrameOf(e).down; }
KV_EXPORT std::int32_t KvPD_isButtonUp(kv::pdmod::TPdEvent e) { return FrameOf(e).buttonEvent && !FrameOf(e).down; }
