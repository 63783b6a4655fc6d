/*
 * Erases the inside of a polygon in a POF picture, or cuts that inside out into a smaller picture,
 * working row by row so that the pixels are never all in memory. CutPicture converts the vertices
 * to picture pixels and passes them to CutPicturePixels, which checks the picture, clips the
 * polygon's bounds and prepares the files. TRowSweep then hands the spans of each row, from the
 * top down, to EraseInside or CutOut, which read through TSourceFile and append to TNewFile. Rows
 * and columns count from 1 in the sweep and from 0 in the pixel buffers.
 */
#include "render/images/polygon_cut.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "database/access/screen_world.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/graphics_startup.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/ports/engine.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"
#include "render/images/image_output.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {
namespace polygon_cut {

// Serves both as the capacity of the output buffer and as the step in which EraseInside copies
// untouched parts.
constexpr std::size_t kWriteBlock = 1 << 16;

// Rounds to the nearest whole number, ties to even.
std::int32_t RoundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Looks at the name only, in any letter case, and accepts the extension anywhere in it.
bool HasPofName(std::string_view name) {
  std::string upper(name);
  // Passing a negative char to toupper is undefined, hence the cast for names with bytes above
  // 127.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".POF") != std::string::npos;
}

// One active edge: slope and x at the middle of the current row, Singles as the sweep keeps them.
struct TActiveEdge {
  // The change of x from one row to the next, added after each row.
  float slope = 0;
  float x = 0;
  int key = 0;  // the vertex where the edge begins (0-based here)
};

// A span of row `row`, columns a..b, 1-based and within the picture.
struct TSpan {
  std::int32_t a, b;
};

// The row sweep over the polygon: for each row r1..r2, the spans inside the polygon. `row` is
// called once a row (with no spans too) and answers false to stop the sweep.
class TRowSweep {
 public:
  // Sorts vertex numbers, not vertices, because the neighbours of a vertex are found by its
  // number. Equal y falls back to the lower number, which keeps the order fixed. The vertex array
  // is only pointed to and has to outlive the sweep.
  TRowSweep(int n, const TVec3* v, std::int32_t width) : n_(n), v_(v), width_(width), order_(std::size_t(n)) {
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(), [v](int i, int j) { return v[i].y < v[j].y || (v[i].y == v[j].y && i < j); });
  }

  // A row l is sampled at y = l + 0.5. Vertices the sample line has reached switch their two edges
  // on or off, then the active edges are ordered by x and taken in pairs, the inside lying between
  // the two of a pair. Since next_ only moves forward and the edges advance row by row, an object
  // serves one run with rising rows.
  template <class Row>
  bool Run(std::int32_t r1, std::int32_t r2, Row row) {
    std::vector<TSpan> spans;
    for (std::int32_t l = r1; l <= r2; ++l) {
      // The line above is the sample line of the previous row: row 3 is sampled at 3.5 and the row
      // before it at 2.5.
      const float sample = static_cast<float>(l) + 0.5f, above = static_cast<float>(l) - 0.5f;
      // The first row may start below the polygon's top. It then takes all vertices above it at
      // once, and only edges still reaching past its sample line are added.
      while (next_ < n_ && sample >= v_[order_[std::size_t(next_)]].y) {
        const int vi = order_[std::size_t(next_++)];
        // Edge p ends at this vertex and edge vi begins here; the first and last vertex are
        // neighbours.
        const int p = vi == 0 ? n_ - 1 : vi - 1;
        const int q = vi == n_ - 1 ? 0 : vi + 1;
        // If the other end was already reached by the previous line, the edge ends here. If it
        // lies beyond this line, the edge starts here. If it lies between the two lines, the edge
        // crosses neither and is ignored, which also keeps horizontal edges out.
        if (above >= v_[p].y) Remove(p);
        else if (v_[p].y > sample) Add(p, l);
        if (above >= v_[q].y) Remove(vi);
        else if (v_[q].y > sample) Add(vi, l);
      }
      // Edges may cross between two rows, so the order by x has to be made anew before they are
      // paired.
      std::sort(active_.begin(), active_.end(), [](const TActiveEdge& e, const TActiveEdge& f) { return e.x < f.x; });
      spans.clear();
      for (std::size_t i = 0; i + 1 < active_.size(); i += 2) {
        TActiveEdge& e1 = active_[i];
        TActiveEdge& e2 = active_[i + 1];
        // Edges at x = 2.3 and x = 6.8 give round(3.8) = 4 and round(6.8) = 7, so columns 4 to 7
        // are inside. The bounds 1 and width_ cut off what lies beside the picture.
        const std::int32_t a = std::max(1, RoundEven(double{e1.x} + 1.5));
        const std::int32_t b = std::min(width_, RoundEven(e2.x));
        if (b >= a) spans.push_back({a, b});
        // Both edges advance even when the pair gave no span; otherwise their x would lag behind
        // on the following rows.
        e1.x += e1.slope;
        e2.x += e2.slope;
      }
      if (!row(l, spans)) return false;
    }
    return true;
  }

