#pragma once
// The drawing engine's start after the graphics are up (stores, buffers, page cache, this
// instance's swap store, undo journals, macro registers, vector font, line types, then the mode
// engine), its stop at shutdown, and the reset of what belongs to a drawing when there is none.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The start-up steps of the engine, by the messages that name them in the trace.
inline constexpr int kStepRecordStores = 6106;
inline constexpr int kStepSymbolListBuffer = 6107;
inline constexpr int kStepEmpty = 6108;
inline constexpr int kStepPenTable = 6109;
inline constexpr int kStepWorkRecordA = 6110;
inline constexpr int kStepWorkRecordB = 6111;
inline constexpr int kStepDrawParams = 6112;
inline constexpr int kStepCalcVariables = 6113;
inline constexpr int kStepPlotDriver = 6114;
inline constexpr int kStepPageCache = 6115;
inline constexpr int kStepSwapStore = 6116;
inline constexpr int kStepMacroRegisters = 6117;
inline constexpr int kStepVectorFont = 6118;
inline constexpr int kStepLineTypes = 6119;
inline constexpr int kStepUndoJournals = 6120;

inline constexpr std::int16_t kOutOfMemoryMessage = Msg(71);
inline constexpr std::int16_t kPlotDriverMessage = Msg(5853);
inline constexpr std::int16_t kNoSwapFolderMessage = Msg(1838);
inline constexpr std::int16_t kNoSwapFolderPrompt = Msg(527);
inline constexpr std::int16_t kMacroResetMessage = Msg(1244);
inline constexpr std::int16_t kFontTableMessage = Msg(6554);
inline constexpr std::int16_t kFontFileMessage = Msg(1422);
inline constexpr std::int16_t kFontFileTailMessage = Msg(278);
inline constexpr int kNoFontNameText = 64903;
inline constexpr int kEngineBoxCaption = 64904;
inline constexpr std::string_view kStandardFontName = "ROMAN";
// A longer font name in the device settings counts as none.
inline constexpr int kFontNameLength = 8;
// The information icon of a message box (the Windows value).
inline constexpr unsigned kEngineInfoBoxStyle = 0x40;
// The code with which a start that cannot go on ends the program.
inline constexpr int kStartupErrorExitCode = 12;
// The function-key menu shown once the engine has stopped.
inline constexpr int kStoppedMenuNumber = 178;
// The drawing settings' autosave interval in minutes (16-bit; 0 no autosave).
inline constexpr int kAutosaveIntervalAt = 364;

// What the engine's start and stop need of the program's higher parts (fonts, plot driver,
// image slots, the autosave clock) and of its end: the program's main supplies them before
// StartEngine; tests supply recording stand-ins. An empty entry does nothing and succeeds; an
// empty exit is AbortOnStartupError (the shutdown steps, then code 12).
struct TEngineServices {
  // Runs the program's shutdown and ends the process with the code; it does not return there.
  std::function<void(int code)> exitProgram;
  std::function<bool()> queryPlotDriver;
  std::function<void()> resetAutosaveClock;
  // Clears the vector font table and allocates it anew.
  std::function<bool()> createFontTable;
  // Loads the vector font of the name (OEM, at most 8 characters).
  std::function<bool(const TShortString& name)> loadVectorFont;
  std::function<void()> releaseFontTable;
  std::function<void()> loadLineTypes;
  std::function<void()> freeImageSlots;
};
void InstallEngineServices(TEngineServices services);
TEngineServices& EngineServices();

// What the engine start keeps for the run.
struct TEngineStartState {
  // The number in the name of this instance's swap file; 0 before it is made.
  std::int16_t swapInstanceNumber = 0;
  // Set when the registry value "D3-TEST" holds an integer.
  std::uint8_t d3Test = 0;
};
TEngineStartState& EngineStartState();

// EngineStartup, then, when nothing failed, the mode engine. True when the start failed.
bool StartEngine();
// Every engine step through the step runner with the shared flag (0 good, 1 failed).
void EngineStartup(std::uint8_t& failed);
// Steps 6106 to 6116 and 6120, then the editing-state reset. A missing allocation, plot driver,
// page cache or swap folder ends the program with code 12 after the message; a swap store or
// journals that cannot be made answer false.
bool EngineInitSteps();
// The mode engine, then EngineShutdown.
void StopEngine();
void EngineShutdown();

// The swap store in the first free file "<swap folder><message 1273><n>.swp"; the folder must
// exist (a message and code 12 otherwise).
bool CreateSwapStoreStep();
std::int16_t GetSwapInstanceNumber();
// The machine halted and unloaded, its stack at the limit, every slot free. Always true.
bool ResetMacroRegisters();
bool CheckFontAndLoad();
// flag := 1 when the registry value "D3-TEST" of the program's key parses as a 16-bit integer.
void ReadD3TestSwitch(std::uint8_t& flag);
// The editing state of a fresh start, as far as this program keeps it.
void ResetEditingState();
// The reset when the engine finds itself without a drawing (abort to the root, drawing closed):
// no autosave, the drawing window's area selected and cleared, no layers, the autosave clock
// started afresh.
void ResetNoDrawingState();

}  // namespace kv
