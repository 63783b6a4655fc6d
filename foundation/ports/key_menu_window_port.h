#pragma once
// What the function-key menu (foundation/key_menu.h) asks of its window: to be repainted. The
// window reads the menu state (KeyMenuState), draws the keys marked dirty as the update switch
// allows, and then calls MarkKeyMenuPainted. The shell installs its implementation when the tool
// window exists; until then (and in tests) a silent default or a fake stands in.
namespace kv {

class TKeyMenuWindowPort {
 public:
  virtual ~TKeyMenuWindowPort() = default;
  virtual void RepaintKeyMenu() = 0;
};

TKeyMenuWindowPort& KeyMenuWindowPort();
// nullptr restores the silent default.
void InstallKeyMenuWindowPort(TKeyMenuWindowPort* port);

}  // namespace kv
