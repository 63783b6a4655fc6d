#pragma once
// The root menu (mode 0): the program's main menu while a drawing is open. Two pages of the
// function-key menu offer the commands; the menu waits in the menus' base input (mode 11), runs the
// chosen command as a called mode and comes back to its page when the command leaves. Its end
// command leaves the root, and the engine then saves or discards the drawing and ends the program.
#include <cstdint>

namespace kv {

// The menu titles of the two pages.
inline constexpr int kRootPage1Menu = 14;
inline constexpr int kRootPage2Menu = 38;

// The mode that key n (1..20) of a page leads to: the command it starts, or the mode its own step
// calls (the element data, the walls menu, which is the architecture menu when `architecture`, the
// TRV mode, is on, and the print and plot menu, which needs a configured plotter); 0 for a key that
// leads to no mode (the other page, the drawing's properties, the end, a key without a command) and
// for a menu that is neither page. Each page also gives its keys these modes as it shows them.
std::int16_t RootMenuKeyMode(int menu, int key, bool architecture);

// The automation client hears of the drawing closing and the program quitting only once the quit
// is final: the engine calls this when the root has left and the quit confirmation (the save
// included) let the program end. Nothing goes out when no quit is pending: the quit was declined
// or a failed save brought a fresh root menu, which drops it.
void SendRootQuitEvents();
// A quit left by the root is waiting for the engine's confirmation.
bool RootQuitPending();

void RegisterRootMenuMode();

}  // namespace kv
