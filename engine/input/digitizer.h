#pragma once
// The digitizer: a tablet whose multi-button puck stands in for the mouse.
//
// The tablet is reached through a plug-in with the sixteen operations of IKvPD: the module
// doduzad32 over the system's input devices (TPD_DLL), or a source of the desktop's own tablet
// events (shell/digitizer). TKavrelPD turns the plug-in's events into the event gate's pointer
// events, maps the puck's buttons T1..T25 to mouse buttons or command texts from the INI section
// "Digitizer", and maps tablet coordinates to the drawing window's pixels: linearly over the
// tablet's extents, or, in tablet mode, by the calibration kept in the system variables (the
// tablet references T1, T2 and the drawing references P1, P2). While a calibration captures a
// reference, a left press stores the puck's position in that reference.
//
// The manager is main-thread only: the plug-in queues its events and the window side calls
// HandleEvent until it answers 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/doduzad32_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

class TEventGate;
namespace platform {
class TIniFile;
}

inline constexpr const char* kDigitizerModuleName = "doduzad32";
inline constexpr const char* kButtonDialogModuleName = "zadirav";
inline constexpr const char* kDigitizerSection = "Digitizer";
inline constexpr int kDigitizerButtons = 25;
inline constexpr int kDigitizerMessage = 32752;

// ---- The plug-in --------------------------------------------------------------------------------

// The pointing-device plug-in's operations, in the plug-in's slot order.
class IKvPD {
 public:
  virtual ~IKvPD() = default;
  virtual std::int32_t initPD(std::intptr_t window) = 0;
  virtual void deinitPD() = 0;
  virtual std::int32_t switchContextPD(std::int32_t context) = 0;
  virtual void getOutExtPD(std::int32_t& x, std::int32_t& y) = 0;
  virtual void KvStream_print(const char* text) = 0;
  virtual void KvStream_write(const char* text) = 0;
  virtual void KvStream_writeInteger4(std::int32_t value) = 0;
  virtual void KvStream_writeFloat(float value) = 0;
  virtual bool KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t data) = 0;
  virtual std::int32_t KvPD_getXPosition(pdmod::TPdEvent event) = 0;
  virtual std::int32_t KvPD_getYPosition(pdmod::TPdEvent event) = 0;
  virtual std::int32_t KvPD_getZPosition(pdmod::TPdEvent event) = 0;
  virtual std::int32_t KvPD_getButtonNumber(pdmod::TPdEvent event) = 0;
  virtual bool KvPD_isButtonPressed(pdmod::TPdEvent event) = 0;
  virtual bool KvPD_isButtonDown(pdmod::TPdEvent event) = 0;
  virtual bool KvPD_isButtonUp(pdmod::TPdEvent event) = 0;
};

// One event of a plug-in that queues its events itself, and the event operations that read it:
// the event handle points to such a frame.
struct TPdFrame {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t button = 0;
  bool buttonEvent = false;
  bool down = false;
};

class TPdFrameReader : public IKvPD {
 public:
  std::int32_t KvPD_getXPosition(pdmod::TPdEvent e) override { return Frame(e).x; }
  std::int32_t KvPD_getYPosition(pdmod::TPdEvent e) override { return Frame(e).y; }
  std::int32_t KvPD_getZPosition(pdmod::TPdEvent e) override { return Frame(e).z; }
  std::int32_t KvPD_getButtonNumber(pdmod::TPdEvent e) override { return Frame(e).button; }
  bool KvPD_isButtonPressed(pdmod::TPdEvent e) override { return Frame(e).buttonEvent; }
  bool KvPD_isButtonDown(pdmod::TPdEvent e) override { return Frame(e).buttonEvent && Frame(e).down; }
  bool KvPD_isButtonUp(pdmod::TPdEvent e) override { return Frame(e).buttonEvent && !Frame(e).down; }

 private:
  static const TPdFrame& Frame(pdmod::TPdEvent e) { return *static_cast<const TPdFrame*>(e); }
};

// The binding of doduzad32: all sixteen entry points are mandatory.
class TKvPD_DLLCase final : public TDllCase {
 public:
  explicit TKvPD_DLLCase(std::string name = kDigitizerModuleName) { DllName = std::move(name); }
  ~TKvPD_DLLCase() override { Unload(); }

