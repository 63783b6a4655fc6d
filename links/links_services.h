#pragma once
// What the program links serve to lower subsystems: downloads of dropped web addresses.

namespace kv {

void InstallLinkServices();

}  // namespace kv
