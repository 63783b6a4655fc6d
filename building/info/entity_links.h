#pragma once
// Whether an identified element carries database links.
#include <string>
#include <vector>

#include "database/drawing/database_links.h"

#include "database/records/entity_record.h"

namespace kv {

// True when one of the entity's attributes is named with the database-link prefix (message 2155).
bool HasDbLink(const TEntityRecord& entity);

// One database link of an entity: its name (the attribute's name after the prefix) and value.
struct TEntityLinkEntry {
  TShortString name;
  TDbLink link;
};
inline constexpr int kDbLinkKeysMax = 17;
inline constexpr int kDbFileLinkKeysMax = 19;
// The entity's links in the order of its attribute chain, at most max; with fileLinks only those
// whose kind starts a program (4, 6, 8 and 9).
std::vector<TEntityLinkEntry> EntityDbLinks(const TEntityRecord& entity, bool fileLinks, int max);
// Message 2219, the link's key text, message 2349, its table, "." and its extension.
TShortString DbLinkHint(const TDbLink& link);
// One key per link (1 to 17, with flag; 1 to 19 of the program-starting kinds), labelled with the
// link's name in 8 characters and hinted with DbLinkHint, then the exit key.
void ShowDbLinkKeys(const TEntityRecord& entity, bool flag);
void ShowDbFileLinkKeys(const TEntityRecord& entity);

}  // namespace kv

namespace kv {

// The file name of a reference drawing (its attribute "VX-XREF") with its place among the
// drawing's reference drawings, "(n)" counted from 0, after every one but the first.
std::string XrefDisplayName(const TEntityRecord& entity);

}  // namespace kv