  pdmod::TInitPD* initPD = nullptr;
  pdmod::TDeinitPD* deinitPD = nullptr;
  pdmod::TSwitchContextPD* switchContextPD = nullptr;
  pdmod::TGetOutExtPD* getOutExtPD = nullptr;
  pdmod::TKvStreamText* KvStream_print = nullptr;
  pdmod::TKvStreamText* KvStream_write = nullptr;
  pdmod::TKvStreamInteger4* KvStream_writeInteger4 = nullptr;
  pdmod::TKvStreamFloat* KvStream_writeFloat = nullptr;
  pdmod::TKvPDGetEvent* KvPD_getEvent = nullptr;
  pdmod::TKvPDEventValue* KvPD_getXPosition = nullptr;
  pdmod::TKvPDEventValue* KvPD_getYPosition = nullptr;
  pdmod::TKvPDEventValue* KvPD_getZPosition = nullptr;
  pdmod::TKvPDEventValue* KvPD_getButtonNumber = nullptr;
  pdmod::TKvPDEventValue* KvPD_isButtonPressed = nullptr;
  pdmod::TKvPDEventValue* KvPD_isButtonDown = nullptr;
  pdmod::TKvPDEventValue* KvPD_isButtonUp = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The plug-in module behind IKvPD.
class TPD_DLL final : public IKvPD {
 public:
  // False when the module cannot be loaded or lacks an entry point.
  bool Load(std::string_view name = kDigitizerModuleName);

  std::int32_t initPD(std::intptr_t window) override;
  void deinitPD() override;
  std::int32_t switchContextPD(std::int32_t context) override;
  void getOutExtPD(std::int32_t& x, std::int32_t& y) override;
  void KvStream_print(const char* text) override;
  void KvStream_write(const char* text) override;
  void KvStream_writeInteger4(std::int32_t value) override;
  void KvStream_writeFloat(float value) override;
  bool KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t data) override;
  std::int32_t KvPD_getXPosition(pdmod::TPdEvent event) override;
  std::int32_t KvPD_getYPosition(pdmod::TPdEvent event) override;
  std::int32_t KvPD_getZPosition(pdmod::TPdEvent event) override;
  std::int32_t KvPD_getButtonNumber(pdmod::TPdEvent event) override;
  bool KvPD_isButtonPressed(pdmod::TPdEvent event) override;
  bool KvPD_isButtonDown(pdmod::TPdEvent event) override;
  bool KvPD_isButtonUp(pdmod::TPdEvent event) override;

 private:
  std::unique_ptr<TKvPD_DLLCase> dll_;
};

// The button dialog's operation: 1 when the assignments of the section were changed.
class IBtnDev {
 public:
  virtual ~IBtnDev() = default;
  virtual std::int32_t buttonDlg(const char* iniFile, const char* section) = 0;
};

class TKvBtn_DLLCase final : public TDllCase {
 public:
  explicit TKvBtn_DLLCase(std::string name = kButtonDialogModuleName) { DllName = std::move(name); }
  ~TKvBtn_DLLCase() override { Unload(); }
  pdmod::TButtonDlg* buttonDlg = nullptr;

 protected:
  void BindEntryPoints() override;
};

class TBtn_DLL final : public IBtnDev {
 public:
  bool Load(std::string_view name = kButtonDialogModuleName);
  std::int32_t buttonDlg(const char* iniFile, const char* section) override;

 private:
  std::unique_ptr<TKvBtn_DLLCase> dll_;
};

// ---- Where the puck's events go -----------------------------------------------------------------

// Pointer positions are client pixels of the drawing window, y downward; buttons and shift sets
// as the event gate takes them.
class TDigitizerSink {
 public:
  virtual ~TDigitizerSink() = default;
  virtual void MouseDown(int button, unsigned shiftSet, int x, int y) = 0;
  virtual void MouseUp(int button, unsigned shiftSet, int x, int y) = 0;
  virtual void MouseMove(unsigned shiftSet, int x, int y) = 0;
  virtual void PostMacroText(std::string_view text) = 0;
};

