#pragma once
// The headless engine harness: the mode engine running on a new drawing, fed from a script, for
// the tests of every command.
//
//   kv::testing::TEngineHarness h;            // a new drawing with layers L0, L1; the root waits
//   h.Point(10, 20);                          // the script: points, keys, typed text
//   h.Text("250");
//   h.Run(425);                               // the root starts mode 425; runs until input is used up
//   EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
//   EXPECT_EQ(h.InfoTexts(), ...);            // "{n}" stands for the text of message n
//
// The engine reads its input as the program does: through the screen-element layer's wait and the
// event gate, from a headless event source that plays the script. Every script entry is one turn of
// the message loop: Key and Text hand the gate ready key codes, Point a pointer move, press and
// release at the pixel where the drawing point shows (the view panned first when it lies outside
// the drawing area; one pixel per drawing unit, so the point comes back exactly), and Raw() takes
// any other window message (presses, releases and moves of their own, ticks). The key buffer is
// read before the script, as the wait serves it. When the script is used up during a wait, the
// engine stops with the waiting mode still waiting; the next Run goes on from there.
//
// Long operations' break checks do not take messages from the script: the break port stays what
// it was before the harness (the gate would otherwise poll the script whenever a clock allowed).
//
// The root menu is a stand-in: it starts the commands given to Run or Command, one after the other,
// and otherwise reads events, noting the keys it gets (RootKeys) without running them. Every other
// mode of the engine is the real one (RegisterInputModes, RegisterMenuModes); the command numbers
// the global commands are asked to run are noted (GlobalCommands). UseRealRootMenu puts the real
// root menu in the stand-in's place.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/prompts/input_modes.h"
#include "engine/input/input_read.h"
#include "engine/input/key_buffer.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/ports/display.h"
#include "engine/ports/seams.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/event_source_headless.h"

namespace kv::testing {

inline constexpr std::int16_t kEnterKey = 13;
inline constexpr std::int16_t kEscapeKey = 27;
inline constexpr std::int16_t kBackspaceKey = 8;

class TEngineHarness : public TDrawingFixture {
 public:
  explicit TEngineHarness(int layerCount = 2) : TDrawingFixture(layerCount), wake_(*this) {
    InstallPort<TBreakPort>(breakBefore_);
    gate_.AttachSource(&source_);
    SetClientHeight(kScreenHeight);
    if (!StartEventLayer(&gate_)) std::abort();
    inputBefore_ = InstallPort<TInputEventPort>(&wake_);
    Sys().drawingName = "NOVY";
    RegisterRoots();
    RegisterInputModes();
    RegisterMenuModes();
    RecordGlobalCommands();
    if (!InitModeEngine()) std::abort();
    ModeEngine().drawingOpen = true;
    StartRootMode();
    Run();
  }
  virtual ~TEngineHarness() {
    DoneModeEngine();
    InstallPort<TInputEventPort>(inputBefore_);
    StopEventLayer();
  }
  TEngineHarness(const TEngineHarness&) = delete;
  TEngineHarness& operator=(const TEngineHarness&) = delete;

  // The harness's screen: the drawing window and its drawing area fill it.
  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;

  // ---- The script ----------------------------------------------------------------------------

  // A key as a ready program code.
  void Key(std::int16_t code) {
    source_.Call([this, code] { gate_.PushKeyCode(code); }).Then();
  }
  void Keys(std::initializer_list<std::int16_t> codes) {
    for (std::int16_t c : codes) Key(c);
  }
  // The characters as keys (OEM), then Enter unless `enter` is false.
  void Text(std::string_view typed, bool enter = true) {
    for (char c : typed) Key(static_cast<std::int16_t>(static_cast<unsigned char>(c)));
    if (enter) Key(kEnterKey);
  }
  // A click at the drawing point with button 1 (left), 2 (middle) or 3 (right, which types
  // Shift+F10); the pointer stays there.
  void Point(float x, float y, std::uint16_t button = 1, unsigned shiftSet = 0) {
    const int raw = button == 3 ? platform::kButtonRight : button == 2 ? platform::kButtonMiddle : platform::kButtonLeft;
    source_.Call([this, x, y, raw, shiftSet] {
          int px = 0, py = 0;
          PointPixel(x, y, px, py);
          const int fromTop = clientHeight_ - py;
          gate_.MouseMove(shiftSet, px, fromTop);
          gate_.MouseDown(raw, shiftSet, px, fromTop);
          gate_.MouseUp(raw, shiftSet, px, fromTop);
        })
        .Then();
  }
  // The pointer moved onto the drawing point with no button: an Enter after it (Key(kEnterKey)) is
  // a point typed at the cursor.
  void Hover(float x, float y) {
    source_.Call([this, x, y] {
          int px = 0, py = 0;
          PointPixel(x, y, px, py);
          gate_.MouseMove(0, px, clientHeight_ - py);
        })
        .Then();
  }
  // Window messages of the test's own, in the script's order: each batch (ended by Then) is one
  // turn of the message loop. Pixels are counted from the top of the harness's screen.
  platform::THeadlessEventSource& Raw() { return source_; }
  TEventGate& Gate() { return gate_; }
  // Keys put straight into the key buffer, as a macro or a menu key sequence does: they are read
  // before anything of the script.
  bool Buffer(std::initializer_list<std::int16_t> codes) {
    for (std::int16_t c : codes)
      if (!PushKey(c)) return false;
    return true;
  }

