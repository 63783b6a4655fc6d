#pragma once
// What the members of the entity classes share: rows of the member table, members that act only
// on a record their object can still read, and the checks of what a client hands in.
//
// Whatever a client hands to a setter is checked before anything is written: a real the drawing
// may not store (IsStorableReal: not a number, infinite, or beyond its range) fails the call, and
// so does a point or matrix object holding one. Such a real would spread into every length, area
// and outline computed from the record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/objects/entity_object.h"
#include "automation/objects/value_objects.h"
#include "automation/server/member_table.h"
#include "database/records/entity_record.h"

namespace kv {

inline TParamDecl In(std::string name, std::string type) { return {std::move(name), std::move(type), TParamDir::in}; }
inline TParamDecl Out(std::string name, std::string type) { return {std::move(name), std::move(type), TParamDir::out}; }

inline TMemberDecl MethodRow(std::string name, std::int32_t dispid, std::vector<TParamDecl> params,
                             TMemberHandler handler, std::string help = {}) {
  return TMemberDecl{std::move(name), dispid, TMemberKind::method, std::move(params), std::move(help),
                     std::move(handler), {}};
}

// A member that runs only when the object's record can be read; otherwise it does nothing and
// its results stay as they came in (empty).
template <class F>
TMemberHandler OnRecord(F f) {
  return [f](TAutoObject& self, TAutoCall& call) {
    TEntityRecord record;
    if (static_cast<TKvEntity&>(self).ReadLive(record)) f(record, call);
  };
}

// The real of slot i, refused (failed) when the drawing may not store it.
double FiniteArg(TAutoCall& call, std::size_t i);
inline float SingleArg(TAutoCall& call, std::size_t i) { return static_cast<float>(FiniteArg(call, i)); }
// The point object of slot i: invalidArgs for nil or another kind, failed for a coordinate that
// is not finite.
TVec3 PointArg(TAutoCall& call, std::size_t i);
void CheckFinitePoint(const TVec3& p);

inline TObjectRef PointOut(const TVec3& p) { return ObjectResult(PointToAutomation(p)); }
// Drawing units to centimetres.
inline double Centimetres(float v) {
  double d = v;
  TMeasureConv::ToClientLength(d);
  return d;
}
inline TVec3 CentimetrePoint(TVec3 p) {
  TMeasureConv::ToClientPoint(p);
  return p;
}

// A new object of the record's class for the record, its CADID built from it; nil when the address
// holds no readable record.
TObjectRef EntityObjectAt(TEntityAddress address);

// Attribute members over any attribute chain (an entity's, a symbol definition's): the slots of
// Get_Attribute and Set_Attribute; the codes 0 done, 2 missing or not addable. Set answers false
// when nothing was written (the caller then writes nothing either).
void GetAttributeFromChain(TEntityAddress head, TAutoCall& call);
bool SetAttributeInChain(TEntityAddress& head, TEntityAddress& tail, TAutoCall& call);
std::vector<TParamDecl> AttributeParams(bool get);

// Properties over record fields (the dimension's, the wall dimension's): the get reads the record
// (nothing when it cannot), the put checks the value, stores it and writes the record back.
TMemberDecl RecordProperty(std::string name, std::int32_t dispid, std::string type,
                           std::function<void(const TEntityRecord&, TAutoValue&)> get,
                           std::function<void(TAutoCall&, TEntityRecord&)> put);
TMemberDecl PointField(std::string name, std::int32_t dispid, TVec3 TEntityRecord::*field);
TMemberDecl RealField(std::string name, std::int32_t dispid, float TEntityRecord::*field);
TMemberDecl ShortField(std::string name, std::int32_t dispid, std::int16_t TEntityRecord::*field);
TMemberDecl FlagField(std::string name, std::int32_t dispid, bool TEntityRecord::*field);
// A length-prefixed text of at most max characters; a put keeps the first max.
TMemberDecl TextField(std::string name, std::int32_t dispid, TShortString TEntityRecord::*field, int max);

// The members of each family of classes; RegisterEntityObjects calls them.
void RegisterPlanarEntityMembers();
void RegisterSolidEntityMembers();
void RegisterWallEntityMembers();
void RegisterListAndSymbolMembers();

}  // namespace kv
