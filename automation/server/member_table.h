#pragma once
// The automation library in one table: every interface with its base, its help string and its
// members (name, dispid, kind, parameters with direction and type code, help string), and every
// coclass with its interface and factory. Dispatch, the D-Bus introspection and the factory all
// read it; an entity class or a member is added by adding its rows (RegisterAutomationInterface,
// RegisterAutomationClass) in the module that implements it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/server/auto_value.h"

namespace kv {

struct TAutoCall;

// Every object of the server. `coClass` names its row of the class table; `id` is its number in
// the object table (0 while it is in none).
class TAutoObject : public std::enable_shared_from_this<TAutoObject> {
 public:
  explicit TAutoObject(std::string_view coClass) : coClass_(coClass) {}
  virtual ~TAutoObject() = default;
  const std::string& CoClass() const { return coClass_; }
  std::uint32_t id = 0;

 private:
  std::string coClass_;
};

enum class TParamDir : std::uint8_t { in, out, inOut };

struct TParamDecl {
  std::string name;
  std::string type;  // type code (auto_value.h)
  TParamDir dir = TParamDir::in;
};

// A method, or a get/put property (one value; no setter: read-only). Indexed properties are
// methods Get_X/Set_X.
enum class TMemberKind : std::uint8_t { method, property };

using TMemberHandler = std::function<void(TAutoObject& self, TAutoCall& call)>;

struct TMemberDecl {
  std::string name;
  std::int32_t dispid = 0;
  TMemberKind kind = TMemberKind::method;
  std::vector<TParamDecl> params;  // a property: its one value
  std::string help;
  TMemberHandler handler;  // method; property get
  TMemberHandler setter;   // property put
};

struct TInterfaceDecl {
  std::string name;  // the COM name, "IKvPoint"
  std::string base;  // "IKvEntity" for entity interfaces, else empty
  std::string help;
  std::vector<TMemberDecl> members;
};

struct TCoClassDecl {
  std::string name;       // "KvPoint"
  std::string interface;  // "IKvPoint"
  std::string help;
  bool predeclared = false;
  // Empty: not creatable by a client (KvCadids, which clients supply themselves).
  std::function<std::shared_ptr<TAutoObject>()> factory;
};

// One call in progress: the caller (its bus name), and one slot per parameter in the member's
// order. In and in-out slots arrive filled; out slots start empty and the member fills them; the
// reply is the out and in-out slots in order.
struct TAutoCall {
  std::string caller;
  std::vector<TAutoValue> args;
};

// Adds or replaces a row.
void RegisterAutomationInterface(TInterfaceDecl decl);
void RegisterAutomationClass(TCoClassDecl decl);

const TInterfaceDecl* FindAutomationInterface(std::string_view name);
const TCoClassDecl* FindAutomationClass(std::string_view name);
const std::vector<TCoClassDecl>& AutomationClasses();
// The interfaces an object of the class offers: its own, then its base's.
std::vector<const TInterfaceDecl*> ClassInterfaces(const TCoClassDecl& coClass);
// The member in the interface or its base; nullptr when there is none.
const TMemberDecl* FindAutomationMember(std::string_view interface, std::string_view member);
// The class table's rows for the library's 38 coclasses and the server object's interfaces.
void RegisterAutomationLibrary();

// Creates an object of the class: notCreatable for a class without factory, invalidArgs for one
// the library does not have.
std::shared_ptr<TAutoObject> CreateAutomationObject(std::string_view coClass);

// Runs the member on the object: the slots are checked against the parameters (invalidArgs for a
// count or type that does not fit), out slots are given their empty values, and a conversion error
// or another exception of the member comes back as failed with its message.
void InvokeAutomationMember(TAutoObject& self, const TMemberDecl& member, TAutoCall& call, bool put = false);

// Helpers for the members: the argument of slot i in its type (invalidArgs when it is not).
template <class T>
T& Arg(TAutoCall& call, std::size_t i) {
  if (i >= call.args.size() || !std::holds_alternative<T>(call.args[i])) ThrowInvalidArgs("argument of wrong type");
  return std::get<T>(call.args[i]);
}
// The server's own object of class T in slot i: invalidArgs for nil, a foreign path or another
// class; nullptr for nil only when allowNil.
template <class T>
std::shared_ptr<T> ObjectArg(TAutoCall& call, std::size_t i, bool allowNil = false) {
  TObjectRef& ref = Arg<TObjectRef>(call, i);
  if (ref.nil && allowNil) return nullptr;
  auto object = std::dynamic_pointer_cast<T>(ref.object);
  if (!object) ThrowInvalidArgs(ref.nil ? "nil object" : "object of another kind");
  return object;
}
inline TObjectRef ObjectResult(std::shared_ptr<TAutoObject> object) {
  TObjectRef ref;
  ref.nil = object == nullptr;
  ref.object = std::move(object);
  return ref;
}

}  // namespace kv
