// The tablet module: its translation of input events into frames, its ring, and, where the system
// lets a test make an input device, the module itself driving a tablet made through uinput.
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drivers/doduzad32/evdev_frames.h"
#include "engine/input/digitizer.h"

namespace kv::pdmod {
namespace {

// The time stamp stays zero; the translator reads the type, code and value alone.
input_event Ev(int type, int code, int value) {
  input_event e{};
  e.type = static_cast<unsigned short>(type);
  e.code = static_cast<unsigned short>(code);
  e.value = value;
  return e;
}
input_event Syn() { return Ev(EV_SYN, SYN_REPORT, 0); }

// Frames as "m x,y" or "b n down|up x,y".
std::vector<std::string> Drain(TFrameRing& ring) {
  std::vector<std::string> out;
  TTabletFrame f;
  while (ring.Pop(f)) {
    const std::string at = std::to_string(f.x) + "," + std::to_string(f.y);
    // Turns a frame into text, so that one comparison covers its kind, button, direction, position
    // and order.
    out.push_back(f.buttonEvent ? "b" + std::to_string(f.button) + (f.down ? " down " : " up ") + at : "m " + at);
  }
  return out;
}

// Feeds each case's events into a new translator and compares all the frames that come out, so an
// extra frame fails a case just as a missing one does.
TEST(TabletFrames, RecordedEventsBecomeFrames) {
  const struct {
    const char* name;
    std::vector<input_event> events;
    std::vector<std::string> frames;
  } cases[] = {
      {"a move", {Ev(EV_ABS, ABS_X, 110), Ev(EV_ABS, ABS_Y, 220), Syn()}, {"m 100,200"}},
      {"pressure alone moves nothing", {Ev(EV_ABS, ABS_PRESSURE, 50), Syn()}, {}},
      {"a tip press with its position",
       {Ev(EV_ABS, ABS_X, 20), Ev(EV_KEY, BTN_TOUCH, 1), Syn(), Ev(EV_KEY, BTN_TOUCH, 0), Syn()},
       {"b0 down 10,-20", "b0 up 10,-20"}},
      {"puck buttons by number",
       {Ev(EV_KEY, BTN_RIGHT, 1), Ev(EV_KEY, BTN_MIDDLE, 1), Ev(EV_KEY, BTN_5, 1), Ev(EV_KEY, BTN_STYLUS2, 1), Syn()},
       {"b1 down -10,-20", "b3 down -10,-20", "b13 down -10,-20"}},
      {"a click within one report is kept",
       {Ev(EV_KEY, BTN_LEFT, 1), Ev(EV_KEY, BTN_LEFT, 0), Syn()},
       {"b0 down -10,-20", "b0 up -10,-20"}},
      {"autorepeat and other keys are no change",
       {Ev(EV_KEY, BTN_SIDE, 1), Syn(), Ev(EV_KEY, BTN_SIDE, 2), Ev(EV_KEY, KEY_A, 1), Syn()},
       {"b2 down -10,-20"}},
      {"after a drop the rest of the report is lost",
       {Ev(EV_ABS, ABS_X, 500), Ev(EV_SYN, SYN_DROPPED, 0), Ev(EV_KEY, BTN_LEFT, 1), Syn(), Ev(EV_ABS, ABS_Y, 70), Syn()},
       {"m 490,50"}},
  };
  // In the puck case BTN_5 is 8 + 5 = 13, and BTN_STYLUS2 adds no frame because it shares number 3
  // with BTN_MIDDLE, which is already down. In the drop case X keeps the 500 it got before the
  // drop, and the next whole report gives 500 - 10 = 490 and 70 - 20 = 50.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFrameRing ring;
    TFrameTranslator t;
    // The raw position 110,220 becomes 100,200. An axis that has had no event is still at raw 0,
    // which is why button frames are expected at -10,-20.
    t.SetOrigin(10, 20);
    for (const input_event& e : c.events) t.Feed(e, ring);
    EXPECT_EQ(Drain(ring), c.frames);
  }
}

// The release arrives while events are being dropped, so the translator still holds button 0 down
// until it is given the device's state.
TEST(TabletFrames, AResyncAfterADropReleasesWhatWasLost) {
  TFrameRing ring;
  TFrameTranslator t;
  t.Feed(Ev(EV_KEY, BTN_LEFT, 1), ring);
  t.Feed(Syn(), ring);
  t.Feed(Ev(EV_SYN, SYN_DROPPED, 0), ring);
  t.Feed(Ev(EV_KEY, BTN_LEFT, 0), ring);
  t.Feed(Syn(), ring);
  EXPECT_TRUE(t.ResyncDue());
  // The mask has button 1 alone, while the translator holds button 0 alone. Both bits differ,
  // which gives a release of 0 and a press of 1 at the new position.
  t.ResyncState(40, 50, 1u << 1, ring);
  EXPECT_EQ(Drain(ring), (std::vector<std::string>{"b0 down 0,0", "b0 up 40,50", "b1 down 40,50"}));
  EXPECT_FALSE(t.ResyncDue());
}

TEST(TabletFrames, AFullRingGivesUpItsOldestFrames) {
  TFrameRing ring;
  // Pushes 1,029 frames with x from 0 to 1028. The first five, 0 to 4, are given up, so the oldest
  // one left has x = 5.
  for (int i = 0; i < static_cast<int>(kFrameRingSize) + 5; ++i) ring.Push(TTabletFrame{i, 0, 0, 0, 0, 0});
  EXPECT_EQ(ring.Size(), kFrameRingSize);
  EXPECT_EQ(ring.Lost(), 5u);
  TTabletFrame f;
  ASSERT_TRUE(ring.Pop(f));
  EXPECT_EQ(f.x, 5);
}

// A tablet made through uinput, read by the module as the program loads it.
TEST(TabletModule, DrivesAUinputTablet) {
  if (access("/dev/uinput", W_OK) != 0) GTEST_SKIP() << "/dev/uinput is not writable here: no tablet can be made";
  libevdev* proto = libevdev_new();
  libevdev_set_name(proto, "kavrel test tablet");
  // The fields are value, minimum, maximum, fuzz, flat and resolution: X runs from 0 to 2000, and
  // Y, changed below, from 0 to 1500.
  input_absinfo abs{0, 0, 2000, 0, 0, 100};
  libevdev_enable_event_code(proto, EV_ABS, ABS_X, &abs);
  abs.maximum = 1500;
  libevdev_enable_event_code(proto, EV_ABS, ABS_Y, &abs);
  // BTN_TOOL_MOUSE is the code that makes IsTablet accept this device; the plain mouse buttons
  // would not be enough.
  for (int code : {BTN_TOOL_MOUSE, BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE})
    libevdev_enable_event_code(proto, EV_KEY, static_cast<unsigned>(code), nullptr);
  libevdev_uinput* ui = nullptr;
  ASSERT_EQ(libevdev_uinput_create_from_device(proto, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui), 0);
  const std::string node = libevdev_uinput_get_devnode(ui);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // udev makes the node

  TPD_DLL module;
  ASSERT_TRUE(module.Load());
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Must come before initPD, which reads the setting. Naming the node also keeps the test off a
  // real tablet on the same machine.
  module.KvStream_write(("device=" + node).c_str());
  ASSERT_NE(module.initPD(wake), 0);
  std::int32_t x = 0, y = 0;
  module.getOutExtPD(x, y);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 1500);
  // Grabbed in context 0: nobody else can take the device; released in context 2.
  ASSERT_NE(module.switchContextPD(0), 0);
  // A second open of the node acts as another client. The kernel allows one grab per device, so
  // this client's grab fails while the module holds its own.
  const int other = open(node.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  libevdev* second = nullptr;
  ASSERT_EQ(libevdev_new_from_fd(other, &second), 0);
  EXPECT_NE(libevdev_grab(second, LIBEVDEV_GRAB), 0);
  ASSERT_NE(module.switchContextPD(2), 0);
  EXPECT_EQ(libevdev_grab(second, LIBEVDEV_GRAB), 0);
  // Without this release the module would receive none of the events written below.
  libevdev_grab(second, LIBEVDEV_UNGRAB);
  libevdev_free(second);
  close(other);

  libevdev_uinput_write_event(ui, EV_ABS, ABS_X, 300);
  libevdev_uinput_write_event(ui, EV_ABS, ABS_Y, 400);
  libevdev_uinput_write_event(ui, EV_KEY, BTN_RIGHT, 1);
  libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0);
  pollfd p{wake, POLLIN, 0};
  // The limit of two seconds makes a missing signal fail the test instead of hanging it.
  ASSERT_EQ(poll(&p, 1, 2000), 1) << "the module signals the program's eventfd";
  pdmod::TPdEvent event = nullptr;
  ASSERT_TRUE(module.KvPD_getEvent(event, kDigitizerMessage, 0));
  EXPECT_EQ(module.KvPD_getXPosition(event), 300);
  EXPECT_EQ(module.KvPD_getYPosition(event), 400);
  EXPECT_EQ(module.KvPD_getButtonNumber(event), 1);
  EXPECT_TRUE(module.KvPD_isButtonPressed(event));
  EXPECT_TRUE(module.KvPD_isButtonDown(event));
  // The button frame already carried the new position, so the report leaves no separate move frame
  // behind.
  EXPECT_FALSE(module.KvPD_getEvent(event, kDigitizerMessage, 0));
  // Stops the reader thread before wake is closed, as that thread writes to it.
  module.deinitPD();
  close(wake);
  libevdev_uinput_destroy(ui);
  libevdev_free(proto);
}

}  // namespace
}  // namespace kv::pdmod
