#pragma once
// The end of a run: the shutdown stage, which closes what start-up stages 1 and 2 opened and
// writes the device configuration back, and the three emergency exits, which run its steps and
// end the process with their codes (0 is the normal end, 9 an internal error of the mode engine,
// 11 a quit from the start-up drawing choice, 12 a start that cannot go on).
//
// Every step is guarded on its own: an exception in one (a device that fails to close, a
// placement that cannot be stored) is traced and the steps after it still run, so that the
// device configuration is written back whatever went wrong before.
#include <cstdint>
#include <functional>

namespace kv {

inline constexpr int kEngineErrorExitCode = 9;
inline constexpr int kStartupChoiceExitCode = 11;
// The output driver's option bit that asks for the bird's-eye window's placement to be kept.
inline constexpr std::uint16_t kBirdsEyeOptionBit = 0x0004;

// What the shutdown closes of subsystems not built here: the program's main fills it, tests put
// recording stand-ins in. Empty: nothing to do.
struct TShutdownServices {
  // Writes the pixel-zoom window's settings back into the configuration values.
  std::function<void()> writePixelZoomSettings;
  // Stores the bird's-eye window's placement in the device configuration.
  std::function<void()> storeBirdsEyePlacement;
  // Releases the raster-image window's image when it holds one.
  std::function<void()> releaseRasterImage;
  // Closes the shading device when its setting asks for it.
  std::function<void()> closeShadingDevice;
};
void InstallShutdownServices(TShutdownServices services);
TShutdownServices& ShutdownServices();

// ShutdownStage when stage (the main window's stage word) is greater than 1.
void RunShutdownStage(std::int16_t stage);
// The message list freed; the graphics devices closed when stage 2 opened them; the shading
// device left to the display when stage 2 armed the device hooks; the device configuration written
// back when it was read at start (writing a configuration that was never read would overwrite the
// user's settings with empty ones). What it closed counts as closed afterwards.
void ShutdownStage();

// The trace line of the menu level, the drawing files released without saving (their port), the
// shutdown steps, and the end of the process with exitCode.
[[noreturn]] void AbortOnEngineError(int exitCode = kEngineErrorExitCode);
// The shutdown steps, then the end with code 11.
[[noreturn]] void QuitFromStartupChoice();
// The shutdown steps, then the end with code 12.
[[noreturn]] void AbortOnStartupError();

}  // namespace kv
