#include "building/building_services.h"

#include "building/info/entity_heights.h"
#include "building/zones/zone_table_editor.h"
#include "database/ports/building.h"

namespace kv {
namespace {

class TTableHeights final : public TEntityHeightsPort {
 public:
  float GetEntityBaseZ(const TEntityRecord& record) override { return kv::GetEntityBaseZ(record); }
  void SetEntityBaseZ(TEntityRecord& record, float z) override { kv::SetEntityBaseZ(record, z); }
  float GetEntityTopZ(const TEntityRecord& record) override { return kv::GetEntityTopZ(record); }
  void SetEntityTopZ(TEntityRecord& record, float z) override { kv::SetEntityTopZ(record, z); }
};

TTableHeights tableHeights;

}  // namespace

void InstallBuildingServices() {
  InstallEntityHeightsPort(&tableHeights);
  InstallZoneTableEditor();
}

}  // namespace kv
