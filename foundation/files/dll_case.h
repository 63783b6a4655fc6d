#pragma once
// The base of every binding of an outside module: a descendant names its module in DllName,
// fetches its entry points by name in BindEntryPoints and calls them through CallEntry, which
// answers a failure result instead of calling an entry that is not bound.
//
// Load finds the module only in the program's module folder (platform/system/dynamic_library.h: a name
// with a separator or ".." is refused). A module that cannot be loaded, and every mandatory entry
// point it lacks, is reported in an error box (string-table texts 2014 and 2015 under caption
// 1000) naming the module as "<name without extension>.dll", as users know the modules. Load
// succeeds only with every mandatory entry point bound; otherwise the module is unloaded again
// and every entry bound through Bind is nil.
//
// Unload frees the module and sets every entry bound through Bind back to nil, so no call can
// reach a freed module. The destructor frees the module.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/system/dynamic_library.h"

namespace kv {

class TDllCase {
 public:
  TDllCase() = default;
  virtual ~TDllCase();
  TDllCase(const TDllCase&) = delete;
  TDllCase& operator=(const TDllCase&) = delete;

  // Loads DllName and binds its entry points; true when loaded with every mandatory entry
  // point. Already loaded: true at once.
  virtual bool Load();
  virtual void Unload();
  bool Loaded() const { return Handle != nullptr; }

  // The address of an entry point of the loaded module, nil when it lacks it (or nothing is
  // loaded). A missing mandatory entry point is reported in the 2015 box and makes Load fail.
  void* GetEntryPoint(std::string_view name, bool mandatory);

  // The name the boxes give the module: DllName without its extension, followed by ".dll".
  std::string ReportedName() const;

  // Calls a bound entry with the arguments, or answers failure when it is nil.
  template <class R, class... P, class... A>
    requires(!std::is_void_v<R>)
  static R CallEntry(R (*entry)(P...), R failure, A&&... args) {
    return entry ? entry(std::forward<A>(args)...) : failure;
  }
  // The same for an entry without a result: false when it is nil and nothing was called.
  template <class... P, class... A>
  static bool CallEntry(void (*entry)(P...), A&&... args) {
    if (!entry) return false;
    entry(std::forward<A>(args)...);
    return true;
  }

 protected:
  // Fetches each entry point, usually through Bind.
  virtual void BindEntryPoints() = 0;

  // Sets entry to the named entry point (nil when missing) and keeps it to be cleared by Unload.
  template <class F>
    requires std::is_function_v<F>
  void Bind(F*& entry, std::string_view name, bool mandatory) {
    entry = std::bit_cast<F*>(GetEntryPoint(name, mandatory));
    clearBound_.push_back([&entry] { entry = nullptr; });
  }

  std::string DllName;
  platform::TModuleHandle Handle = nullptr;

 private:
  void Release();

  std::vector<std::function<void()>> clearBound_;
  bool mandatoryMissing_ = false;
};

// Stand-ins for geometry operations that this build does not provide: each throws a
// std::runtime_error whose text is "GMset".
[[noreturn]] void GMsetOperationA();
[[noreturn]] void GMsetOperationB();
[[noreturn]] void GMsetOperationC();

}  // namespace kv
