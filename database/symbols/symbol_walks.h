#pragma once
// What is done with the symbol inserts of a drawing as a whole: reference counts, used marks, the
// walk into the definitions of nested inserts and the relinking of inserts to definitions by name.
//
// A walk descends from an insert into its definition's members and from every insert among them
// into its own definition. A definition that contains itself, directly or through others, is not
// followed round again (nor is nesting deeper than kMaxSymbolNesting): the walk reports it once
// (trace and info line) and goes on; the definition is kept as it is.
#include <cstdint>
#include <functional>

#include "database/records/entity_record.h"

namespace kv {

struct TEntityFilter;

// Deepest nesting of inserts in definitions that a walk follows.
inline constexpr int kMaxSymbolNesting = 32;

// A definition is counted, marked or walked into only when it is one of the list of the store
// walked: an insert whose address names a deleted definition touches nothing.

// num of every definition of the filter's store := the number of inserts of the filter that use
// it (at most 32767). Inserts inside definitions are not followed.
void CountSymbolReferences(TEntityFilter& filter);
// refFlag := false in every definition of the drawing.
void ClearSymbolDefMarks();
// refFlag := true in every definition used by an insert of the filter, nested inserts included.
void MarkUsedSymbolDefs(TEntityFilter& filter);
// Deletes every definition that no insert on any layer uses, nested uses included. The number
// deleted. The journals are left alone: whoever purges decides what an undo may still bring back.
std::int32_t PurgeUnusedSymbolDefs();

// The stop flag of nested walks (drawing settings, byte 286): a procedure of ForEachSymbolInsert
// sets it to keep the walk out of the insert's definition.
void SetSymbolWalkStop(bool on);
bool SymbolWalkStop();

using TSymbolInsertProcedure = std::function<void(TEntityRecord& insert)>;
// For every insert of the filter: the stop flag is cleared, the procedure called, and unless it
// set the stop flag, the inserts among the members of the insert's definition are walked the same
// way, and below them. The stop flag is as before afterwards.
void ForEachSymbolInsert(TEntityFilter& filter, const TSymbolInsertProcedure& procedure);

// Under RawAccess, for every marked definition of the drawing, each insert among its members (and
// below them) is looked up again by its name from the list's head: found, it takes the found
// address and is stored; without a definition of its name it is freed, the definition holding it
// keeping its first and last right. Then the info line's standard message comes back, unless a
// definition containing itself was reported.
void RelinkAllSymbolInserts();

}  // namespace kv
