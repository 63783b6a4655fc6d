/*
 * Answers symbol file requests while no other port is installed. The single object is built on the
 * first request and stays alive until the program ends.
 */
#include "files/ports/symbols.h"

namespace kv {

namespace {

class TNoSymbolFiles final : public TSymbolFilesPort {
 public:
  std::int16_t WriteLayerFile(TEntityAddress, std::string_view) override { return -3; }
  std::int16_t ReadLayerFile(TEntityAddress, std::string_view, bool, bool) override { return 2; }
  bool ImportSymbolDefs(TEntityAddress, TRecordStore&) override { return true; }
};

}  // namespace

template <>
TSymbolFilesPort& DefaultPort<TSymbolFilesPort>() {
  static TNoSymbolFiles port;
  return port;
}

}  // namespace kv