 private:
  // Edge k runs from vertex k to the next one, and the last edge returns to vertex 0.
  void Add(int k, std::int32_t l) {
    const int k1 = k == n_ - 1 ? 0 : k + 1;
    // The lower end has the smaller y; on equal y the edge's end vertex counts as lower.
    const bool startLower = v_[k].y < v_[k1].y;
    const TVec3& lower = startLower ? v_[k] : v_[k1];
    const TVec3& upper = startLower ? v_[k1] : v_[k];
    TActiveEdge e;
    // Run adds an edge only when its ends lie on different sides of the sample line, so the two y
    // values differ and the division is defined.
    e.slope = (upper.x - lower.x) / (upper.y - lower.y);
    // Moves x from the lower end to the sample line. From (10, 2) with slope 0.5, row 4 gives 10 +
    // (4.5 - 2) x 0.5 = 11.25.
    e.x = lower.x + (static_cast<float>(l) + 0.5f - lower.y) * e.slope;
    e.key = k;
    // A polygon has as many edges as vertices and each is added once, so the bound is not reached
    // with the vertex count CutPicturePixels admits.
    if (active_.size() < std::size_t(kCutVertexMax)) active_.push_back(e);
  }
  // An unknown key is ignored. That happens on the first row, for edges that lie wholly above it
  // and were never added.
  void Remove(int k) {
    const auto it = std::find_if(active_.begin(), active_.end(), [k](const TActiveEdge& e) { return e.key == k; });
    if (it != active_.end()) active_.erase(it);
  }

  int n_;
  const TVec3* v_;
  std::int32_t width_;
  std::vector<int> order_;
  // Position in order_ of the first vertex the sample line has not reached yet.
  int next_ = 0;
  std::vector<TActiveEdge> active_;
};

