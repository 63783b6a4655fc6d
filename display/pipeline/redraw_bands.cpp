#include "display/pipeline/redraw_bands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"

namespace kv {

namespace {

// The most bands a window is split into, and the fewest rows a band gets.
constexpr int kMostBands = 64;
constexpr int kLeastBandRows = 16;
// A layer of fewer entries is drawn by one thread: the threads' start would cost more.
constexpr int kLeastBandEntries = 2048;
// The entries walked between two polls of the user's break.
constexpr std::size_t kBandStretchEntries = 16384;
// As around the screen's window (view_cull): the widest marker with room to spare, so that no
// rounding of a point can put a pixel of an entity passed over into the band.
constexpr double kBandMarginPixels = 8;
// Above what single-precision rounding may move a point by, relative to its size (view_cull).
constexpr double kBandRoundingSlack = 2e-5;

struct TBandSettings {
  int threads = 0;  // 0: the environment or the machine
  int leastEntries = kLeastBandEntries;
};

// The settings and the pool are the process's, not a drawing's: the threads outlive a reset context.
TBandSettings bandSettings;
std::uint64_t bandedLayerWalks = 0;

// The machine's hardware threads less those the other processes keep busy (the load average of
// the last minute, looked at once a second): on a machine already loaded, threads that wait to be
// scheduled make a band walk slower than the one thread, however little each has to do.
int FreeHardwareThreads() {
  static int free = 1;
  static std::chrono::steady_clock::time_point asked{};
  const auto now = std::chrono::steady_clock::now();
  if (asked != std::chrono::steady_clock::time_point{} && now - asked < std::chrono::seconds(1)) return free;
  asked = now;
  const unsigned hardware = std::thread::hardware_concurrency();
  double load = 0;
  if (getloadavg(&load, 1) != 1 || !std::isfinite(load) || load < 0) load = 0;
  free = std::clamp(static_cast<int>(hardware) - static_cast<int>(std::ceil(load)), 1, kMostBands);
  return free;
}

int MachineThreads() {
  if (const char* text = std::getenv("KV_REDRAW_THREADS")) {
    const int n = std::atoi(text);
    if (n >= 1) return std::min(n, kMostBands);
  }
  return FreeHardwareThreads();
}

// Threads that wait for a job and run it for their band: job(k) for k = 1 .. count - 1 on the
// pool's threads, k = 0 on the calling thread, and Run returns when every band is done.
class TBandThreadPool {
 public:
  ~TBandThreadPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      start_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
  }

  void Run(int count, const std::function<void(int)>& job) {
    while (static_cast<int>(threads_.size()) < count - 1) {
      // A new thread waits for the round about to start, not for one that is over.
      const int k = static_cast<int>(threads_.size()) + 1;
      threads_.emplace_back([this, k, seen = round_] { Serve(k, seen); });
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      count_ = count;
      pending_ = count - 1;
      ++round_;
      start_.notify_all();
    }
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
  }

 private:
  void Serve(int k, std::uint64_t seen) {
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_) return;
        seen = round_;
        if (k >= count_) continue;
        job = job_;
      }
      (*job)(k);
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  int pending_ = 0;
  std::uint64_t round_ = 0;
  bool ending_ = false;
};

TBandThreadPool& BandThreadPool() {
  static TBandThreadPool pool;
  return pool;
}

// One band: its device rows and the world box whose entities can put a pixel into them.
struct TScreenBand {
  std::int32_t lowRow = 0, highRow = 0;
  TCullBox box;
};

// The window's rows split evenly; the outer bands reach to the ends of the device's coordinates,
// so every row belongs to one band.
std::vector<TScreenBand> SplitIntoBands(const TDisplayContext& ctx, const TCullBox& window, int threads) {
  std::vector<TScreenBand> bands;
  const TDeviceMapping& m = DeviceMapping();
  if (m.yScale == 0 || !std::isfinite(m.yScale) || !std::isfinite(m.yOffset)) return bands;
  const double a = m.worldY1 * m.yScale + m.yOffset, b = m.worldY2 * m.yScale + m.yOffset;
  if (!std::isfinite(a) || !std::isfinite(b)) return bands;
  const double low = std::max(std::floor(std::min(a, b)), -32768.0);
  const double high = std::min(std::ceil(std::max(a, b)), 32767.0);
  const auto rows = static_cast<std::int64_t>(high - low) + 1;
  const int n = static_cast<int>(std::min<std::int64_t>(threads, rows / kLeastBandRows));
  if (n < 2) return bands;
  double pixel = std::fabs(double{ctx.pixelSize});
  if (m.xScale != 0) pixel = std::max(pixel, 1 / std::fabs(m.xScale));
  pixel = std::max(pixel, 1 / std::fabs(m.yScale));
  const double margin = kBandMarginPixels * pixel;
  // The world y of the edge below row r.
  const auto edge = [&](std::int64_t r) { return (static_cast<double>(r) - 0.5 - m.yOffset) / m.yScale; };
  const auto first = static_cast<std::int64_t>(low);
  for (int k = 0; k < n; ++k) {
    const std::int64_t from = first + rows * k / n, to = first + rows * (k + 1) / n;  // rows from .. to - 1
    TScreenBand band;
    band.lowRow = k == 0 ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(from);
    band.highRow = k == n - 1 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(to - 1);
    band.box = window;
    double y1 = k == 0 ? (m.yScale > 0 ? -HUGE_VAL : HUGE_VAL) : edge(from);
    double y2 = k == n - 1 ? (m.yScale > 0 ? HUGE_VAL : -HUGE_VAL) : edge(to);
    if (y1 > y2) std::swap(y1, y2);
    band.box.ymin = std::max(window.ymin, y1 - margin);
    band.box.ymax = std::min(window.ymax, y2 + margin);
    bands.push_back(band);
  }
  return bands;
}

