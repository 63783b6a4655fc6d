/*
 * Carries out the exchange between a plotter driver module and the serial port. The driver is
 * called with a record, and the kind it leaves there selects a port action whose result goes back
 * into the same record before the next call, until the kind is 0. The binding and the port sit in
 * one state taken from the context, so the loop, the block actions and the direct port functions
 * share one port. That port has to be opened and set up before bytes can move, and the output span
 * is meant to be read once the loop has ended.
 */
#include "output/plot/plot_driver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/files/files.h"
#include "platform/devices/serial_port.h"

namespace kv {
namespace {

// A single-byte action waits this long for its byte; a block action's byte tries this long each
// time, up to its bound.
constexpr int kSingleByteMilliseconds = 2000;
// 2000 / 100 gives 20 ms a try, so a port that uses up the wait of each try reaches both bounds at
// about the same time.
constexpr int kBlockTryMilliseconds = kPortByteMilliseconds / kPortByteTries;

// The n bytes of actions 2 and 4 must stay inside the record before offset 68.
constexpr int kReadBlockLimit = plotabi::kAddress - plotabi::kWord4;   // 64
// Smaller than the read limit because written bytes start behind the count word, while read bytes
// land on top of it.
constexpr int kWriteBlockLimit = plotabi::kAddress - plotabi::kWord6;  // 62

struct TPlotDriverState {
  std::unique_ptr<TPlotDll> binding;
  platform::TSerialPort port;
};

TPlotDriverState& PlotDriverState() { return Ctx().State<TPlotDriverState>(); }

// One byte of a block action: tried until the port takes it, kPortByteTries refusals or
// kPortByteMilliseconds since the first try.
template <class Try>
bool RetryPortByte(Try attempt) {
  // A steady clock keeps a change of the system time from stretching or cutting the bound.
  const auto start = std::chrono::steady_clock::now();
  for (int tries = 0; tries < kPortByteTries; ++tries) {
    if (attempt() == 0) return true;
    // Checked after a refusal, so at least one try is made. Refusals that come back at once end
    // the loop by count, slow ones by time.
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kPortByteMilliseconds)) break;
  }
  return false;
}

// Action 2: n bytes into offsets 4 .. 3 + n, the count read before the first byte lands there.
void ReadBlockAction(TPlotRecord& record) {
  // The unsigned cast turns a count of -1 into 65535, which the limit below rejects; as a negative
  // int it would pass as an empty block.
  const int count = static_cast<std::uint16_t>(record.Word(plotabi::kWord4));
  if (count > kReadBlockLimit) {
    record.SetWord(plotabi::kWord4, 1);
    return;
  }
  platform::TSerialPort& port = PlotDriverState().port;
  for (int i = 0; i < count; ++i) {
    std::uint8_t byte = 0;
    if (!RetryPortByte([&] { return port.ReadByte(byte, kBlockTryMilliseconds); })) {
      record.SetWord(plotabi::kWord4, 1);
      return;
    }
    // The first byte replaces the count at offset 4, so a completed block leaves data there and no
    // status word. A failure puts 1 over the first two bytes.
    record.bytes[plotabi::kWord4 + i] = byte;
  }
}

// Action 4: n bytes from offset 6 on.
void WriteBlockAction(TPlotRecord& record) {
  const int count = static_cast<std::uint16_t>(record.Word(plotabi::kWord4));
  if (count > kWriteBlockLimit) {
    record.SetWord(plotabi::kWord4, 1);
    return;
  }
  platform::TSerialPort& port = PlotDriverState().port;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = record.bytes[plotabi::kWord6 + i];
    if (!RetryPortByte([&] { return port.WriteByte(byte, kBlockTryMilliseconds); })) {
      record.SetWord(plotabi::kWord4, 1);
      return;
    }
  }
  // The status replaces the count; the data from offset 6 on stays as the driver left it.
  record.SetWord(plotabi::kWord4, 0);
}

// The current plotter's 8-character name without trailing blanks, length-prefixed.
std::array<std::uint8_t, 256> DriverNameString() {
  std::array<std::uint8_t, 256> name{};
  const char* field = Dev().curPlotterName;
  // The scan starts at the full width, so the field needs no terminator. "HPGL2D  " gives 6, and a
  // field of blanks gives 0.
  int length = 8;
  while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) --length;
  name[0] = static_cast<std::uint8_t>(length);
  std::memcpy(name.data() + 1, field, length);
  return name;
}

}  // namespace

TPlotDll::TPlotDll() { DllName = kPlotDriverModuleName; }

std::unique_ptr<TPlotDll> TPlotDll::WithEntry(plotabi::TCallDevice* entry) {
  auto binding = std::make_unique<TPlotDll>();
  binding->callDevice = entry;
  return binding;
}

void TPlotDll::BindEntryPoints() { Bind(callDevice, "callDevice", true); }