// The pixels of a row as the file holds them, one byte a pixel or packed bits from the highest.
void SetPixel(std::vector<std::uint8_t>& row, bool mono, std::int32_t column, std::uint8_t value) {
  if (!mono) {
    row[std::size_t(column)] = value;
    return;
  }
  // The columns here count from 0. Column 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20, and
  // any value other than 0 sets the bit.
  const auto bit = static_cast<std::uint8_t>(0x80u >> (column & 7));
  std::uint8_t& byte = row[std::size_t(column >> 3)];
  byte = value ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// The counterpart of SetPixel: a packed pixel comes back as 0 or 1, so column 10 is byte 1 shifted
// right by 5.
std::uint8_t GetPixel(const std::vector<std::uint8_t>& row, bool mono, std::int32_t column) {
  if (!mono) return row[std::size_t(column)];
  return (row[std::size_t(column >> 3)] >> (7 - (column & 7))) & 1;
}

// The source as the sweep reads it: bytes past its end read as 0 (what a cut file leaves out).
class TSourceFile {
 public:
  // The length is taken once, by seeking to the end, and a negative one is rejected by
  // CutPicturePixels. The handle is borrowed and stays the caller's to close.
  explicit TSourceFile(platform::THandle h) : h_(h) { size_ = platform::SeekFile(h, 0, SEEK_END); }
  std::int64_t Size() const { return size_; }
  // Answers false only when seeking or reading fails, not for a range beyond the end. With 100
  // bytes in the file, reading 16 bytes at 90 gives 10 bytes from the file and 6 zeros.
  bool Read(std::int64_t at, std::uint8_t* out, std::int64_t n) {
    std::memset(out, 0, std::size_t(n));
    if (at >= size_) return true;
    const std::int64_t have = std::min(n, size_ - at);
    return platform::SeekFile(h_, at, SEEK_SET) == at && platform::ReadFile(h_, out, have) == have;
  }

 private:
  platform::THandle h_;
  std::int64_t size_ = 0;
};

// The new file beside the destination, written in blocks.
class TNewFile {
 public:
  // The folder is kept with its slash, so "/out/a.pof" gives "/out/"; a bare name gives "./".
  // Being in the same folder lets the later rename stay within one file system.
  bool Create(const std::string& destinationPath) {
    const std::size_t slash = destinationPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : destinationPath.substr(0, slash + 1);
    h_ = platform::CreateUniqueFile(folder, ".kvcut", ".tmp", path_);
    return h_ != platform::kInvalidHandle;
  }
  // True means accepted, not yet on disk: a late failure shows only in Finish. After a failure
  // nothing more is taken.
  bool Write(const std::uint8_t* data, std::size_t n) {
    while (ok_ && n > 0) {
      // Takes only what still fits. With 60000 bytes waiting and 10000 to come, 5536 fill the
      // block, which is written, and 4464 start the next one.
      const std::size_t take = std::min(n, kWriteBlock - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + take);
      data += take;
      n -= take;
      if (buffer_.size() == kWriteBlock) Flush();
    }
    return ok_;
  }
  bool Flush() {
    if (ok_ && !buffer_.empty())
      ok_ = platform::WriteFile(h_, buffer_.data(), std::int64_t(buffer_.size())) == std::int64_t(buffer_.size());
    // Emptied after a failed write too; ok_ then stays false, so the gap is never followed by more
    // data.
    buffer_.clear();
    return ok_;
  }
  // Written through and closed; the file keeps the permissions of `like` when given.
  bool Finish(platform::THandle like) {
    // The last, partly filled block goes out first, and the permissions are set while the handle
    // is still open.
    Flush();
    if (ok_) ok_ = like != platform::kInvalidHandle ? platform::CopyPermissions(like, h_) : platform::SetNewFileMode(h_);
    ok_ = ok_ && platform::FlushFile(h_);
    // Closed whatever happened before, and a failed close counts as a failed file. Clearing the
    // handle keeps Discard from closing it a second time.
    const bool closed = platform::CloseFile(h_);
    h_ = platform::kInvalidHandle;
    return ok_ = ok_ && closed;
  }
  // May be called repeatedly, as both the handle and the path are cleared once dealt with.
  void Discard() {
    if (h_ != platform::kInvalidHandle) platform::CloseFile(h_);
    h_ = platform::kInvalidHandle;
    if (!path_.empty()) platform::DeleteFile(path_);
    path_.clear();
  }
  const std::string& Path() const { return path_; }
  // Every early return of the caller thereby removes the unfinished file.
  ~TNewFile() { Discard(); }
  // To be called after the rename: with the path forgotten, the destructor has nothing left to
  // delete.
  void Keep() { path_.clear(); }

 private:
  platform::THandle h_ = platform::kInvalidHandle;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
  // Once false it stays false, so one check at the end covers all writes before it.
  bool ok_ = true;
};

// The break poll of the sweep, asked every PollStride rows as the other long walks ask it: only the
// End key stops a cut.
int& CutPollCountdown() {
  // The count outlives a cut, which is why CutPicturePixels sets it to 0 before the sweep.
  static thread_local int countdown = 0;
  return countdown;
}
// Starting from 0 with a stride of 8, the port is asked on calls 1, 9 and 17. A stride of 0 or
// less counts as 1, which asks on every row.
bool GoOn() {
  int& countdown = CutPollCountdown();
  if (--countdown > 0) return true;
  countdown = std::max(1, BreakPort().PollStride());
  return BreakPort().CheckBreak() != kBreakSkip;
}

struct TCutPicture {
  std::int32_t width = 0, height = 0;
  bool mono = false;
  // Where the pixel data begins in the file, and the length of one row in bytes.
  std::int64_t dataOffset = 0, rowBytes = 0;
};

// Output offsets equal source offsets throughout. The source is copied up to each row the polygon
// touches, that row is written with its spans filled, and the remainder follows after the sweep.
// This relies on the rows coming in rising order, because the output is only appended to.
bool EraseInside(TSourceFile& source, TNewFile& out, const TCutPicture& pic, std::uint8_t fill, TRowSweep& sweep,
                 std::int32_t r1, std::int32_t r2, bool& stopped) {
  // The copy keeps the source's length; a span written past a short source's end lengthens it, the
  // bytes between reading as 0, as a write into a copied file does.
  std::int64_t length = source.Size(), written = 0;
  std::vector<std::uint8_t> block(kWriteBlock);
  // Brings the output up to the given offset; nothing happens when it is already there.
  auto copyTo = [&](std::int64_t end) {
    while (written < end) {
      const std::int64_t take = std::min<std::int64_t>(std::int64_t(block.size()), end - written);
      if (!source.Read(written, block.data(), take) || !out.Write(block.data(), std::size_t(take))) return false;
      written += take;
    }
    return true;
  };
  std::vector<std::uint8_t> row(std::size_t(pic.rowBytes));
  bool ok = true;
  stopped = !sweep.Run(r1, r2, [&](std::int32_t l, const std::vector<TSpan>& spans) {
    if (!spans.empty()) {
      // With pixel data at 772 and 100 bytes a row, row 3 starts at 772 + 2 x 100 = 972.
      const std::int64_t at = pic.dataOffset + std::int64_t{l - 1} * pic.rowBytes;
      if (!copyTo(at) || !source.Read(at, row.data(), pic.rowBytes)) return ok = false;
      std::int32_t last = 0;
      for (const TSpan& span : spans) {
        for (std::int32_t c = span.a; c <= span.b; ++c) SetPixel(row, pic.mono, c - 1, fill);
        last = std::max(last, span.b);
      }
      // Grows only as far as the last filled pixel needs: column 10 of a monochrome row ends in
      // its second byte, (10 + 7) / 8 = 2.
      length = std::max(length, at + (pic.mono ? (std::int64_t{last} + 7) / 8 : std::int64_t{last}));
      // If a source stops 40 bytes into a 100-byte row and the fill reaches column 60, 60 bytes
      // are written. In a complete source the full row is.
      const std::int64_t keep = std::min(pic.rowBytes, length - at);
      if (!out.Write(row.data(), std::size_t(keep))) return ok = false;
      written = at + keep;
    }
    return GoOn();
  });
  if (!ok || stopped) return ok;
  // Copies the rows below the polygon and whatever follows the pixel data.
  return copyTo(length);
}

// Writes a complete new picture: sizes, the palette for the 8-bit variant, then one row for each
// source row r1 to r2. Column xmin of the source becomes column 0 of the new row.
bool CutOut(TSourceFile& source, TNewFile& out, const TCutPicture& pic, std::uint8_t fill, TRowSweep& sweep,
            std::int32_t r1, std::int32_t r2, std::int32_t xmin, std::int32_t xmax, bool& stopped) {
  const std::int32_t newWidth = xmax - xmin + 1, newHeight = r2 - r1 + 1;
  std::vector<std::uint8_t> header(std::size_t(pic.mono ? kPofPaletteOffset : kPofDataOffset));
  header[0] = static_cast<std::uint8_t>(newWidth & 0xFF);
  header[1] = static_cast<std::uint8_t>((newWidth >> 8) & 0xFF);
  header[2] = static_cast<std::uint8_t>(newHeight & 0xFF);
  header[3] = static_cast<std::uint8_t>((newHeight >> 8) & 0xFF);
  // The pixels are copied as palette indices, so the palette has to go along unchanged for them to
  // keep their colours.
  if (!pic.mono && !source.Read(kPofPaletteOffset, header.data() + kPofPaletteOffset, 768)) return false;
  if (!out.Write(header.data(), header.size())) return false;
  const std::int64_t newRowBytes = PofRowBytes(newWidth, pic.mono);
  // In the packed variant one byte covers eight pixels, so a fill of 1 has to become 0xFF.
  const std::uint8_t fillByte = pic.mono ? (fill ? 0xFF : 0x00) : fill;
  std::vector<std::uint8_t> fillRow(static_cast<std::size_t>(newRowBytes), fillByte);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(newRowBytes));
  std::vector<std::uint8_t> sourceRow(std::size_t(pic.rowBytes));
  bool ok = true;
  stopped = !sweep.Run(r1, r2, [&](std::int32_t l, const std::vector<TSpan>& spans) {
    // Rows without a span are written as well; leaving them out would move all later rows up.
    if (spans.empty()) {
      if (!out.Write(fillRow.data(), fillRow.size())) return ok = false;
      return GoOn();
    }
    // Starting from the fill clears what the previous row left outside the present spans.
    row = fillRow;
    if (!source.Read(pic.dataOffset + std::int64_t{l - 1} * pic.rowBytes, sourceRow.data(), pic.rowBytes))
      return ok = false;
    for (const TSpan& span : spans) {
      // The sweep rounds while the bounds are truncated, so a span can pass them: an edge at 6.8
      // ends in column 7 while xmax is 6. Without this clipping the copy would run beyond the new
      // row.
      const std::int32_t a = std::max(span.a, xmin), b = std::min(span.b, xmax);
      if (!pic.mono && b >= a) {
        std::memcpy(row.data() + (a - xmin), sourceRow.data() + (a - 1), std::size_t(b - a + 1));
        continue;
      }
      // Packed pixels move one at a time, because their bit position usually changes: with xmin 6,
      // source column 12 goes from bit 11 to bit 6 of the row. An 8-bit span that clipping emptied
      // also arrives here and does nothing.
      for (std::int32_t c = a; c <= b; ++c) SetPixel(row, true, c - xmin, GetPixel(sourceRow, true, c - 1));
    }
    if (!out.Write(row.data(), row.size())) return ok = false;
    return GoOn();
  });
  return ok;
}

}  // namespace polygon_cut
}  // namespace

