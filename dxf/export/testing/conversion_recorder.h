#pragma once
// A writer module for the conversion tests: it keeps every entity record, dimension style and
// block call it is given, in order, and refuses styles or blocks when told to.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dxf_writer_abi.h"
#include "dxf/export/writer_dll.h"

namespace kv::testing {

class TConversionRecorder final : public TDxfOutDll {
 public:
  struct TCall {
    std::string what;                    // "entity", "style", "block", "end"
    std::vector<std::uint8_t> bytes;     // an entity's record
    dxfout::TDxfOutDimStyle style{};     // a style's record
    std::int32_t number = 0;             // a style's number
    std::string name;                    // a block's name
    std::int16_t Kind() const {
      std::int16_t k = 0;
      if (bytes.size() >= 2) std::memcpy(&k, bytes.data(), 2);
      return k;
    }
    template <class T>
    T At(std::size_t offset) const {
      T v{};
      std::memcpy(&v, bytes.data() + offset, sizeof v);
      return v;
    }
  };

  TConversionRecorder() {
    Handle = this;  // loaded, as far as the wrappers ask; never freed as a module
    AddVxadEntity = &Entity;
    AddVxadDimStyle = &Style;
    CreateNewBlock = &Block;
    EndBlock = &End;
    Calls().clear();
    refuseStyles = false;
    refuseBlocks = false;
  }
  ~TConversionRecorder() override { Handle = nullptr; }

  static std::vector<TCall>& Calls() {
    static std::vector<TCall> calls;
    return calls;
  }
  // The entity records alone.
  static std::vector<TCall> Entities() {
    std::vector<TCall> out;
    for (const TCall& c : Calls())
      if (c.what == "entity") out.push_back(c);
    return out;
  }
  static std::vector<std::int16_t> Kinds() {
    std::vector<std::int16_t> out;
    for (const TCall& c : Entities()) out.push_back(c.Kind());
    return out;
  }
  static inline bool refuseStyles = false;
  static inline bool refuseBlocks = false;

 private:
  static void Entity(const dxfout::TDxfOutEntity* e) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
    Calls().push_back({"entity", std::vector<std::uint8_t>(bytes, bytes + sizeof(dxfout::TDxfOutEntity))});
  }
  static std::int32_t Style(dxfout::TDxfOutDimStyle style, std::int16_t number, char* error) {
    if (refuseStyles) {
      std::strcpy(error, "style refused");
      return -1;
    }
    TCall c{"style"};
    c.style = style;
    c.number = number;
    Calls().push_back(c);
    return 0;
  }
  static std::int32_t Block(const char* name) {
    if (refuseBlocks) return -1;
    TCall c{"block"};
    c.name = name;
    Calls().push_back(c);
    return 0;
  }
  static void End() { Calls().push_back({"end"}); }
};

}  // namespace kv::testing
