// Automation calls as a client may make them: the bytes choose an object (an entity of every
// class of a fixture drawing, value objects, lists, a symbol definition, an attribute, or the
// objects earlier calls gave back), one of its members and its arguments: reals that are not
// numbers, infinities and beyond single precision, indexes huge, negative or one past the end, nil
// and foreign objects and objects of the wrong kind, long texts. Each goes through the dispatch as
// a bus call would. What must hold: no crash, no undefined behaviour, refusals as results, and a
// drawing that passes the integrity check afterwards.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target automation_calls_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/automation_calls_fuzz -max_total_time=3600 -max_len=512 <copy> fuzz/corpus/automation_calls
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "automation/objects/entity_classes.h"
#include "automation/objects/value_objects.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "automation/testing/entity_drawing.h"
#include "database/objects/integrity_check.h"
#include "fuzz/input_choices.h"
#include "fuzz/scratch_state.h"

namespace {

using namespace kv;
using fuzz::TChoices;

constexpr std::size_t kMostObjects = 96;
constexpr int kMostCalls = 48;

double Real(TChoices& in) {
  static constexpr double kReals[] = {0,    1,   -1,   100,  1259.8425, 1e-45, 1e38, 1e300,
                                      -1e300, 0.5, 12.5, 1e-7, 32};
  switch (in.Pick(6)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return in.Bit() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    default: return in.From(kReals);
  }
}

std::string Text(TChoices& in) {
  switch (in.Pick(6)) {
    case 0: return {};
    case 1: return "AB";
    case 2: return std::string(81, 'x');
    case 3: return std::string(300, 'y');
    case 4: return "HELVETICA1";
    default: return "Kosten";
  }
}

TAutoValue Value(TChoices& in, const std::string& type, const std::vector<std::shared_ptr<TAutoObject>>& pool) {
  if (type == "n") {
    static constexpr std::int16_t kShorts[] = {0, 1, 2, 3, 4, 5, 9, 10, 36, 37, -1, 32767, -32768};
    return in.Bit() ? in.From(kShorts) : static_cast<std::int16_t>(in.Byte());
  }
  if (type == "i") {
    static constexpr std::int32_t kInts[] = {0, 1, 2, 3, 4, -1, 32767, INT32_MAX, INT32_MIN};
    return in.From(kInts);
  }
  if (type == "y") return in.Byte();
  if (type == "d") return Real(in);
  if (type == "b") return in.Bit();
  if (type == "s") return Text(in);
  if (type == "v") {
    switch (in.Pick(5)) {
      case 0: return TVariantValue{};
      case 1: return TVariantValue{std::int32_t{in.Byte()} - 128};
      case 2: return TVariantValue{Real(in)};
      case 3: return TVariantValue{std::string("deset")};
      default: return TVariantValue{Text(in)};
    }
  }
  if (type == "o") {
    const int kind = in.Pick(8);
    if (kind == 0) return TObjectRef{};
    if (kind == 1) return TObjectRef{nullptr, "/client/sink", false};
    if (pool.empty()) return TObjectRef{};
    return ObjectResult(pool[in.Pick(static_cast<int>(pool.size()))]);
  }
  return {};
}

void Keep(std::vector<std::shared_ptr<TAutoObject>>& pool, const TAutoValue& value) {
  if (pool.size() >= kMostObjects) return;
  if (const auto* ref = std::get_if<TObjectRef>(&value)) {
    if (ref->object) pool.push_back(ref->object);
  } else if (const auto* refs = std::get_if<std::vector<TObjectRef>>(&value)) {
    for (const TObjectRef& r : *refs) {
      if (r.object && pool.size() < kMostObjects) pool.push_back(r.object);
    }
  }
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "automation_calls_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::UseScratchStateFolder("kv_automation_calls");
  TChoices in(data, size);
  testing::TAutomationDrawing drawing;
  std::vector<std::shared_ptr<TAutoObject>> pool;
  for (const auto& [type, record] : drawing.records) pool.push_back(EntityObjectFor(drawing.Of(type)));
  pool.push_back(EntityObjectFor(drawing.door));
  auto point = std::make_shared<TKvPoint>();
  point->x = 5;
  point->y = 6;
  pool.push_back(point);
  auto strange = std::make_shared<TKvPoint>();
  strange->x = std::numeric_limits<float>::quiet_NaN();
  strange->z = std::numeric_limits<float>::infinity();
  pool.push_back(strange);
  pool.push_back(Mat4ToAutomation(drawing.Of(TEntityType::symbol).modmat));
  pool.push_back(std::make_shared<TKvMat4x4>());
  pool.push_back(std::make_shared<TKvPointVec>());
  pool.push_back(std::make_shared<TKvEntities>());
  pool.push_back(std::make_shared<TKvAttrib>());
  auto definition = std::make_shared<TKvSymbolDef>();
  definition->SetHandle(drawing.definition);
  pool.push_back(definition);
  for (const char* coClass : {"KvEntity", "KvLine", "KvPolylineVertex", "KvSymbolDef"}) {
    pool.push_back(CreateAutomationObject(coClass));
  }

  for (int calls = 0; calls < kMostCalls && in.More(); ++calls) {
    const std::shared_ptr<TAutoObject> object = pool[in.Pick(static_cast<int>(pool.size()))];
    const TCoClassDecl* coClass = FindAutomationClass(object->CoClass());
    Check(coClass != nullptr, "an object without class");
    const std::vector<const TInterfaceDecl*> interfaces = ClassInterfaces(*coClass);
    if (interfaces.empty()) continue;
    const TInterfaceDecl& decl = *interfaces[in.Pick(static_cast<int>(interfaces.size()))];
    if (decl.members.empty()) continue;
    const TMemberDecl& member = decl.members[in.Pick(static_cast<int>(decl.members.size()))];
    const bool put = member.kind == TMemberKind::property && member.setter && in.Bit();
    TAutoCall call{":1.42", {}};
    if (member.kind == TMemberKind::method || put) {
      for (const TParamDecl& p : member.params) {
        const bool given = put || p.dir != TParamDir::out;
        call.args.push_back(given ? Value(in, p.type, pool) : TAutoValue{});
      }
    }
    try {
      InvokeAutomationMember(*object, member, call, put);
    } catch (const EAutomation&) {
      continue;
    }
    for (const TAutoValue& v : call.args) Keep(pool, v);
  }

  pool.clear();
  ClearAutomationObjects();
  const int check = CheckDrawingStore();
  if (check != kCheckSound && !IsRepairedCheckCode(check)) std::fprintf(stderr, "integrity check: %d\n", check);
  Check(check == kCheckSound || IsRepairedCheckCode(check), "the drawing fails its integrity check");
  return 0;
}