std::int16_t OpenPixelFile(std::string_view name, platform::THandle& handle, int how) {
  const std::string path = OemNameToSystem(name);
  constexpr unsigned kBoth = platform::kAccessRead | platform::kAccessWrite;
  switch (how) {
    case 0: handle = platform::OpenFile(path, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting); break;
    case 1:
      handle = platform::OpenFile(path, kBoth, 0, platform::TDisposition::kCreateAlways);
      if (handle == platform::kInvalidHandle)
        handle = platform::OpenFile(path, platform::kAccessWrite, 0, platform::TDisposition::kOpenExisting);
      break;
    case 2: handle = platform::OpenFile(path, kBoth, 0, platform::TDisposition::kOpenExisting); break;
    // The handle is set on every path, so the test below also covers an unknown value of how.
    default: handle = platform::kInvalidHandle; break;
  }
  return handle == platform::kInvalidHandle ? kCutFailed : 0;
}

// Indices 1 to 9 give 9 down to 1, and from 10 on the steps are negative: 8 gives 2, 10 gives -2,
// 12 gives -4. An index of 0 stays 0.
int ZoomStepOfScaleIndex(int t) {
  if (t == 0) return 0;
  return t < 10 ? 10 - t : 8 - t;
}

int FindPictureUnderPolygon(int n, const TVec3* v, std::string& fileName) {
  fileName.clear();
  const TImageSlotTable& slots = ImageSlots();
  auto found = [&](int slot) {
    fileName = slots.Slot(slot)->fileName;
    return slot;
  };
  if (n <= 0) return 0;
  for (int k = 0; k < n; ++k) {
    int slot = 0;
    if (ImageSlotAt(slots, v[k], slot)) return found(slot);
  }
  // The corners go round the rectangle, so each one and the next form a side, the fourth closing
  // back to the first.
  auto corners = [&](int i, TVec3 (&c)[4]) {
    const TImageSlot& s = *slots.Slot(i);
    c[0] = MakeVec(s.lowerLeft.x, s.lowerLeft.y, 0);
    c[1] = MakeVec(s.upperRight.x, s.lowerLeft.y, 0);
    c[2] = MakeVec(s.upperRight.x, s.upperRight.y, 0);
    c[3] = MakeVec(s.lowerLeft.x, s.upperRight.y, 0);
  };
  // Reached when no vertex lies in a slot, which leaves polygons whose edges merely pass over a
  // picture, or surround it.
  for (int k = 0; k < n; ++k) {
    const TVec3& p = v[k];
    const TVec3& q = v[k == n - 1 ? 0 : k + 1];
    for (int i = 1; i <= kImageSlots; ++i) {
      if (!slots.Slot(i)->used) continue;
      TVec3 c[4];
      corners(i, c);
      for (int side = 0; side < 4; ++side) {
        TVec3 hit{};
        // The z of the vertices is dropped, as the slot's corners are at 0 and the test is meant
        // for the plane.
        if (IntersectSegments(MakeVec(p.x, p.y, 0), MakeVec(q.x, q.y, 0), c[side], c[(side + 1) % 4], hit))
          return found(i);
      }
    }
  }
  // Crossings of a ray towards +x: a slot whose four corners all lie inside lies inside.
  auto inside = [&](const TVec3& point) {
    bool in = false;
    // j trails k by one and starts at the last vertex, so the closing edge is tested too.
    for (int k = 0, j = n - 1; k < n; j = k++) {
      // One end has to be above the point and the other not. A vertex level with the point is
      // therefore not counted twice, and a horizontal edge is skipped before the division by its
      // height.
      if ((v[k].y > point.y) != (v[j].y > point.y) &&
          point.x < (v[j].x - v[k].x) * (point.y - v[k].y) / (v[j].y - v[k].y) + v[k].x)
        in = !in;
    }
    return in;
  };
  for (int i = 1; i <= kImageSlots; ++i) {
    TVec3 c[4];
    corners(i, c);
    if (std::all_of(std::begin(c), std::end(c), inside)) return found(i);
  }
  return 0;
}

