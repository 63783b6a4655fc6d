/*
 * Puts the Qt forms behind the zone commands: the table editor and both dialog runners.
 */
#include "building/building_services.h"
#include "building/zones/new_zone_dialog_qt.h"
#include "building/zones/zone_table_editor_qt.h"

namespace kv {

void InstallBuildingForms() {
  InstallZoneTableEditor();
  InstallZoneEditorRunner(ZoneEditorFormRunner(nullptr));
  InstallNewZoneRunner(NewZoneFormRunner(nullptr));
}

}  // namespace kv
