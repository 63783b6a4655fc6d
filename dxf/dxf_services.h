#pragma once
// The DXF exchange's door: its modes (573, the import; 3020, the export through the writer module)
// and the services it fills for lower subsystems (the file menu's import and export dialogs, the
// import, the colour map, and the writer that takes the parts the display sends while it exports).
class QWidget;

namespace kv {

void RegisterDxfModes();
void InstallDxfServices();
// The Qt forms of the exchange (the assignment dialogs and the import's progress form); unattended
// runs and tests keep the headless stand-ins, which take the assignment as it was filled.
void InstallDxfForms();
// For a run nobody watches: what an import tells of its outcome goes to standard error too.
void InstallDxfUnattendedReport();
// The two assignment dialogs, made once over the main window when attended and kept to the end;
// without them each showing makes its own.
void MakeDxfAssignmentForms(QWidget* mainWindow);

}  // namespace kv