// Overwrites the vertices, so a second call on the same array would convert them again. With an
// unknown slot they stay as they were.
void PolygonToPicturePixels(int slot, int z, std::int32_t h, int n, TVec3* vertices) {
  const TImageSlot* s = ImageSlots().Slot(slot);
  if (s == nullptr) return;
  float sx0 = 0, sy0 = 0;
  WorldToScreen(sx0, sy0, s->lowerLeft.x, s->lowerLeft.y);
  using polygon_cut::RoundEven;
  const double originX = RoundEven(sx0), originY = RoundEven(sy0);
  // Picture pixels for one screen pixel: at step 3, 30 screen pixels are 10 of the picture; at
  // step -3 they are 90. Other steps take the ratio of two table factors, or 1 when the current
  // factor is 0.
  double k = 1;
  if (z >= 2) {
    k = 1.0 / z;
  } else if (z <= -2) {
    k = -z;
  } else {
    const float current = ZoomTable().CurrentFactor();
    k = current != 0 ? double{ZoomTable().Factor(9)} / current : 1.0;
  }
  for (int i = 0; i < n; ++i) {
    float sx = 0, sy = 0;
    WorldToScreen(sx, sy, vertices[i].x, vertices[i].y);
    vertices[i].x = static_cast<float>(RoundEven((sx - originX) * k));
    // Turns the distance from the lower edge into a row from the top: with h = 200, 50 screen
    // pixels up at step 2 give 200 - 25 = 175.
    vertices[i].y = static_cast<float>(h - RoundEven((sy - originY) * k));
  }
}