// Whether the walk draws nothing but pixels through the device: the screen's plain plan walk of
// the drawing store, drawing, no markers, no display list, no redirection.
bool WalkForBands(const TDisplayContext& ctx, const TLayerWalkIndex& index, std::int16_t mode) {
  const TSystemVariables& s = Sys();
  return index.bandable && static_cast<int>(index.entries.size()) >= bandSettings.leastEntries && mode == kModeDraw &&
         ctx.kind == TDisplayContextKind::screen && ctx.nestDepth == 0 && ctx.xformDepth == 0 && !ctx.insideXref &&
         !ctx.plotTarget && !ctx.markPoints && !ctx.markCentres && !ctx.drawingFlagH &&
         s.graphicsOpen && s.outputRedirect == kRedirectScreen && !IsDisplayListActive();
}

}  // namespace

std::uint64_t BandedLayerWalks() { return bandedLayerWalks; }

int RedrawThreads() { return bandSettings.threads > 0 ? bandSettings.threads : MachineThreads(); }

void SetRedrawThreads(int threads, int leastEntries) {
  bandSettings.threads = std::clamp(threads, 0, kMostBands);
  bandSettings.leastEntries = leastEntries > 0 ? leastEntries : kLeastBandEntries;
}

bool DrawIndexedLayerInBands(TDisplayContext& ctx, const TLayerWalkIndex& index, const TCullBox& window,
                             std::int16_t mode, bool pickIds, const TMat4& start, TBandEntityDraw draw) {
  const int threads = RedrawThreads();
  if (threads < 2 || !WalkForBands(ctx, index, mode)) return false;
  TGdtDevice* device = CurrentGraphicsDevice();
  if (!device || !device->CanBand()) return false;
  const std::vector<TScreenBand> bands = SplitIntoBands(ctx, window, threads);
  if (bands.empty()) return false;
  TRecordStore& store = DrawingStore();
  if (!BeginSharedStoreReads(store)) return false;
  // The device the bands draw into is selected, and found by the driver, before they start.
  device->BeginDraw();
  const auto count = static_cast<int>(bands.size());
  std::vector<char> unread(bands.size(), 0);
  std::size_t from = 0;
  // The widest stroke of the layer: an entry that misses a band's rows widened by it misses them
  // with its own, and is passed over without the full test.
  const double widest = StrokeReach(ctx, index.whole.style);
  const std::function<void(int)> job = [&](int k) {
    const TScreenBand& band = bands[static_cast<std::size_t>(k)];
    TDisplayContext own = ctx;
    own.checkBreak = 0;
    const std::size_t to = std::min(index.entries.size(), from + kBandStretchEntries);
    device->BeginBand(band.lowRow, band.highRow);
    TEntityRecord entity;
    for (std::size_t i = from; i < to; ++i) {
      const TWalkIndexEntry& entry = index.entries[i];
      if (widest >= 0) {
        const double size = std::max({std::fabs(double{entry.lo.x}), std::fabs(double{entry.lo.y}),
                                      std::fabs(double{entry.hi.x}), std::fabs(double{entry.hi.y})});
        const double widen = widest + size * kBandRoundingSlack;
        if (entry.hi.y + widen < band.box.ymin || entry.lo.y - widen > band.box.ymax) continue;
      }
      if (WalkIndexEntryOutside(own, entry, band.box)) continue;
      if (!ReadEntityFrom(entity, entry.at, store)) {
        unread[static_cast<std::size_t>(k)] = 1;
        break;
      }
      draw(own, entity, mode, pickIds, start);
    }
    device->EndBand();
  };
  while (from < index.entries.size()) {
    BandThreadPool().Run(count, job);
    if (std::find(unread.begin(), unread.end(), 1) != unread.end()) break;
    from = std::min(index.entries.size(), from + kBandStretchEntries);
    // Between stretches no band draws: the break is asked as the one-thread walk asks it.
    if (ctx.checkBreak && ctx.breakState == kBreakNone) {
      ctx.breakState = static_cast<std::int16_t>(BreakPort().CheckBreak());
    }
    if (ctx.breakState != kBreakNone) break;
  }
  EndSharedStoreReads();
  device->EndDraw();
  ++bandedLayerWalks;
  return true;
}

}  // namespace kv
