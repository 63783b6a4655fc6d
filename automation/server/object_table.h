#pragma once
// The server's live objects: each has a number that is never used again in the run and an owner,
// the client (its bus name) that created it or received it as a result. An owner that leaves
// frees its objects. Their count is what the senders of events test: without objects no CADID is
// built.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/server/member_table.h"

namespace kv {

// Puts the object into the table for the owner (a second entry of the same object keeps its
// number) and answers its number.
std::uint32_t ExportAutomationObject(const std::shared_ptr<TAutoObject>& object, std::string_view owner);
std::shared_ptr<TAutoObject> FindAutomationObject(std::uint32_t id);
std::string AutomationObjectOwner(std::uint32_t id);
// False when there is no such object or it belongs to another owner.
bool ReleaseAutomationObject(std::uint32_t id, std::string_view owner);
// Frees every object of the owner (and its event connection); the number freed.
int ReleaseAutomationOwner(std::string_view owner);
std::size_t AutomationObjectCount();
// The live objects' numbers, ascending.
std::vector<std::uint32_t> AutomationObjectIds();
// Called when the count falls to 0 by a release (a program started by a client then ends).
void SetLastObjectReleased(std::function<void()> handler);
// Drops every object (tests; the end of the run).
void ClearAutomationObjects();

}  // namespace kv