std::int16_t CutPicturePixels(std::string_view source, std::string_view destination, bool cutOut, int fill, int n,
                              const TVec3* vertices) {
  using namespace polygon_cut;
  // A break already pending ends the cut before any file is opened, with the same answer as a
  // finished one.
  if (BreakPort().CheckBreak() == kBreakSkip) return 0;
  const std::string sourcePath = OemNameToSystem(source);
  TCutPicture pic;
  if (const std::int16_t info = GetImageFileInfo(sourcePath, pic.width, pic.height, pic.mono); info != 0) return info;
  // Only the POF layout is known to the sweep: another picture would be overwritten as garbage.
  // A header promising more pixels than any picture has is damaged (the reader refuses it too).
  if (!HasPofName(source) || pic.width <= 0 || pic.height <= 0 || std::int64_t{pic.width} * pic.height > kPofMaxPixels ||
      n < 3 || n > kCutVertexMax)
    return kCutFailed;
  pic.dataOffset = pic.mono ? kPofPaletteOffset : kPofDataOffset;
  pic.rowBytes = PofRowBytes(pic.width, pic.mono);

  float xLow = vertices[0].x, xHigh = vertices[0].x, yLow = vertices[0].y, yHigh = vertices[0].y;
  for (int i = 1; i < n; ++i) {
    xLow = std::min(xLow, vertices[i].x);
    xHigh = std::max(xHigh, vertices[i].x);
    yLow = std::min(yLow, vertices[i].y);
    yHigh = std::max(yHigh, vertices[i].y);
  }
  // Bounds are truncated and clipped to the picture, so 4.7 becomes column 4 and anything left of
  // the picture column 1. Erasing uses only the rows, as the sweep clips columns itself.
  const std::int32_t xmin = std::max<std::int32_t>(1, static_cast<std::int32_t>(xLow));
  const std::int32_t xmax = std::min<std::int32_t>(pic.width, static_cast<std::int32_t>(xHigh));
  const auto r1 = static_cast<std::int32_t>(std::max(yLow, 1.0f));
  // Rounded rather than truncated, and limited to the height first, so that no row below the
  // picture is asked for.
  const std::int32_t r2 = RoundEven(std::min<double>(yHigh, pic.height));
  // A polygon beside the picture leaves nothing to cut out.
  if (cutOut && (xmax < xmin || r2 < r1)) return kCutFailed;

  std::string destinationPath;
  if (platform::ResolvePath(OemNameToSystem(destination), destinationPath) != 0 || destinationPath.empty())
    return kCutFailed;
  platform::THandle in = platform::kInvalidHandle;
  if (OpenPixelFile(source, in, 0) != 0) return kCutFailed;
  TSourceFile file(in);
  // The expected length of the new file. A cut of 20 x 10 pixels takes 3 x 10 + 4 = 34 bytes in
  // monochrome and 200 + 772 = 972 otherwise. An erased copy is at least the full picture, since
  // fills can lengthen a short source.
  const std::int64_t size = cutOut ? (pic.mono ? (std::int64_t{xmax - xmin + 1} + 7) / 8 * (r2 - r1 + 1) + 4
                                               : std::int64_t{xmax - xmin + 1} * (r2 - r1 + 1) + 772)
                                   : std::max(file.Size(), pic.dataOffset + std::int64_t{pic.height} * pic.rowBytes);
  TNewFile out;
  // The file is created last, so too little room leaves nothing behind. The source has to be
  // closed by hand here because TSourceFile does not own it.
  if (file.Size() < 0 || !HasRoomOnDrive(destination, size) || !out.Create(destinationPath)) {
    platform::CloseFile(in);
    return kCutFailed;
  }
  TRowSweep sweep(n, vertices, pic.width);
  CutPollCountdown() = 0;
  bool stopped = false;
  const auto value = static_cast<std::uint8_t>(fill);
  const bool written = cutOut ? CutOut(file, out, pic, value, sweep, r1, r2, xmin, xmax, stopped)
                              : EraseInside(file, out, pic, value, sweep, r1, r2, stopped);
  // When a picture replaces itself, the new file takes over its permissions, which needs the
  // source handle still open. The source is closed only after this step.
  const bool finished = written && !stopped && out.Finish(SameFileName(source, destination) ? in : platform::kInvalidHandle);
  if (!platform::CloseFile(in)) return 1;
  if (stopped) return 0;
  if (!finished || !platform::MoveFile(out.Path(), destinationPath, true)) return kCutFailed;
  // Comes only after the rename succeeded; on every return before it the destructor deletes the
  // new file.
  out.Keep();
  platform::SyncFolderOf(destinationPath);
  return 0;
}

