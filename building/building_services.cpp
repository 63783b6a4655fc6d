/*
 * Connects the building parts to the ports through which other folders call them. The two adapters
 * have static lifetime because the ports are given their addresses. Height calls pass straight
 * through, while a rafter call builds a new run from the unattended flag and the caller's gate.
 */
#include "building/building_services.h"

#include "building/info/entity_heights.h"
#include "building/roof_timber/roof_timber_command.h"
#include "building/zones/zone_table_editor.h"
#include "database/ports/building.h"
#include "engine/input/event_gate.h"
#include "shell/ports/building.h"

namespace kv {
namespace {

class TTableHeights final : public TEntityHeightsPort {
 public:
  // The kv:: prefix reaches the free function; without it the name would find this member and
  // recurse.
  float GetEntityBaseZ(const TEntityRecord& record) override { return kv::GetEntityBaseZ(record); }
  void SetEntityBaseZ(TEntityRecord& record, float z) override { kv::SetEntityBaseZ(record, z); }
  float GetEntityTopZ(const TEntityRecord& record) override { return kv::GetEntityTopZ(record); }
  void SetEntityTopZ(TEntityRecord& record, float z) override { kv::SetEntityTopZ(record, z); }
};

class TRoofTimber final : public TRoofTimberPort {
 public:
  void GenerateRafters(TEventGate& gate) override {
    TRoofTimberRun run;
    run.unattended = unattended;
    // Captures the gate by reference, so the callback must not outlive this call.
    run.pushChar = [&gate](std::uint8_t key) { gate.PushChar(key); };
    RoofConstructionCommand(run);
  }
  bool unattended = false;
};

TTableHeights tableHeights;
TRoofTimber roofTimber;

}  // namespace

void InstallBuildingServices() {
  InstallEntityHeightsPort(&tableHeights);
  InstallZoneTableEditor();
  InstallRoofTimberPort(&roofTimber);
}

void SetBuildingUnattended(bool on) { roofTimber.unattended = on; }

}  // namespace kv
