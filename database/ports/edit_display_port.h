#pragma once
// What the undo journal and the journalled edits ask of the display: a batch of drawing opened
// and closed around a run of changes, one entity erased or drawn in the current view, and the
// info-line reports of a file error and of one entity.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

inline constexpr int kDrawErase = 0;
inline constexpr int kDrawDraw = 1;

class TEditDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TEditDisplayPort() = default;
  virtual void BeginDeviceDraw() = 0;
  virtual void EndDeviceDraw() = 0;
  // mode kDrawErase or kDrawDraw.
  virtual void DrawEntity(const TEntityRecord& record, int mode) = 0;
  // The text of a file error (a Windows error code) for the file (an OEM name) on the info line.
  virtual void FormatFileErrorText(std::int32_t code, std::string_view fileName) = 0;
  // The text of the code with the entity type's name on the info line.
  virtual void ReportEntityError(std::int16_t code, TEntityType type) = 0;
};

// The default draws and shows nothing, until the display installs its own.
template <>
TEditDisplayPort& DefaultPort<TEditDisplayPort>();
inline TEditDisplayPort& EditDisplayPort() { return Port<TEditDisplayPort>(); }
// nullptr restores the default.
inline void InstallEditDisplayPort(TEditDisplayPort* port) { InstallPort(port); }

}  // namespace kv