// The height is read first because the conversion counts rows from the top. On return the vertices
// hold picture pixels, unless reading the picture's sizes failed.
std::int16_t CutPicture(std::string_view source, int slot, std::string_view destination, bool cutOut, int fill, int z,
                        int n, TVec3* vertices) {
  std::int32_t width = 0, height = 0;
  bool mono = false;
  if (const std::int16_t info = GetImageFileInfo(OemNameToSystem(source), width, height, mono); info != 0) return info;
  PolygonToPicturePixels(slot, z, height, n, vertices);
  return CutPicturePixels(source, destination, cutOut, fill, n, vertices);
}

namespace {

// The name without folder and without anything from its first ".".
std::string ShortName(std::string_view name) {
  // Both slashes and the drive colon end a folder, so "C:\pics\plan.v2.pof" becomes "plan".
  const std::size_t slash = name.find_last_of("/\\:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

// Only the first occurrence is replaced, and a text without the mark stays unchanged.
void ReplaceFirst(std::string& text, std::string_view mark, std::string_view by) {
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), by);
}

}  // namespace

std::string CutSummaryText(std::string_view source, std::string_view destination, bool cutOut, int fill) {
  std::string text = MessageText(Msg(cutOut ? 2552 : 2551));
  ReplaceFirst(text, "#1", ShortName(source));
  ReplaceFirst(text, "#2", MessageText(Msg(cutOut ? 2553 : 2549)) + std::to_string(fill));
  ReplaceFirst(text, "#3", ShortName(destination));
  // Long names can push the line past 255 bytes; the excess is dropped from the end.
  if (text.size() > 255) text.resize(255);
  return text;
}

