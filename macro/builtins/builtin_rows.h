#pragma once
// The rows of table A too small for a family of their own: no-ops, bit operations on ints, the
// function-key number of a key code, the break poll, the screen refreshes, the status-bar updates
// and the test for the modes that pick an entity.
namespace kv {

void RegisterConventionRows();

}  // namespace kv
