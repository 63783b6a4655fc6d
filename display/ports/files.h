#pragma once
// What the display asks of the reference drawings' owner (a later subsystem): the display
// attributes of a reference drawing entity and whether it shows a layer of its drawing.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

struct TXrefDisplayAttributes {
  std::uint8_t hilite = 0;     // XREF-HILITE
  std::int16_t colour = 0;     // XREF-COLOR, 0 keep
  std::int16_t lineType = 0;   // XREF-LTYPE, 0 keep
  float spacing = 0;           // XREF-SPACING, 0 keep
};

class TXrefDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TXrefDisplayPort() = default;
  virtual void GetXrefDisplayAttrs(const TEntityRecord& xref, TXrefDisplayAttributes& attributes) = 0;
  // The layer by its 8-character name.
  virtual bool XrefListsLayer(const TEntityRecord& xref, const char (&layerName)[8]) = 0;
};
// The default reads no attributes and shows every layer.
template <>
TXrefDisplayPort& DefaultPort<TXrefDisplayPort>();
inline TXrefDisplayPort& XrefDisplayPort() { return Port<TXrefDisplayPort>(); }

}  // namespace kv
