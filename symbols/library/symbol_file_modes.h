#pragma once
// The one-shot modes of symbol definitions and files, which other commands and macros request with
// a block (database/access/entity_requests.h): 409 defines a symbol from entities, 410 writes a
// symbol file, 411 reads one. Each runs on entering, stores its result in the block and leaves.
namespace kv {

void RegisterSymbolFileModes();

}  // namespace kv