int LoadPlotDriver() {
  TPlotDriverState& state = PlotDriverState();
  // The previous binding is destroyed before the load is tried, so a failed load does not fall
  // back to it.
  state.binding = std::make_unique<TPlotDll>();
  return state.binding->Load() && state.binding->callDevice ? 0 : 1;
}

void FreePlotDriver() { PlotDriverState().binding.reset(); }

TPlotDll* CurrentPlotDriver() { return PlotDriverState().binding.get(); }

void SetCurrentPlotDriver(std::unique_ptr<TPlotDll> binding) { PlotDriverState().binding = std::move(binding); }

void PlotDriverLoop(TPlotRecord& record) {
  TPlotDll* binding = CurrentPlotDriver();
  // A binding can be current without an entry, as after a failed load, so both are tested.
  if (!binding || !binding->callDevice) return;
  const std::array<std::uint8_t, 256> name = DriverNameString();
  const std::string penFile = platform::SystemForm(HomeDirectory() + kPlotPenListName);
  platform::TSerialPort& port = PlotDriverState().port;
  for (;;) {
    record.SetLong(plotabi::kAddress, 0);
    binding->callDevice(record.bytes.data(), name.data(), penFile.c_str(), binding->buffer.data(),
                        static_cast<std::uint32_t>(binding->buffer.size()));
    std::uint8_t byte = 0;
    switch (record.Kind()) {
      case 0:
        return;
      case 1:
        record.SetWord(plotabi::kWord4, static_cast<std::int16_t>(port.ReadByte(byte, kSingleByteMilliseconds)));
        record.bytes[7] = byte;
        break;
      case 2:
        ReadBlockAction(record);
        break;
      case 3:
        // This does not end the loop: the kind is tested again only after the driver has seen the
        // 0 and written its next request.
        record.SetKind(0);
        break;
      case 4:
        WriteBlockAction(record);
        break;
      case 6:
        // The byte to send is fetched from offset 4 before the status overwrites that place.
        record.SetWord(plotabi::kWord4, static_cast<std::int16_t>(port.WriteByte(
                                            record.bytes[plotabi::kWord4], kSingleByteMilliseconds)));
        break;
      case 7:
        // Same as action 1 except that the byte lands at offset 6 instead of 7; both are clear of
        // the status word at 4 and 5.
        record.SetWord(plotabi::kWord4, static_cast<std::int16_t>(port.ReadByte(byte, kSingleByteMilliseconds)));
        record.bytes[6] = byte;
        break;
      // An unknown kind changes nothing in the record, and the driver is simply called again.
      default:
        break;
    }
  }
}

// The span points into the binding's buffer, so it holds only until the next driver call or until
// the binding is replaced or freed.
std::span<const std::uint8_t> PlotDriverOutput(const TPlotRecord& record) {
  TPlotDll* binding = CurrentPlotDriver();
  if (!binding) return {};
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::uint16_t>(record.Word(plotabi::kWord4)), binding->buffer.size());
  return {binding->buffer.data(), count};
}

std::string SerialPortDevice(int kind) {
  if (kind != 1 && kind != 2) return {};
  const char* key = kind == 1 ? "COM1" : "COM2";
  std::string device = ReadOptionString("PLOT", key);
  return device.empty() ? std::string(kind == 1 ? "/dev/ttyS0" : "/dev/ttyS1") : device;
}

void OpenSerialPort(int kind) {
  const std::string device = SerialPortDevice(kind);
  platform::TSerialPort& port = PlotDriverState().port;
  // A port that is already open is kept even if `kind` names the other one; it has to be closed
  // before switching.
  if (device.empty() || port.IsOpen()) return;
  port.Open(device);
}

int SetupSerialPort(int kind, int initByte) {
  platform::TSerialSettings settings;
  // The decoded settings are dropped, as decoding serves only to test the byte. `kind` is checked
  // for a device, but the setup goes to the port that is open.
  if (SerialPortDevice(kind).empty() || !platform::DecodeSerialInit(initByte, settings)) return 1;
  return PlotDriverState().port.Setup(initByte);
}

int CloseSerialPort() { return PlotDriverState().port.Close() ? 0 : 1; }

int ReadPortByte(std::uint8_t& byte) { return PlotDriverState().port.ReadByte(byte, kSingleByteMilliseconds); }

int WritePortByte(std::uint8_t byte) { return PlotDriverState().port.WriteByte(byte, kSingleByteMilliseconds); }

// The time bound applies to each byte, not to the block. On failure `written` is the index of the
// refused byte; a count of 0 or less sends nothing and answers 0.
int WritePortBlock(std::int32_t count, const std::uint8_t* bytes, std::int32_t& written) {
  platform::TSerialPort& port = PlotDriverState().port;
  written = 0;
  for (; written < count; ++written) {
    const std::uint8_t byte = bytes[written];
    if (!RetryPortByte([&] { return port.WriteByte(byte, kBlockTryMilliseconds); })) return 1;
  }
  return 0;
}

int PollPortReady(int) { return 1; }

int PlotterPortState() { return -1; }

}  // namespace kv
