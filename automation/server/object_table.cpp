/*
 * Holds the objects handed to clients, under numbers, each with an owner. An export enters an
 * object, and a release by number or by owner takes it out and sets its id back to 0, so the id
 * tells whether it is in the table. When a release empties the table, AfterRelease runs the
 * registered handler. The connection record also lives here, because a leaving owner loses both
 * its objects and its sink.
 */
#include "automation/server/object_table.h"

#include <map>

#include "automation/server/conn_info.h"
#include "foundation/core/context.h"

namespace kv {

namespace {

// The entry shares ownership, so the object lives at least as long as its entry.
struct TObjectEntry {
  std::shared_ptr<TAutoObject> object;
  std::string owner;
};

struct TObjectTableState {
  // Raised before use, so the first number is 1 and 0 stays free to mean "in no table".
  std::uint32_t lastId = 0;
  std::map<std::uint32_t, TObjectEntry> objects;
  std::function<void()> lastReleased;
};

TObjectTableState& ObjectTable() { return Ctx().State<TObjectTableState>(); }

void AfterRelease(std::size_t before) {
  TObjectTableState& table = ObjectTable();
  // With before at 0 nothing was released, so an owner without objects leaving an empty table does
  // not set off the handler.
  if (before > 0 && table.objects.empty() && table.lastReleased) table.lastReleased();
}

}  // namespace

TComConnInfo& ComConnInfo() { return Ctx().State<TComConnInfo>(); }

std::uint32_t ExportAutomationObject(const std::shared_ptr<TAutoObject>& object, std::string_view owner) {
  TObjectTableState& table = ObjectTable();
  // The first owner stays: a second export under another name returns the number but does not
  // change who may release it.
  if (object->id != 0 && table.objects.count(object->id) != 0) return object->id;
  object->id = ++table.lastId;
  table.objects[object->id] = TObjectEntry{object, std::string(owner)};
  return object->id;
}

std::shared_ptr<TAutoObject> FindAutomationObject(std::uint32_t id) {
  const auto& objects = ObjectTable().objects;
  const auto at = objects.find(id);
  return at == objects.end() ? nullptr : at->second.object;
}

std::string AutomationObjectOwner(std::uint32_t id) {
  const auto& objects = ObjectTable().objects;
  const auto at = objects.find(id);
  return at == objects.end() ? std::string() : at->second.owner;
}

bool ReleaseAutomationObject(std::uint32_t id, std::string_view owner) {
  auto& objects = ObjectTable().objects;
  const auto at = objects.find(id);
  if (at == objects.end() || at->second.owner != owner) return false;
  const std::size_t before = objects.size();
  // The object may outlive its entry (a matrix holding a row): it gets a new number when it is
  // handed out again.
  at->second.object->id = 0;
  objects.erase(at);
  AfterRelease(before);
  return true;
}

int ReleaseAutomationOwner(std::string_view owner) {
  TComConnInfo& info = ComConnInfo();
  // Done before the objects go, so the handler run by AfterRelease no longer finds this owner's
  // sink.
  if (info.Sink && info.Sink->Owner() == owner) info.Sink.reset();
  auto& objects = ObjectTable().objects;
  const std::size_t before = objects.size();
  int freed = 0;
  for (auto at = objects.begin(); at != objects.end();) {
    if (at->second.owner == owner) {
      at->second.object->id = 0;
      at = objects.erase(at);
      ++freed;
    } else {
      ++at;
    }
  }
  // Called once after the loop, so freeing several objects runs the handler at most once.
  AfterRelease(before);
  return freed;
}

std::size_t AutomationObjectCount() { return ObjectTable().objects.size(); }

std::vector<std::uint32_t> AutomationObjectIds() {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, entry] : ObjectTable().objects) ids.push_back(id);
  return ids;
}

void SetLastObjectReleased(std::function<void()> handler) { ObjectTable().lastReleased = std::move(handler); }

void ClearAutomationObjects() {
  // Does not go through AfterRelease, so the handler stays quiet. lastId and the handler are kept,
  // and numbers go on from where they were.
  for (auto& [id, entry] : ObjectTable().objects) entry.object->id = 0;
  ObjectTable().objects.clear();
  ComConnInfo().Sink.reset();
}

}  // namespace kv
