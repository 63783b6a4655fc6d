#pragma once
// The reference drawings' door: the display's attributes and listed layers, the reload of a copied
// or restored reference, the loading after a drawing opened, and the mode that inserts one.
namespace kv {

void InstallXrefServices();
void RegisterXrefModes();

}  // namespace kv
