// Any input as a line-type file: loaded into the table, then every loaded type through the
// segments' view of it (along lengths, offsets, the gap marker) and drawn as one dashed segment
// with the type's factor. What must hold for any input: no crash, no undefined behaviour, at most
// 200 types of at most 20 segments, every value read finite, every piece of the dashed segment at
// finite points.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "database/access/display_context.h"
#include "database/drawing/line_types.h"
#include "display/pipeline/styled_segments.h"
#include "display/ports/output.h"
#include "display/ports/symbols.h"
#include "foundation/core/port.h"
#include "fuzz/store_input.h"
#include "geometry/matrices.h"
#include "symbols/line_types/line_type_file.h"
#include "symbols/symbol_services.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

bool Finite(const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The dashed segment's pieces: each must lie at finite points.
class TFinitePieces final : public TPlotStreamPort {
 public:
  void PlotSegment(void*, const TVec3& from, const TVec3& to, std::int16_t) override {
    Check(Finite(from) && Finite(to));
    ++pieces;
  }
  long pieces = 0;
};

std::string& FileName() {
  static std::string name;
  return name;
}

bool Setup() {
  Check(SetupStoreInput("kv_line_types_fuzz"));
  Check(CreateSwapStore());
  InstallSymbolServices();
  FileName() = InputFileName() + ".LIN";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (data == nullptr && size != 0) return 0;
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LoadLineTypeFile(FileName());
  const int count = LoadedLineTypeCount();
  Check(count >= 0 && count <= kLastLoadedLineType - kFirstLoadedLineType + 1);
  Check(LineTypePort().LoadedLineTypeCount() == count);
  TFinitePieces pieces;
  TPlotStreamPort* before = InstallPort<TPlotStreamPort>(&pieces);
  TMat4 identity;
  SetIdentity(identity);
  for (int t = kFirstLoadedLineType; t < kFirstLoadedLineType + count; ++t) {
    TFileLineType type;
    Check(LineTypePort().GetFileLineType(static_cast<std::int16_t>(t), type));
    Check(type.count >= 0 && type.count <= kMaxLineTypeElements);
    for (int i = 0; i < type.count; ++i) Check(std::isfinite(type.along[i]) && std::isfinite(type.offset[i]));
    const float factor = GetLineTypeFactor(t);
    Check(std::isfinite(factor));
    TDisplayContext ctx;
    ctx.pixelSize = 1;
    ctx.lineTypes = 1;
    ctx.plotTarget = 1;
    ctx.viewMin = TVec3{-1e6f, -1e6f, -1e6f};
    ctx.viewMax = TVec3{1e6f, 1e6f, 1e6f};
    TDrawAttributes attributes;
    attributes.color = 1;
    attributes.linetype = static_cast<std::int16_t>(t);
    attributes.width = 1;
    attributes.factor = factor * 384;
    DrawStyledSegment(ctx, TVec3{0, 0, 0}, TVec3{5000, 1200, 0}, 1, attributes, identity);
  }
  InstallPort<TPlotStreamPort>(before);
  return 0;
}
