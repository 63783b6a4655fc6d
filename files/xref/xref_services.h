#pragma once
// The reference drawings' door: the display's attributes and listed layers, the reload of a copied
// or restored reference, the loading after a drawing opened, and the mode that inserts one.
namespace kv {

void InstallXrefServices();
void RegisterXrefModes();
// The main window's submenu; forms false: an unattended run, where the forms do not show.
void InstallXrefMenu(bool forms);

}  // namespace kv
