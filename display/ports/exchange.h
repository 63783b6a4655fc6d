#pragma once
// What the display asks of the DXF/DWG exchange (a later subsystem): the export writer that takes
// the parts of dimensions while the drawing settings send them there.
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

class TExportWriterPort {
 public:
  static constexpr std::string_view kImplementer = "dxf";
  virtual ~TExportWriterPort() = default;
  // A part as an entity record of its own: a line, a circle or a text in a vector font.
  virtual void ExportEntityRecord(const TEntityRecord& part) = 0;
  // A text part in a Windows font, written with that font's face name.
  virtual void ExportTextWithFace(const TEntityRecord& text, std::string_view faceName) = 0;
};
// The default writes nothing.
template <>
TExportWriterPort& DefaultPort<TExportWriterPort>();
inline TExportWriterPort& ExportWriterPort() { return Port<TExportWriterPort>(); }

}  // namespace kv