  // ---- Running -------------------------------------------------------------------------------

  // The root starts `mode` with `io` as its block when it next wakes (after the commands queued
  // before it).
  void Command(std::int16_t mode, void* io = nullptr) { commands_.push_back({mode, io}); }
  // Runs the engine until the input is used up (or the program ends).
  void Run() { ModeEngineLoop(kRootMode); }
  // Command, then Run.
  void Run(std::int16_t mode, void* io = nullptr) {
    Command(mode, io);
    Run();
  }
  // Reads up to `count` events as a waiting mode has them read, with the wanted byte (0: points
  // are wanted, 1: keys); fewer when the script ran out first.
  std::vector<TInputEvent> ReadEvents(int count, std::uint8_t wanted = 0) {
    std::vector<TInputEvent> events;
    for (int i = 0; i < count; ++i) {
      TInputEvent event;
      event.wanted = wanted;
      if (!InputEventPort().ReadInputEvent(event)) break;
      events.push_back(event);
    }
    return events;
  }

  // Replaces the command-starting root by the real root menu, started afresh on its first page: from
  // then on commands are reached by the menu's keys, as the user reaches them.
  void UseRealRootMenu() {
    UnregisterMode(kRootMode);
    RegisterRootMenuModes();
    const bool waiting = Waiting();
    ModeParameterPointer() = nullptr;
    StartRootMode();
    // The stand-in's read is still outstanding: a key that goes nowhere answers it.
    if (waiting) Key(' ');
    Run();
  }

  // ---- What there is to see ------------------------------------------------------------------

  // The modes of the frames, the root first.
  std::vector<std::int16_t> Frames() const {
    std::vector<std::int16_t> out;
    for (const TModeFrame& f : ModeFrames()) out.push_back(f.mode);
    return out;
  }
  bool Waiting() const { return ModeEngineWaiting(); }
  // Script entries not read yet (the key buffer apart).
  std::size_t Unread() const { return source_.PendingBatches(); }

  // The texts of the info line, the command input line and the message boxes, in order.
  std::vector<std::string> InfoTexts() const { return StatusLines("info "); }
  std::vector<std::string> InputLines() const { return StatusLines("input "); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : MessageBoxes().boxes) texts.push_back(box.text);
    return texts;
  }
  // Forgets what was shown so far.
  void ClearShown() {
    status.calls.clear();
    MessageBoxes().boxes.clear();
  }

  // The keys the root read, and the command numbers the global commands were asked to run.
  const std::vector<std::int16_t>& RootKeys() const { return rootKeys_; }
  const std::vector<std::int16_t>& GlobalCommands() const { return globalCommands_; }

  // The fakes behind the engine's ports, for answers and records.
  FakeStatus status;
  FakeInfoLine infoLine;
  FakeEngine engine;
  FakeKeyMenu keyMenu;
  FakeDrawingFiles files;
  FakeProgramState program;
  FakeAbortResets resets;
  FakeIconBar iconBar;
  FakeMacroModes macroModes;

 private:
  struct TQueuedCommand {
    std::int16_t mode;
    void* io;
  };

  // The layer's read, except that a root waiting alone is woken with key 0 for a queued command.
  class TCommandWake final : public TInputEventPort {
   public:
    explicit TCommandWake(TEngineHarness& h) : h_(h) {}
    bool ReadInputEvent(TInputEvent& event) override {
      if (h_.commands_.empty() || ModeDepth() != 1) return LayerInputPort().ReadInputEvent(event);
      event.kind = kInputEventKey;
      event.key = 0;
      std::copy(Sys().cursorPoint, Sys().cursorPoint + 3, event.point);
      return true;
    }
    std::int16_t ReadKey() override { return LayerInputPort().ReadKey(); }

   private:
    TEngineHarness& h_;
  };

