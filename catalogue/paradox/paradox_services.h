#pragma once
// The catalogue's Paradox tables for the macro language: the table port and the busy spinner on
// every seek of the table engine.
namespace kv {

void InstallParadoxTables();

}  // namespace kv
