#pragma once
// The one context of the process: every module's process-wide state (the global records, tables,
// journals, lookup caches) lives in it, so that a test can throw all of it away and start fresh.
//
// The design is single-threaded: the context has no lock. A module keeps its state in a struct of
// its own and reaches it with Ctx().State<TItsState>(); the struct is default-constructed on
// first use and destroyed by ResetContext, newest first.
#include <cstddef>
#include <memory>
#include <vector>

namespace kv {

class TContext {
 public:
  TContext() = default;
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;
  ~TContext();

  template <class T>
  T& State() {
    static const std::size_t id = NextStateId();
    if (id < slots_.size() && slots_[id]) [[likely]] {
      return static_cast<TSlot<T>&>(*slots_[id]).value;
    }
    if (id >= slots_.size()) slots_.resize(id + 1);
    if (!slots_[id]) {
      slots_[id] = std::make_unique<TSlot<T>>();
      order_.push_back(id);
    }
    return static_cast<TSlot<T>&>(*slots_[id]).value;
  }

 private:
  struct TSlotBase {
    virtual ~TSlotBase() = default;
  };
  template <class T>
  struct TSlot final : TSlotBase {
    T value{};
  };
  static std::size_t NextStateId();

  std::vector<std::unique_ptr<TSlotBase>> slots_;
  std::vector<std::size_t> order_;  // creation order, for destruction newest first
};

namespace detail {
// The context in use, mirrored from its owner so that the many look-ups of a drawing walk cost a
// load, not a call; nullptr until the first use creates it.
extern TContext* currentContext;
TContext& CreateContext();
}  // namespace detail

inline TContext& Ctx() {
  TContext* context = detail::currentContext;
  return context ? *context : detail::CreateContext();
}
// Destroys every module's state; the next use creates it afresh, as at process start.
void ResetContext();

}  // namespace kv
