#pragma once
// The database rows of tables B and C: the catalogue's dBase tables and its navigator (through
// TMacroDatabasePort, which the catalogue serves), dBase files of the macro's own through the
// record library, and the database links of the drawing and of entities.
namespace kv {

void RegisterDatabaseRows();

}  // namespace kv
