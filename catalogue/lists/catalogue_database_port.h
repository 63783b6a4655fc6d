#pragma once
// The catalogue's answers to the drawing database (TCataloguePort): the jambs of wall openings,
// the current wall's key, the kinds by name and the item names by key, and the component line.
// What the linked values serve stays with the port's default until they come.
namespace kv {

class TCataloguePort;

// The one implementation of the run; installed by InstallCatalogueServices.
TCataloguePort& CatalogueDatabasePort();
void InstallCatalogueDatabasePort();

}  // namespace kv
