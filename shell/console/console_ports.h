#pragma once
// The console's side of the foundation's two ports: TTextConsolePort (the work journal's and the
// openings' screens, texts, the scroll of the journal's echo and the cells the hard copy reads)
// and TShellPort (the console shown, hidden, and its screen, colours, cursor and visibility saved
// around an outside program). They work on the console's model, so they serve a run without a
// window (tests, unattended) as they serve the program's window.
namespace kv {

void InstallConsolePorts();
// The foundation's silent defaults again.
void RemoveConsolePorts();

}  // namespace kv
