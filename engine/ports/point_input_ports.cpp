// The defaults of the point input's ports and their listing.
#include "engine/ports/display.h"
#include "engine/ports/point_input.h"
#include "engine/ports/port_list.h"

namespace kv {
namespace {

class TNoSymbolGrid final : public TSymbolGridPort {
 public:
  // With no grid shown, SymbolCellAt leaves the point where it was, and SymbolLabelAt answers -1,
  // its value for off the grid, without writing the label.
  bool SymbolGridShown() override { return false; }
  bool SymbolCellAt(TVec3&) override { return false; }
  int SymbolLabelAt(const TVec3&, std::string&) override { return -1; }
};
TNoSymbolGrid noSymbolGrid;

class TNoPointInputShell final : public TPointInputShellPort {
 public:
  std::int16_t CurrentToolCommand() override { return 0; }
  // The value is dropped, not stored, so setting the switch on does not change what the default
  // TSnapOptionsPort::ShowReferencePoint returns: it stays false.
  void SetShowReferencePoint(bool) override {}
  void DrawPointMarker(float, float) override {}
};
TNoPointInputShell noPointInputShell;

class TKeepDisplayMode final : public TDisplayModePort {
 public:
  void SetDisplayMode(std::int16_t) override {}
};
TKeepDisplayMode keepDisplayMode;

}  // namespace

template <>
TSymbolGridPort& DefaultPort<TSymbolGridPort>() {
  return noSymbolGrid;
}

template <>
TPointInputShellPort& DefaultPort<TPointInputShellPort>() {
  return noPointInputShell;
}

template <>
TDisplayModePort& DefaultPort<TDisplayModePort>() {
  return keepDisplayMode;
}

// TDisplayModePort is listed here too, because its default is defined in this file and not with
// the other display ports.
void ListPointInputPorts(TPortList& list) {
  ListPort<TDisplayModePort>(list, "TDisplayModePort", "engine");
  ListPort<TSymbolGridPort>(list, "TSymbolGridPort", "engine");
  ListPort<TPointInputShellPort>(list, "TPointInputShellPort", "engine");
}

}  // namespace kv
