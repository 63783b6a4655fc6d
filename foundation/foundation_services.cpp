/*
 * Installs the trace hook first, then registers the journal's modes.
 */
#include "foundation/foundation_services.h"

#include "foundation/core/trace.h"
#include "foundation/modes/work_journal.h"

namespace kv {

void InstallFoundationServices() {
  InstallTraceHook();
  RegisterJournalModes();
}

}  // namespace kv