void ShowCutSummary(std::string_view source, std::string_view destination, bool cutOut, int fill) {
  ShowInputLine(CutSummaryText(source, destination, cutOut, fill));
}

void ResizeSlotsForFile(std::string_view name) {
  TImageSlotTable& slots = ImageSlots();
  bool changed = false;
  for (int i = 1; i <= kImageSlots; ++i) {
    TImageSlot& s = *slots.Slot(i);
    if (!s.used || !SameFileName(s.fileName, name)) continue;
    std::int32_t width = 0, height = 0;
    bool mono = false;
    // A picture that cannot be read leaves its slot at the old size, and the loop goes on with the
    // others.
    if (GetImageFileInfo(OemNameToSystem(s.fileName), width, height, mono) != 0) continue;
    const double p = GeometryState().WorldPixelSize;
    // The lower left corner stays put and the other one moves: 200 pixels of 0.5 units from x = 10
    // reach x = 110.
    const TVec3 upper = MakeVec(static_cast<float>(width * p + s.lowerLeft.x),
                                static_cast<float>(height * p + s.lowerLeft.y), 0);
    SetImageSlotCorners(slots, i, s.lowerLeft, upper);
    changed = true;
  }
  // One refresh covers all slots that changed.
  if (changed) RefreshScreen(384);
}

}  // namespace kv
