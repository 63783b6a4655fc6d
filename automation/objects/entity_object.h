#pragma once
// The entity base object: what every entity class offers its clients (the thirteen IKvEntity
// members), and the making of an entity object of the class that fits a record's type.
//
// An object is bound to the address of its entity's record and reads the record afresh at every
// call. The entity may be deleted by other means and its address reused by another record: each
// call therefore takes the record only when it still has the type and the number the object was
// made for, and acts as on an unreadable record otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "automation/server/member_table.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"

namespace kv {

class TKvEntity : public TAutoObject {
 public:
  explicit TKvEntity(std::string_view coClass = "KvEntity") : TAutoObject(coClass) {}
  const std::string& GetCADID() const { return cadId_; }
  void SetCADID(std::string_view text) { cadId_ = text; }
  // Binds the object to the record: its address, type and number.
  void SetHandle(const TEntityRecord& record);
  TEntityAddress GetHandle() const { return handle_; }
  void Clear();
  // The bound record, when its address still holds it.
  bool ReadLive(TEntityRecord& record) const;
  // After Delete: every call does nothing.
  void Forget();

 private:
  std::string cadId_;
  TEntityAddress handle_{};
  TEntityType type_ = TEntityType::none;
  std::int32_t index_ = 0;
};

// The class name of a record's type ("KvLine" for 1, 8 and 31, ...); "KvEntity" for a type
// without class of its own.
std::string_view EntityClassName(TEntityType type);

// The object of the record's class with the CADID, bound to the record.
std::shared_ptr<TKvEntity> EntityToAutomationObject(const TEntityRecord& record, std::string_view cadId);
// The same with the CADID built from the record.
std::shared_ptr<TKvEntity> EntityObjectFor(const TEntityRecord& record);

// Attribute values as three VARIANTs (the attribute members of every object).
void AttributeToVariants(const TAttributeRecord& record, TVariantValue& value1, TVariantValue& value2,
                         TVariantValue& value3);
void VariantsToAttribute(const TVariantValue& value1, const TVariantValue& value2, const TVariantValue& value3,
                         TAttributeRecord& record);

// IKvEntity, the entity classes' interfaces (their own members come with their classes) and the
// classes.
void RegisterEntityObjects();

}  // namespace kv
