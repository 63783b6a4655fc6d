#pragma once
// The catalogue's answer to the text links' table lookups (TTableLookupPort): the data module's
// keyed read of one field.
namespace kv {

void InstallCatalogueTableLookupPort();

}  // namespace kv
