#pragma once
// The base of a test fake for a port: installed while it lives, and what it replaced put back when
// it goes, so that a fake made inside another fake's life leaves the outer one installed.
//
//   class FakeStatus final : public kv::testing::TPortFake<TStatusPort> { ... overrides ... };
#include "foundation/core/port.h"

namespace kv::testing {

template <class TPort>
class TPortFake : public TPort {
 public:
  TPortFake() : replaced_(InstallPort<TPort>(this)) {}
  ~TPortFake() override { InstallPort<TPort>(replaced_); }
  TPortFake(const TPortFake&) = delete;
  TPortFake& operator=(const TPortFake&) = delete;

 protected:
  // What this fake replaced: a fake of part of a port passes the rest on to it.
  TPort& Below() { return replaced_ ? *replaced_ : DefaultPort<TPort>(); }

 private:
  TPort* replaced_;
};

}  // namespace kv::testing
