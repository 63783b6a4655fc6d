#pragma once
// The values that pass between automation clients and the server's objects, whatever carries
// them: the member table gives each parameter one of these type codes, which are also its D-Bus
// signature.
//   n 16-bit, i 32-bit, y byte, d double, b boolean, s string (OEM inside the server), v VARIANT
//   (empty, a number or a text), o one of the server's objects (nil allowed where a member says so),
//   as a list of texts (the client's CADID collection), ao a list of the server's objects (what an
//   enumeration delivers).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace kv {

class TAutoObject;

// An object argument: the server's own object, nil, or a path that names none of them (a client's
// own object, as the event sink that Advise takes).
struct TObjectRef {
  std::shared_ptr<TAutoObject> object;  // nullptr: nil or foreign
  std::string path;                     // as the client gave it; empty for a result
  bool nil = true;
};

// A VARIANT: empty (also for Null), a number or a text.
using TVariantValue = std::variant<std::monostate, std::int32_t, double, std::string>;

using TAutoValue = std::variant<std::monostate, std::int16_t, std::int32_t, std::uint8_t, double, bool, std::string,
                                TVariantValue, TObjectRef, std::vector<std::string>, std::vector<TObjectRef>>;

// A failed call: failed is a failed result with its message, invalidArgs a bad index or a nil or
// foreign object where one of the server's is needed; the other two are the factory's and the
// event connection's own refusals.
class EAutomation : public std::runtime_error {
 public:
  enum class TKind { failed, invalidArgs, notCreatable, adviseLimit };
  EAutomation(TKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  TKind Kind() const { return kind_; }

 private:
  TKind kind_;
};

[[noreturn]] inline void ThrowInvalidArgs(const std::string& message) {
  throw EAutomation(EAutomation::TKind::invalidArgs, message);
}

}  // namespace kv
