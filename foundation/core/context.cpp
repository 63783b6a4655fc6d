#include "foundation/core/context.h"

namespace kv {
namespace {

std::unique_ptr<TContext>& Current() {
  static std::unique_ptr<TContext> context = std::make_unique<TContext>();
  return context;
}

}  // namespace

namespace detail {

TContext* currentContext = nullptr;

TContext& CreateContext() {
  currentContext = Current().get();
  return *currentContext;
}

}  // namespace detail

TContext::~TContext() {
  // A later state may refer to an earlier one while it goes.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) slots_[*it].reset();
}

std::size_t TContext::NextStateId() {
  static std::size_t next = 0;
  return next++;
}

void ResetContext() {
  detail::currentContext = nullptr;
  Current().reset();
  Current() = std::make_unique<TContext>();
  detail::currentContext = Current().get();
}

}  // namespace kv
