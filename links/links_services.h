#pragma once
// What the program links serve to lower subsystems: downloads of dropped web addresses and the
// office link.

namespace kv {

class TStartupDrawingHost;

void InstallLinkServices();
// The links' modes: the numbered commands (3003), the visualisation preview (3013) and the 3D
// view definition before it (3015).
void RegisterLinkModes();
// The links' forms of the program (the visualisation's start form); unattended runs go without.
void InstallLinkForms();
// The links' channels to outside programs, also in unattended runs: the visualisation program's
// client on the session bus and the watch over the recognition process's answers.
void InstallLinkChannels();
// The start's host, joining the office link; with startedByAutomation the program was started by
// an automation client and takes its drawing from the hand-over file.
TStartupDrawingHost& LinkStartupHost(bool startedByAutomation = false);

}  // namespace kv