// The gate's own entries.
class TGateDigitizerSink final : public TDigitizerSink {
 public:
  explicit TGateDigitizerSink(TEventGate& gate) : gate_(gate) {}
  void MouseDown(int button, unsigned shiftSet, int x, int y) override;
  void MouseUp(int button, unsigned shiftSet, int x, int y) override;
  void MouseMove(unsigned shiftSet, int x, int y) override;
  void PostMacroText(std::string_view text) override;

 private:
  TEventGate& gate_;
};

// ---- The manager --------------------------------------------------------------------------------

enum TButtonEntryKind : std::int16_t { kEntryNone = 0, kEntryMouse = 1, kEntryCommand = 2 };

struct TButtonEntry {
  std::int16_t kind = kEntryNone;
  std::uint8_t button = 0;  // 0 left, 1 right, 2 middle
  std::uint8_t shift = 0;   // 0 none, 1 Shift, 4 Ctrl
  std::string command;
};

// One INI value as a button entry: the six words, else a command text.
TButtonEntry ParseButtonEntry(std::string_view value);

class TKavrelPD {
 public:
  // Opens the plug-in for Start; the default loads doduzad32 from the module folder.
  using TOpenPlugIn = std::function<std::unique_ptr<IKvPD>()>;
  explicit TKavrelPD(TDigitizerSink& sink, TOpenPlugIn open = {});
  ~TKavrelPD();
  TKavrelPD(const TKavrelPD&) = delete;
  TKavrelPD& operator=(const TKavrelPD&) = delete;

  void SetWindow(std::intptr_t window) { window_ = window; }
  void SetClientHeight(int height) { clientHeight_ = height; }
  // The drawing window's rectangle in pixels.
  void SetArea(int x1, int y1, int x2, int y2);
  // Setting lines handed to the plug-in before it opens the tablet ("device=...").
  void SetSettingLines(std::vector<std::string> lines) { settingLines_ = std::move(lines); }

  bool Start();
  void Stop();
  bool Active() const { return active_; }

  // The button map from the INI section; the home's Kavrel32.ini without an argument.
  void LoadButtonMap();
  void LoadButtonMap(const platform::TIniFile& ini);
  const TButtonEntry& Entry(int n) const { return entries_[n]; }  // n 0..24 for T1..T25

  // 0 when the plug-in had a tablet event for the message and it was handled, else 1.
  int HandleEvent(std::uint32_t message, std::intptr_t data);
  void ToggleContext();
  int PositionMode() const { return positionMode_; }

  void SetTabletExtents(std::int32_t x, std::int32_t y);
  // The drawing window's pixel (y upward) of a tablet point; captures it for a running
  // calibration. False when no pixel can be given: tablet mode with equal references.
  bool MapTabletPoint(std::int32_t x, std::int32_t y, int button, int& sx, int& sy);
  void ClearDigitizerPresent();

  // The module state of the tablet mapping.
  bool DigitizerPresent() const { return present_ != 0; }
  std::int32_t XMin() const { return xmin_; }
  std::int32_t YMin() const { return ymin_; }
  std::int32_t XMax() const { return xmax_; }
  std::int32_t YMax() const { return ymax_; }

 private:
  TDigitizerSink& sink_;
  TOpenPlugIn open_;
  std::unique_ptr<IKvPD> plugIn_;
  std::vector<std::string> settingLines_;
  std::intptr_t window_ = 0;
  bool active_ = false;
  int positionMode_ = 0;
  int clientHeight_ = 640;
  int areaX1_ = 0, areaY2_ = 639, areaX2_ = 399, areaY1_ = 0;
  int centreX_ = 0, centreY_ = 0;
  TButtonEntry entries_[kDigitizerButtons];
  std::int16_t present_ = 0;
  std::int32_t xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
  float scaleX_ = 0, scaleY_ = 0;
  int lastX_ = 0, lastY_ = 0;  // the last pixel given, for the desktop's own context
};

// The manager the program runs, if any: the digitizer state port answers by it.
TKavrelPD* RunningDigitizer();
void SetRunningDigitizer(TKavrelPD* digitizer);
// Installs the digitizer state port (whether a running manager is active).
void InstallDigitizerState();

}  // namespace kv
