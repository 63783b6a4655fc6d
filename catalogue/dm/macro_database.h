#pragma once
// The catalogue's side of the macro language's database rows: the navigator and the table-access
// operations behind TMacroDatabasePort (macro/ports/catalogue.h).
namespace kv {

void InstallMacroDatabasePort();

}  // namespace kv
