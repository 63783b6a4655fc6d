#pragma once
// What the program links serve to lower subsystems: downloads of dropped web addresses and the
// office link.

namespace kv {

class TStartupDrawingHost;

void InstallLinkServices();
// The start's host, joining the office link; with startedByAutomation the program was started by
// an automation client and takes its drawing from the hand-over file.
TStartupDrawingHost& LinkStartupHost(bool startedByAutomation = false);

}  // namespace kv
