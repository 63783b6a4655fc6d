#pragma once
// The entity classes: one per interface, each a TKvEntity with no state of its own (every member
// reads the record afresh through the handle), and the objects that travel beside them: a vertex
// of a path chain, an attribute, a list of entity objects and a symbol definition.
#include <cstdint>
#include <memory>
#include <vector>

#include "automation/objects/entity_object.h"
#include "database/store/entity_address.h"

namespace kv {

// 2D entities.
class TKvPt final : public TKvEntity { public: TKvPt() : TKvEntity("KvPt") {} };
class TKvLine final : public TKvEntity { public: TKvLine() : TKvEntity("KvLine") {} };
class TKvArc final : public TKvEntity { public: TKvArc() : TKvEntity("KvArc") {} };
class TKvSpline final : public TKvEntity { public: TKvSpline() : TKvEntity("KvSpline") {} };
class TKvEllipse final : public TKvEntity { public: TKvEllipse() : TKvEntity("KvEllipse") {} };
class TKvPolyline final : public TKvEntity { public: TKvPolyline() : TKvEntity("KvPolyline") {} };
class TKvChars final : public TKvEntity { public: TKvChars() : TKvEntity("KvChars") {} };
class TKvDisTxt final : public TKvEntity { public: TKvDisTxt() : TKvEntity("KvDisTxt") {} };
// 3D entities.
class TKvSlab final : public TKvEntity { public: TKvSlab() : TKvEntity("KvSlab") {} };
class TKvCylinder final : public TKvEntity { public: TKvCylinder() : TKvEntity("KvCylinder") {} };
class TKvCone final : public TKvEntity { public: TKvCone() : TKvEntity("KvCone") {} };
class TKvTruncCone final : public TKvEntity { public: TKvTruncCone() : TKvEntity("KvTruncCone") {} };
class TKvArc3D final : public TKvEntity { public: TKvArc3D() : TKvEntity("KvArc3D") {} };
class TKvTorus final : public TKvEntity { public: TKvTorus() : TKvEntity("KvTorus") {} };
class TKvDome final : public TKvEntity { public: TKvDome() : TKvEntity("KvDome") {} };
class TKvSkewbox final : public TKvEntity { public: TKvSkewbox() : TKvEntity("KvSkewbox") {} };
class TKvBezSurf final : public TKvEntity { public: TKvBezSurf() : TKvEntity("KvBezSurf") {} };
class TKvRevSurf final : public TKvEntity { public: TKvRevSurf() : TKvEntity("KvRevSurf") {} };
class TKvContour final : public TKvEntity { public: TKvContour() : TKvEntity("KvContour") {} };
// Walls and symbols.
class TKvWall final : public TKvEntity { public: TKvWall() : TKvEntity("KvWall") {} };
class TKvWallOpen final : public TKvEntity { public: TKvWallOpen() : TKvEntity("KvWallOpen") {} };
class TKvWallDim final : public TKvEntity { public: TKvWallDim() : TKvEntity("KvWallDim") {} };
class TKvSymbol final : public TKvEntity { public: TKvSymbol() : TKvEntity("KvSymbol") {} };

// A vertex of a polyline's or a revolution surface's path chain, read afresh at every call.
class TKvPolylineVertex final : public TAutoObject {
 public:
  TKvPolylineVertex() : TAutoObject("KvPolylineVertex") {}
  TEntityAddress vertex, head;
};

// An attribute record by address; no operation of the server binds one, so a client's object
// addresses none.
class TKvAttrib final : public TAutoObject {
 public:
  TKvAttrib() : TAutoObject("KvAttrib") {}
  TEntityAddress address;
};

// A list of entity objects that is its own enumeration: the position is shared by every walk.
class TKvEntities final : public TAutoObject {
 public:
  TKvEntities() : TAutoObject("KvEntities") {}
  // The count is a 16-bit number in the library.
  static constexpr std::size_t kMaxEntries = 32767;
  std::vector<std::shared_ptr<TAutoObject>> entries;
  std::int32_t position = 0;
};

class TKvSymbolDef final : public TAutoObject {
 public:
  TKvSymbolDef() : TAutoObject("KvSymbolDef") {}
  void SetHandle(TEntityAddress address) { handle_ = address; }
  TEntityAddress GetHandle() const { return handle_; }

 private:
  TEntityAddress handle_;
};

// A new vertex object on the vertex of the chain; nil for a nil vertex.
TObjectRef VertexObject(TEntityAddress vertex, TEntityAddress head);
// A new slab object on the record at the address (a hole, or whatever follows in a chain); nil
// when it cannot be read.
TObjectRef SlabObjectAt(TEntityAddress address);

}  // namespace kv
