#include "foundation/core/context.h"

namespace kv {
namespace {

std::unique_ptr<TContext>& Current() {
  static std::unique_ptr<TContext> context = std::make_unique<TContext>();
  return context;
}

}  // namespace

TContext::~TContext() {
  // A later state may refer to an earlier one while it goes.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) slots_[*it].reset();
}

std::size_t TContext::NextStateId() {
  static std::size_t next = 0;
  return next++;
}

TContext& Ctx() { return *Current(); }

void ResetContext() {
  Current().reset();
  Current() = std::make_unique<TContext>();
}

}  // namespace kv
