#pragma once
// The plotter driver binding and its port loop. The driver module turns each plot record into
// device bytes; between its answers it may ask the program to read or write the plotter's serial
// port (port actions), which this unit carries out on the one serial port of the program (COM1
// or COM2 of the plotter entries, device kinds 1 and 2).
//
// The serial ports' devices are Kavrel32.ini [PLOT] "COM1" and "COM2" (default /dev/ttyS0 and
// /dev/ttyS1). The driver's output bytes land in the binding's buffer, their count in the record
// at offset 4 once the driver answers 0.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drivers/plot_abi.h"
#include "foundation/files/dll_case.h"
#include "output/plot/plot_record.h"

namespace kv {

inline constexpr const char* kPlotDriverModuleName = "kvplot32.dll";
// The pen list the driver reads, in the home: the one the pen files write before a plot.
inline constexpr const char* kPlotPenListName = "TEMP.PEN";

class TPlotDll final : public TDllCase {
 public:
  TPlotDll();
  // A binding whose entry is the given function, no module behind it (tests, the fuzz target).
  static std::unique_ptr<TPlotDll> WithEntry(plotabi::TCallDevice* entry);

  plotabi::TCallDevice* callDevice = nullptr;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(plotabi::kBufferCapacity);

 protected:
  void BindEntryPoints() override;
};

// 0 when the module was loaded and callDevice bound, 1 otherwise (reported by the binding). The
// new binding replaces the current one either way.
int LoadPlotDriver();
void FreePlotDriver();
// The current binding; nil when none.
TPlotDll* CurrentPlotDriver();
// Makes a binding the current one (tests and the fuzz target hand in their own).
void SetCurrentPlotDriver(std::unique_ptr<TPlotDll> binding);

// Calls the driver with the record until it answers 0, carrying out each port action between.
// Nothing happens without a bound driver.
void PlotDriverLoop(TPlotRecord& record);
// The bytes the driver answered with its last 0: the count at offset 4, at most the buffer.
std::span<const std::uint8_t> PlotDriverOutput(const TPlotRecord& record);

// ---- The serial port ----------------------------------------------------------------------------

// The device of kind 1 ("COM1") or 2 ("COM2"); empty for other kinds.
std::string SerialPortDevice(int kind);
// Opens the port of the kind; on failure no port is kept.
void OpenSerialPort(int kind);
// 0 when set; 1 when the kind has no port, the byte is invalid or the port refuses the settings.
int SetupSerialPort(int kind, int initByte);
// 0 when a port was open and is now closed, else 1.
int CloseSerialPort();
int ReadPortByte(std::uint8_t& byte);
int WritePortByte(std::uint8_t byte);
// 0 when every byte went out, else 1; written: how many did.
int WritePortBlock(std::int32_t count, const std::uint8_t* bytes, std::int32_t& written);
int PollPortReady(int kind);
int PlotterPortState();

// The bound on one byte of a block action: this many refusals, or this long since its first try.
inline constexpr int kPortByteTries = 100;
inline constexpr int kPortByteMilliseconds = 2000;

}  // namespace kv
