/*
 * Runs the two start-up registrations, journal fields first, then layer modes.
 */
#include "database/database_services.h"

#include "database/drawing/journal_fields.h"
#include "database/layers/layer_select_modes.h"

namespace kv {

void InstallDatabaseServices() {
  InstallJournalFields();
  RegisterLayerModes();
}

}  // namespace kv
