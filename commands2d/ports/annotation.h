#pragma once
// What the 2D commands ask of the text commands: a measured value placed as one text entity at a
// point, in the current text settings, with the drawing's two working heights as its height range.
// The annotation folder installs it; the default stores a plain general text.
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

class TTextPlacementPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextPlacementPort() = default;
  // Stores, draws and journals the text on the current layer; the caller brackets the undo step
  // and the layer's groups. False, nothing stored and the refusal reported, when the layer refuses
  // it or the text is blank.
  virtual bool PlaceText(const TShortString& text, const TVec3& at) = 0;
};
template <>
TTextPlacementPort& DefaultPort<TTextPlacementPort>();
inline TTextPlacementPort& TextPlacementPort() { return Port<TTextPlacementPort>(); }
inline TTextPlacementPort* InstallTextPlacementPort(TTextPlacementPort* port) { return InstallPort(port); }

}  // namespace kv
