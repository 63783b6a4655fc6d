#pragma once
// What the program links serve to lower subsystems: downloads of dropped web addresses and the
// office link.

namespace kv {

class TStartupDrawingHost;

void InstallLinkServices();
// The start's host as the hand-started program has it, joining the office link.
TStartupDrawingHost& LinkStartupHost();

}  // namespace kv
