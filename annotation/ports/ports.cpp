// The annotation folder's port defaults and listing.
#include "annotation/ports/catalogue.h"
#include "annotation/ports/port_list.h"

namespace kv {
namespace {

class TNoTableLookup final : public TTableLookupPort {
 public:
  int ReadTableField(std::string_view, std::string_view, std::int32_t, std::string_view, std::string_view,
                     std::string& value) override {
    // The caller's string is emptied so that text from an earlier lookup is not taken for a
    // result.
    value.clear();
    return 1;
  }
};

// DefaultPort hands out a reference to this object, so it needs static storage to stay valid after
// the call.
TNoTableLookup noTableLookup;

}  // namespace

template <>
TTableLookupPort& DefaultPort<TTableLookupPort>() {
  return noTableLookup;
}

void ListAnnotationFolderPorts(TPortList& list) { ListPort<TTableLookupPort>(list, "TTableLookupPort", "annotation"); }

}  // namespace kv
