/*
 * Keeps the rows of interfaces and classes in the current context and runs members by them.
 * Registration adds rows or replaces them by name, the lookups search them in order, and
 * InvokeAutomationMember checks a call against a member's row before its handler sees it. The
 * lookups hand out pointers into the vectors, so a later registration can make them invalid.
 */
#include "automation/server/member_table.h"

#include <algorithm>

#include "foundation/core/context.h"
#include "foundation/text/number_text.h"

namespace kv {

namespace {

struct TMemberTableState {
  std::vector<TInterfaceDecl> interfaces;
  std::vector<TCoClassDecl> classes;
};

TMemberTableState& MemberTable() { return Ctx().State<TMemberTableState>(); }

// The empty value of a type code, which an out slot starts with.
TAutoValue EmptyValue(std::string_view type) {
  // The C++ type of each value selects the variant's alternative, and FitsType relies on that. A
  // code not listed gives monostate.
  if (type == "n") return std::int16_t{0};
  if (type == "i") return std::int32_t{0};
  if (type == "y") return std::uint8_t{0};
  if (type == "d") return 0.0;
  if (type == "b") return false;
  if (type == "s") return std::string();
  if (type == "v") return TVariantValue{};
  if (type == "o") return TObjectRef{};
  if (type == "as") return std::vector<std::string>{};
  if (type == "ao") return std::vector<TObjectRef>{};
  return std::monostate{};
}

bool FitsType(const TAutoValue& value, std::string_view type) {
  // Only the alternative is compared, with no widening: a 32-bit integer does not fit "n", even
  // when its value is small.
  return value.index() == EmptyValue(type).index();
}

}  // namespace

void RegisterAutomationInterface(TInterfaceDecl decl) {
  auto& list = MemberTable().interfaces;
  const auto at = std::find_if(list.begin(), list.end(), [&](const TInterfaceDecl& s) { return s.name == decl.name; });
  // Replacing in place keeps the row's position, so the order seen through AutomationClasses does
  // not change.
  if (at != list.end()) {
    *at = std::move(decl);
  } else {
    list.push_back(std::move(decl));
  }
}

void RegisterAutomationClass(TCoClassDecl decl) {
  auto& list = MemberTable().classes;
  const auto at = std::find_if(list.begin(), list.end(), [&](const TCoClassDecl& s) { return s.name == decl.name; });
  if (at != list.end()) {
    *at = std::move(decl);
  } else {
    list.push_back(std::move(decl));
  }
}

const TInterfaceDecl* FindAutomationInterface(std::string_view name) {
  for (const TInterfaceDecl& decl : MemberTable().interfaces) {
    if (decl.name == name) return &decl;
  }
  return nullptr;
}

const TCoClassDecl* FindAutomationClass(std::string_view name) {
  for (const TCoClassDecl& decl : MemberTable().classes) {
    if (decl.name == name) return &decl;
  }
  return nullptr;
}

const std::vector<TCoClassDecl>& AutomationClasses() { return MemberTable().classes; }

std::vector<const TInterfaceDecl*> ClassInterfaces(const TCoClassDecl& coClass) {
  std::vector<const TInterfaceDecl*> result;
  // An interface that is not registered leaves the list empty rather than failing.
  const TInterfaceDecl* decl = FindAutomationInterface(coClass.interface);
  // The base chain is one step deep; the bound keeps a wrong row from looping.
  for (int depth = 0; decl && depth < 4; ++depth) {
    result.push_back(decl);
    decl = decl->base.empty() ? nullptr : FindAutomationInterface(decl->base);
  }
  return result;
}

const TMemberDecl* FindAutomationMember(std::string_view interface, std::string_view member) {
  const TInterfaceDecl* decl = FindAutomationInterface(interface);
  for (int depth = 0; decl && depth < 4; ++depth) {
    // The own members are searched before the base's, so a member of the same name hides the one
    // in the base.
    for (const TMemberDecl& m : decl->members) {
      if (m.name == member) return &m;
    }
    decl = decl->base.empty() ? nullptr : FindAutomationInterface(decl->base);
  }
  return nullptr;
}

std::shared_ptr<TAutoObject> CreateAutomationObject(std::string_view coClass) {
  const TCoClassDecl* decl = FindAutomationClass(coClass);
  // The next line reads through decl, so this call must not return.
  if (!decl) ThrowInvalidArgs("no class " + std::string(coClass));
  if (!decl->factory) throw EAutomation(EAutomation::TKind::notCreatable, "the class " + decl->name + " is not creatable");
  return decl->factory();
}

void InvokeAutomationMember(TAutoObject& self, const TMemberDecl& member, TAutoCall& call, bool put) {
  // A property without a setter has an empty function here, so a put on it is refused as
  // invalidArgs.
  const TMemberHandler& handler = put ? member.setter : member.handler;
  if (!handler) ThrowInvalidArgs("the member " + member.name + " cannot be called so");
  // A caller may leave out trailing slots. With one in and one out parameter, a single argument
  // grows to two slots: the first is checked, the second emptied below. After this only a surplus
  // can fail the count.
  if (call.args.size() < member.params.size()) call.args.resize(member.params.size());
  if (call.args.size() != member.params.size()) ThrowInvalidArgs("wrong number of arguments");
  for (std::size_t i = 0; i < member.params.size(); ++i) {
    const TParamDecl& p = member.params[i];
    // A property's value goes in on put and out on get.
    const bool in = member.kind == TMemberKind::property ? put : p.dir != TParamDir::out;
    if (!in) {
      // Whatever the caller put in an out slot is overwritten, so the handler never sees it.
      // In-out slots take the other branch and keep their value.
      call.args[i] = EmptyValue(p.type);
    } else if (!FitsType(call.args[i], p.type)) {
      ThrowInvalidArgs("argument " + p.name + " of wrong type");
    }
  }
  try {
    handler(self, call);
  } catch (const EAutomation&) {
    // Passed on as it is, so that the caller still sees the kind the member chose.
    throw;
  } catch (const std::exception& e) {
    throw EAutomation(EAutomation::TKind::failed, e.what());
  }
}

}  // namespace kv
