#pragma once
// What an abort resets beyond the mode stack, in state that other modules keep: the rubber band
// that an unwound command may have left on, and the command level that global commands and the
// macro machine raise. The modules that own
// them install the implementation; until then (and in tests) a silent default or a fake stands in.
namespace kv {

class TAbortResetsPort {
 public:
  virtual ~TAbortResetsPort() = default;
  // The cursor rubber band off: its kind word, its two on/off bytes and the echo byte with them.
  virtual void ResetCursorEcho() = 0;
  // The command-level word back to 0.
  virtual void ResetCommandLevel() = 0;
};

TAbortResetsPort& AbortResetsPort();
// nullptr restores the silent default.
void InstallAbortResetsPort(TAbortResetsPort* port);

}  // namespace kv
