#pragma once
// The CADID: the text by which automation clients name an entity, "drawing:layer:index" (the
// drawing name of the system record, the layer's display name, the entity's number within its
// layer in decimal). Nothing keeps a CADID up to date: it changes when the entity moves to another
// layer, is numbered anew or the drawing is saved under another name.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"

namespace kv {

// One CADID text, taken apart and rebuilt. NumberPart throws EConvertError for a number part that
// is no integer (one holding a third ":" among them); the clients see that as a failed call.
class TCADID {
 public:
  TCADID() = default;
  explicit TCADID(std::string_view text) : text_(text) {}
  const std::string& GetText() const { return text_; }
  void SetText(std::string_view text) { text_ = text; }
  // The text before the first ":"; empty when there is none.
  std::string DrawingPart() const;
  // The text between the first and the second ":"; empty when there are fewer than two.
  std::string LayerPart() const;
  // -1 when there are fewer than two ":".
  std::int32_t NumberPart() const;
  // Drawing + ":" + layer + ":" + number: a CADID without number gets "-1"; a text without any
  // ":" stands whole as the drawing part.
  void SetLayerPart(std::string_view layer);
  void SetNumberPart(std::int32_t n);

 private:
  std::string Head() const;
  std::string text_;
};

// Empty for an entity without a layer, a layer that cannot be read, an empty display name or the
// name a fresh layer record carries before it is named ("INVALID*").
std::string CadIdFromEntity(const TEntityRecord& record);

// Drawing and layer empty and number -1 to begin with; the drawing part when there is a ":", the
// layer as the rest after it ("HOUSE:WALLS" looks for number -1 on WALLS), and with a second ":"
// the layer between them and the number after (EConvertError when it is no integer).
void ParseCadId(std::string_view cadId, std::string& drawing, std::string& layer, std::int32_t& number);

// The lookup's outcome.
inline constexpr std::int16_t kCadIdFound = 0;
inline constexpr std::int16_t kCadIdEmpty = 1;
inline constexpr std::int16_t kCadIdOtherDrawing = 2;
inline constexpr std::int16_t kCadIdNoLayer = 3;
inline constexpr std::int16_t kCadIdNoEntity = 4;

// The entity a CADID names: on its layer the first entity in walk order with the number, else an
// item chained to one of the layer's walls (openings, junctions, wall dimensions). The drawing part
// is compared without case with the open drawing's name. The current layer stays as it is. A number
// part that is no integer throws EConvertError.
//
// Clients look entities up one after the other on large layers: the lookup keeps, per layer, an
// index of the numbers it has walked; an entry is trusted only while the record it names still
// lies on that layer with that number, and a miss walks the layer again.
std::int16_t FindEntityByCadId(std::string_view cadId, TEntityRecord& record);

// Forgets the lookup's index (a drawing closed: the addresses name other records).
void ForgetCadIdIndex();

}  // namespace kv