  // One pixel per drawing unit; the view's origin moves so that a point shows on a whole pixel.
  class TLayout final : public TPortFake<TScreenLayoutPort> {
   public:
    TIntRect ScreenAreaRect(int area) override {
      if (area < 0 || area > 2) return {0, 0, 0, 0};
      return {0, 0, kScreenWidth, kScreenHeight};
    }
    bool PixelZoomArea(TIntRect&) override { return false; }
    void PointerToWorld(int x, int y, float world[3]) override {
      world[0] = static_cast<float>(x + originX);
      world[1] = static_cast<float>(y + originY);
      world[2] = 0;
    }
    std::int16_t SelectScreenArea(std::int16_t) override { return 0; }
    void RefreshScreen(std::uint16_t) override {}
    void ShowPoint(float x, float y, int& px, int& py) {
      double fx = std::nearbyint(x - originX), fy = std::nearbyint(y - originY);
      if (fx < 0 || fx >= kScreenWidth || fy < 0 || fy >= kScreenHeight) {
        originX = std::floor(x) - kScreenWidth / 2;
        originY = std::floor(y) - kScreenHeight / 2;
        fx = std::nearbyint(x - originX);
        fy = std::nearbyint(y - originY);
      }
      // In double both sums are exact, so the pixel maps back onto the very point.
      originX = double(x) - fx;
      originY = double(y) - fy;
      px = static_cast<int>(fx);
      py = static_cast<int>(fy);
    }
    double originX = 0, originY = 0;
  };

 protected:
  // The pixel (y upward) at which the drawing point shows, the view moved first when needed.
  virtual void PointPixel(float x, float y, int& px, int& py) { layout_.ShowPoint(x, y, px, py); }
  // The height of the window the pointer moves in, for pixels counted from its top.
  void SetClientHeight(int height) {
    clientHeight_ = height;
    gate_.SetClientHeight(height);
  }

 private:
  // The state record of every stand-in: the event it reads.
  struct TStandInState {
    TInputEvent event;
    std::uint8_t waiting;
  };
  static_assert(std::is_trivially_destructible_v<TStandInState>);

  std::vector<std::string> StatusLines(std::string_view tag) const {
    std::vector<std::string> out;
    for (const auto& c : status.calls)
      if (c.rfind(tag, 0) == 0) out.push_back(c.substr(tag.size()));
    return out;
  }

  static std::int16_t Wait(TStandInState& s) {
    s.waiting = 1;
    s.event.wanted = 1;
    ModeParameterPointer() = &s.event;
    return kModeReadEvent;
  }
  // True when the event was read for the stand-in (it waited for one), clearing the mark.
  static bool Read(TStandInState& s) {
    const bool read = s.waiting;
    s.waiting = 0;
    return read;
  }
  void RegisterRoots() {
    for (std::int16_t root : {kRootMode, kNoDrawingRoot}) {
      // A root reads keys, and runs the queued commands while it is the only frame.
      const auto run = [this, root](TStandInState& s, bool read) -> std::int16_t {
        if (read && s.event.kind == kInputEventKey && s.event.key != 0) rootKeys_.push_back(s.event.key);
        if (root == kRootMode && !commands_.empty()) {
          TQueuedCommand c = commands_.front();
          commands_.pop_front();
          ModeParameterPointer() = c.io;
          return c.mode;
        }
        return Wait(s);
      };
      RegisterMode(root, DefineMode<TStandInState, void>([run](TStandInState& s) { return run(s, false); },
                                                         [run](TStandInState& s) { return run(s, Read(s)); }));
    }
  }

  // The real global commands, with every command number they are asked to run noted.
  void RecordGlobalCommands() {
    const TModeEntry* real = FindMode(6);
    if (real == nullptr) return;
    const TModeEntry entry = *real;
    UnregisterMode(6);
    RegisterMode(
        6,
        [this, proc = entry.proc](TModeAct act, void* state, void* io) -> std::int16_t {
          if (act == kModeEnter) globalCommands_.push_back(io ? *static_cast<const std::int16_t*>(io) : std::int16_t{0});
          return proc(act, state, io);
        },
        entry.stateSize);
  }

  std::deque<TQueuedCommand> commands_;
  std::vector<std::int16_t> rootKeys_;
  std::vector<std::int16_t> globalCommands_;
  TBreakPort* breakBefore_ = &BreakPort();
  platform::THeadlessEventSource source_;
  TEventGate gate_;
  TLayout layout_;
  TCommandWake wake_;
  TInputEventPort* inputBefore_ = nullptr;
  int clientHeight_ = kScreenHeight;
};

// Mode 1119 (element data, built later) as a stand-in that keeps the block it was handed and leaves.
inline void SpyOnElementData(TIdentifyRequest& seen) {
  UnregisterMode(1119);
  RegisterMode(1119, DefineMode<char, void*>(
                         [&seen](char&, void* io) {
                           if (io != nullptr) seen = *static_cast<TIdentifyRequest*>(io);
                           return kModeLeave;
                         },
                         [](char&, void*) { return kModeLeave; }));
}

}  // namespace kv::testing
