#pragma once
// What the change command asks of the building parts: the zone table editor, one row per zone
// with its base, top, height and ceiling thickness, which the user edits and confirms. The form
// lives from OpenZoneEditor to CloseZoneEditor; rows count from 1, below the header. The building
// parts install it; without them there is no editor to open.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/text/short_string.h"

namespace kv {

class TZoneTableEditorPort {
 public:
  static constexpr std::string_view kImplementer = "building";
  virtual ~TZoneTableEditorPort() = default;
  // Makes the form with one empty row; false when there is none to make.
  virtual bool OpenZoneEditor() = 0;
  // Writes the last row (name, base, top, height, ceiling or "žádný") and appends an empty row.
  virtual void AddZoneRow(std::string_view name, float ceiling, float top, float base) = 0;
  // Row 1 to ZoneRowCount: false when it is out of range or its base or top does not parse.
  virtual bool GetZoneRow(int row, TShortString& name, float& top, float& base) = 0;
  // The grid's rows without the header: the zone rows, and the total row once sorted.
  virtual int ZoneRowCount() = 0;
  virtual void DropLastZoneRow() = 0;
  // Highest base first, then the total row.
  virtual void SortZoneRows() = 0;
  // Shown modally, the delete button only with a zone row in it; on OK true with the numbers of
  // zones the user deleted and added.
  virtual bool ShowZoneEditor(std::int32_t& deleted, std::int32_t& added) = 0;
  virtual void CloseZoneEditor() = 0;
};
template <>
TZoneTableEditorPort& DefaultPort<TZoneTableEditorPort>();
inline TZoneTableEditorPort& ZoneTableEditorPort() { return Port<TZoneTableEditorPort>(); }
inline TZoneTableEditorPort* InstallZoneTableEditorPort(TZoneTableEditorPort* port) { return InstallPort(port); }

}  // namespace kv
