// The defaults of the display's ports, and their listing.
#include "display/ports/files.h"
#include "display/ports/output.h"
#include "display/ports/port_list.h"
#include "display/ports/symbols.h"

namespace kv {

namespace {

class TNoLineTypes final : public TLineTypePort {
 public:
  std::int16_t LoadedLineTypeCount() override { return 0; }
  bool GetFileLineType(std::int16_t, TFileLineType&) override { return false; }
};

class TNoHatches final : public THatchPort {
 public:
  bool ReadHatchHeader(const TEntityRecord&, bool&) override { return false; }
  void HatchEntity(TDisplayContext&, const TEntityRecord&, std::int16_t, TMarkerCallback, TSegmentCallback,
                   const TMat4&, bool) override {}
};

class TNoPlotStream final : public TPlotStreamPort {
 public:
  void PlotSegment(void*, const TVec3&, const TVec3&, std::int16_t) override {}
};

class TNoXrefAttributes final : public TXrefDisplayPort {
 public:
  void GetXrefDisplayAttrs(const TEntityRecord&, TXrefDisplayAttributes& attributes) override {
    attributes = TXrefDisplayAttributes();
  }
  bool XrefListsLayer(const TEntityRecord&, const char (&)[8]) override { return true; }
};

}  // namespace

template <>
TXrefDisplayPort& DefaultPort<TXrefDisplayPort>() {
  static TNoXrefAttributes none;
  return none;
}

template <>
TLineTypePort& DefaultPort<TLineTypePort>() {
  static TNoLineTypes none;
  return none;
}

template <>
THatchPort& DefaultPort<THatchPort>() {
  static TNoHatches none;
  return none;
}

template <>
TPlotStreamPort& DefaultPort<TPlotStreamPort>() {
  static TNoPlotStream none;
  return none;
}

void ListDisplayPorts(TPortList& list) {
  ListPort<TLineTypePort>(list, "TLineTypePort", "display");
  ListPort<THatchPort>(list, "THatchPort", "display");
  ListPort<TPlotStreamPort>(list, "TPlotStreamPort", "display");
  ListPort<TXrefDisplayPort>(list, "TXrefDisplayPort", "display");
}

}  // namespace kv
