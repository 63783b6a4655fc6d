// The members of the planar entity classes (and the 3D line, which shares the line's): points,
// lines, circles and arcs, curves, ellipses, polylines with their vertices, texts and dimensions.
// Coordinates, lengths and heights go out in drawing units and angles in radians, as stored; the
// one exception is a path vertex's point, which a client reads in centimetres.
//
// Setters write the record back whole (UpdateEntity) and do nothing else: no undo step, no
// redraw, no event; the drawing shows the change at its next redraw.
#include <functional>
#include <string>
#include <vector>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "database/records/path_chains.h"

namespace kv {

namespace {

// The one way by which the setters in this file store a record, so a change to what a setter does
// after writing belongs here.
void UpdateRecord(TEntityRecord& record) { UpdateEntity(record); }

// The handlers built here fill call.args by position, so the order of the parameter rows and the
// indexes in the handler must change together. This holds for the other interfaces below as well.
TInterfaceDecl PointInterface() {
  TInterfaceDecl decl{"IKvPt", "IKvEntity", "pt (5)", {}};
  decl.members.push_back(MethodRow(
      "Get_GeomData", 1001, {Out("pnt", "o"), Out("vec", "o"), Out("typ", "n"), Out("size", "n")},
      OnRecord([](TEntityRecord& r, TAutoCall& call) {
        call.args[0] = PointOut(r.mrkpnt);
        call.args[1] = PointOut(r.mrkvec);
        call.args[2] = r.mrktyp;
        call.args[3] = r.mrksiz;
      })));
  decl.members.push_back(MethodRow("Set_GeomData", 1002,
                                   {In("pnt", "o"), In("vec", "o"), In("typ", "n"), In("size", "n")},
                                   [](TAutoObject& self, TAutoCall& call) {
                                     // Both points are taken before the record is looked at: a
                                     // point that PointArg refuses ends the call whether or not
                                     // the entity can still be read.
                                     const TVec3 pnt = PointArg(call, 0), vec = PointArg(call, 1);
                                     // Capturing by reference is sound because the handler that
                                     // OnRecord returns is called at once and then discarded. The
                                     // getters' handlers stay in the member table and must not
                                     // refer to locals this way.
                                     OnRecord([&](TEntityRecord& r, TAutoCall& c) {
                                       r.mrkpnt = pnt;
                                       r.mrkvec = vec;
                                       r.mrktyp = Arg<std::int16_t>(c, 2);
                                       r.mrksiz = Arg<std::int16_t>(c, 3);
                                       // Comes after the last argument is taken, so a refused typ
                                       // or size leaves the stored record as it was, even though r
                                       // already holds the new points.
                                       UpdateRecord(r);
                                     })(self, call);
                                   }));
  return decl;
}

// One interface serves three entity types, because all of them keep their ends in pt1 and pt2. The
// handlers do not look at the type; one that needed different fields would need its own interface.
TInterfaceDecl LineInterface() {
  TInterfaceDecl decl{"IKvLine", "IKvEntity", "line (1), auxline (31), line3 (8)", {}};
  decl.members.push_back(MethodRow("Get_GeomData", 1101, {Out("pt1", "o"), Out("pt2", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = PointOut(r.pt1);
                                     call.args[1] = PointOut(r.pt2);
                                   })));
  decl.members.push_back(MethodRow("Set_GeomData", 1102, {In("pt1", "o"), In("pt2", "o")},
                                   [](TAutoObject& self, TAutoCall& call) {
                                     const TVec3 pt1 = PointArg(call, 0), pt2 = PointArg(call, 1);
                                     // Only the two ends are replaced in the record just read.
                                     // Colour, line style, attributes and links go back as they
                                     // were found, which is why the setter does not build a new
                                     // record.
                                     OnRecord([&](TEntityRecord& r, TAutoCall&) {
                                       r.pt1 = pt1;
                                       r.pt2 = pt2;
                                       UpdateRecord(r);
                                     })(self, call);
                                   }));
  return decl;
}

// Read only for clients: there is no Set_GeomData here. Circle and arc answer from the same
// fields, and for a circle the angles are passed on just as the record holds them.
TInterfaceDecl ArcInterface() {
  TInterfaceDecl decl{"IKvArc", "IKvEntity", "circle (2), arc (4)", {}};
  decl.members.push_back(MethodRow("Get_GeomData", 901,
                                   {Out("center", "o"), Out("radius", "d"), Out("startAng", "d"), Out("endAng", "d"),
                                    Out("base", "d"), Out("hite", "d"), Out("arcCCW", "b")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = PointOut(r.Center);
                                     // Widening to double is exact but does not restore decimals:
                                     // a radius stored as 0.1f goes out as about 0.10000000149.
                                     // Clients should compare with a tolerance of single
                                     // precision.
                                     call.args[1] = double{r.Radius};
                                     call.args[2] = double{r.Startang};
                                     call.args[3] = double{r.Endang};
                                     call.args[4] = double{r.base};
                                     call.args[5] = double{r.hite};
                                     call.args[6] = r.CCW;
                                   })));
  return decl;
}

// Control points and knots are counted from 1; a count beyond the record's room reads no further.
bool InRange(std::int16_t index, std::int16_t count, int room) {
  // Both limits are needed: count comes from the record and could exceed the array, while room
  // alone would admit entries the curve does not use. With a count of 5, indexes 1 to 5 pass and 0
  // and 6 do not; with a count above room, room decides.
  return index >= 1 && index <= count && index <= room;
}

// A client reads num first and then asks for the points one at a time. The number is reported as
// stored, without the limit to kMaxControlPoints that Get_ControlPoint applies.
TInterfaceDecl SplineInterface() {
  TInterfaceDecl decl{"IKvSpline", "IKvEntity", "bSpline (9), bezier (3)", {}};
  decl.members.push_back(MethodRow("Get_GeomData", 1701,
                                   {Out("ordr", "n"), Out("num", "n"), Out("base", "d"), Out("hite", "d")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = r.ordr;
                                     call.args[1] = r.num;
                                     call.args[2] = double{r.base};
                                     call.args[3] = double{r.hite};
                                   })));
  decl.members.push_back(MethodRow("Get_ControlPoint", 1702, {In("Index", "n"), Out("cntlPnt", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     const std::int16_t i = Arg<std::int16_t>(call, 0);
                                     // The client's index 1 is control[0]. An index out of range
                                     // is no failure: the out argument just stays as it was, so
                                     // the caller cannot tell it from an unreadable record.
                                     if (InRange(i, r.num, kMaxControlPoints)) call.args[1] = PointOut(r.control[i - 1]);
                                   })));
  return decl;
}

// Gives the getter and the setter the same eight parameters, differing only in direction, so that
// a client can send back what it read in the same order.
std::vector<TParamDecl> EllipseParams(TParamDir d) {
  std::vector<TParamDecl> params{{"center", "o", d}};
  // The order of these names is the order of the arrays in both handlers below: radius1 is
  // argument 1 and hite argument 7. A name moved or added here needs the same change there, loop
  // bounds included.
  for (const char* name : {"radius1", "radius2", "ang1", "ang2", "ang3", "base", "hite"}) params.push_back({name, "d", d});
  return params;
}

TInterfaceDecl EllipseInterface() {
  TInterfaceDecl decl{"IKvEllipse", "IKvEntity", "ellipse (6)", {}};
  // The record's third radius field is not a client's.
  decl.members.push_back(MethodRow("Get_GeomData", 801, EllipseParams(TParamDir::out),
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = PointOut(r.cent);
                                     // Entry i goes to argument 1 + i, after the center in
                                     // argument 0; ang1, for example, is entry 2 and argument 3.
                                     const float values[] = {r.rads.x, r.rads.y, r.ang1, r.ang2, r.ang3, r.base, r.hite};
                                     for (int i = 0; i < 7; ++i) call.args[1 + i] = double{values[i]};
                                   })));
  decl.members.push_back(MethodRow("Set_GeomData", 802, EllipseParams(TParamDir::in),
                                   [](TAutoObject& self, TAutoCall& call) {
                                     const TVec3 center = PointArg(call, 0);
                                     float v[7];
                                     // All seven numbers are narrowed to float before the record
                                     // is read, so a value that is refused stops the call with
                                     // nothing changed.
                                     for (int i = 0; i < 7; ++i) v[i] = SingleArg(call, 1 + i);
                                     // The third radius field is not among the arguments and keeps
                                     // its stored value, because the record is read, altered in
                                     // these fields and written whole.
                                     OnRecord([&](TEntityRecord& r, TAutoCall&) {
                                       r.cent = center;
                                       r.rads.x = v[0];
                                       r.rads.y = v[1];
                                       r.ang1 = v[2];
                                       r.ang2 = v[3];
                                       r.ang3 = v[4];
                                       r.base = v[5];
                                       r.hite = v[6];
                                       UpdateRecord(r);
                                     })(self, call);
                                   }));
  return decl;
}

// Vertices and holes are not returned as lists but as objects. A client takes the first or last
// vertex here and walks on with Get_Next and Get_Prev of the vertex object; the other reads come
// straight from the polyline's record.
TInterfaceDecl PolylineInterface() {
  TInterfaceDecl decl{"IKvPolyline", "IKvEntity", "polyline (25)", {}};
  decl.members.push_back(MethodRow("Get_FirstVertex", 1401, {Out("vertex", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     // The first vertex is also the head that each vertex object
                                     // carries along. For a polyline without vertices the address
                                     // is nil and VertexObject returns an empty reference.
                                     call.args[0] = VertexObject(r.firstVertex, r.firstVertex);
                                   })));
  decl.members.push_back(MethodRow("Get_LastVertex", 1402, {Out("vertex", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     // An empty chain is recognised by its first address, so
                                     // lastVertex is not used when there is no head to go with it.
                                     // The argument is then left untouched, whereas
                                     // Get_FirstVertex assigns an empty reference.
                                     if (IsNilAddress(r.firstVertex)) return;
                                     call.args[0] = VertexObject(r.lastVertex, r.firstVertex);
                                   })));
  decl.members.push_back(MethodRow("Get_GeomData", 1403,
                                   {Out("closed", "b"), Out("base", "d"), Out("hite", "d"), Out("hasVoids", "b"),
                                    Out("hasCover", "b"), Out("typ", "n")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = r.pclos;
                                     call.args[1] = double{r.base};
                                     call.args[2] = double{r.hite};
                                     call.args[3] = r.Voids;
                                     call.args[4] = r.Cover;
                                     call.args[5] = r.Typ;
                                   })));
  decl.members.push_back(MethodRow("Get_FirstHole", 1405, {Out("hole", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     // The hole addresses are followed only when the record says
                                     // it has voids; otherwise the argument stays as it came. Each
                                     // hole is handed out as a slab object, not as a vertex chain.
                                     if (r.Voids) call.args[0] = SlabObjectAt(r.firstVoid);
                                   })));
  decl.members.push_back(MethodRow("Get_LastHole", 1406, {Out("hole", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     if (r.Voids) call.args[0] = SlabObjectAt(r.lastVoid);
                                   })));
  return decl;
}

// The vertex object's reads: false when its vertex cannot be read.
bool ReadVertex(TAutoObject& self, TPathCursor& cursor) {
  // The cast relies on the interface being used only with TKvPolylineVertex objects; a class of
  // another type given this interface would break it.
  const auto& v = static_cast<TKvPolylineVertex&>(self);
  // An object that a client creates through the class factory has not been given a vertex by
  // VertexObject, and there is nothing to read for it.
  if (IsNilAddress(v.vertex)) return false;
  // The cursor is initialised on each call and belongs to the caller, so nothing read from a
  // vertex is kept in the object: a later call sees the chain as it is then.
  InitPathCursor(cursor);
  return ReadPathVertex(cursor, v.vertex, v.head);
}

// A vertex is no entity, so this interface has no base, and its handlers use ReadVertex where the
// others use OnRecord. When the vertex cannot be read they return with the out arguments untouched
// and raise nothing.
TInterfaceDecl VertexInterface() {
  TInterfaceDecl decl{"IKvPolylineVertex", "", "", {}};
  decl.members.push_back(MethodRow("Get_GeomData", 9,
                                   {Out("shape", "n"), Out("pnt", "o"), Out("bulge", "d"), Out("isLast", "b"),
                                    Out("Info", "n")},
                                   [](TAutoObject& self, TAutoCall& call) {
                                     TPathCursor c;
                                     if (!ReadVertex(self, c)) return;
                                     call.args[0] = c.kind;
                                     call.args[1] = PointOut(CentimetrePoint(c.pnt));
                                     call.args[2] = double{c.bulge};
                                     // Tells whether a next address is stored, the same test by
                                     // which Get_Next ends, so a client may stop on either.
                                     call.args[3] = IsNilAddress(c.next);
                                     call.args[4] = c.tag;
                                   }));
  decl.members.push_back(MethodRow("Get_Next", 1, {Out("vertex", "o")}, [](TAutoObject& self, TAutoCall& call) {
    TPathCursor c;
    // Past the last vertex c.next is nil and the client gets an empty reference, which ends its
    // loop. The head is passed on unchanged, since reading the next vertex needs the start of the
    // chain again.
    if (ReadVertex(self, c)) call.args[0] = VertexObject(c.next, static_cast<TKvPolylineVertex&>(self).head);
  }));
  decl.members.push_back(MethodRow("Get_Prev", 2, {Out("vertex", "o")}, [](TAutoObject& self, TAutoCall& call) {
    TPathCursor c;
    // Mirrors Get_Next: at the first vertex a nil c.prev gives an empty reference.
    if (ReadVertex(self, c)) call.args[0] = VertexObject(c.prev, static_cast<TKvPolylineVertex&>(self).head);
  }));
  return decl;
}

// Read only: text, font and sizes go out in one call of twelve values and there is no setter. The
// two strings are converted from the record's short strings.
TInterfaceDecl TextInterface() {
  TInterfaceDecl decl{"IKvChars", "IKvEntity", "chars (7)", {}};
  decl.members.push_back(MethodRow(
      "Get_GeomData", 1301,
      {Out("start", "o"), Out("txtsiz", "d"), Out("ang", "d"), Out("len", "n"), Out("slant", "d"), Out("aspect", "d"),
       Out("txt", "s"), Out("base", "d"), Out("hite", "d"), Out("font", "s"), Out("fontNum", "n"),
       Out("WinFontNum", "y")},
      OnRecord([](TEntityRecord& r, TAutoCall& call) {
        call.args[0] = PointOut(r.start);
        call.args[1] = double{r.txtsiz};
        call.args[2] = double{r.ang};
        // The stored length field, passed on as it is and not computed from txt.
        call.args[3] = r.len;
        call.args[4] = double{r.slant};
        call.args[5] = double{r.aspect};
        call.args[6] = r.txt.Str();
        call.args[7] = double{r.base};
        call.args[8] = double{r.hite};
        call.args[9] = r.font.Str();
        call.args[10] = r.fontNum;
        call.args[11] = r.WinFontNum;
      })));
  return decl;
}

}  // namespace

// ---- The dimension's properties --------------------------------------------------------------

// A property whose get reads the record (nothing when it cannot) and whose put checks the value,
// stores it into the record and writes the record back.
TMemberDecl RecordProperty(std::string name, std::int32_t dispid, std::string type,
                           std::function<void(const TEntityRecord&, TAutoValue&)> get,
                           std::function<void(TAutoCall&, TEntityRecord&)> put) {
  // The name is used twice, for the member and for its one parameter, so it is copied and not
  // moved. The handler and the setter are filled in below.
  TMemberDecl m{name, dispid, TMemberKind::property, {{name, type, TParamDir::out}}, "", {}, {}};
  // get is captured by value because the handler lives on in the member table long after this
  // function has returned; the same goes for put.
  m.handler = OnRecord([get](TEntityRecord& r, TAutoCall& call) { get(r, call.args[0]); });
  m.setter = [put](TAutoObject& self, TAutoCall& call) {
    // The value is taken (and checked) on a copy first, so that a refused value writes nothing.
    TEntityRecord probe;
    // put therefore runs twice for one call and must do no more than read the arguments and set
    // fields: consuming an argument or counting calls in it would spoil the second run. As the
    // probe comes before the record is read, a bad value is refused even when the entity is gone.
    put(call, probe);
    OnRecord([&](TEntityRecord& r, TAutoCall& c) {
      // The same conversion again, now into the live record, where it changes the one field and
      // leaves the rest for UpdateRecord to write back as read.
      put(c, r);
      UpdateRecord(r);
    })(self, call);
  };
  return m;
}

// The field is given as a pointer to member, which is tied to no record: the same pair of
// functions applies to the record read at each call and to the probe. The other field builders
// work alike and differ in the type code and the conversion.
TMemberDecl PointField(std::string name, std::int32_t dispid, TVec3 TEntityRecord::*field) {
  return RecordProperty(
      std::move(name), dispid, "o", [field](const TEntityRecord& r, TAutoValue& v) { v = PointOut(r.*field); },
      [field](TAutoCall& call, TEntityRecord& r) { r.*field = PointArg(call, 0); });
}

// Clients pass doubles and the record keeps floats, so a put followed by a get need not return the
// same number: 0.1 comes back as about 0.10000000149.
TMemberDecl RealField(std::string name, std::int32_t dispid, float TEntityRecord::*field) {
  return RecordProperty(
      std::move(name), dispid, "d", [field](const TEntityRecord& r, TAutoValue& v) { v = double{r.*field}; },
      [field](TAutoCall& call, TEntityRecord& r) { r.*field = SingleArg(call, 0); });
}

// The number is stored as it comes, with no check of its range or meaning beyond the conversion to
// 16 bits.
TMemberDecl ShortField(std::string name, std::int32_t dispid, std::int16_t TEntityRecord::*field) {
  return RecordProperty(
      std::move(name), dispid, "n", [field](const TEntityRecord& r, TAutoValue& v) { v = r.*field; },
      [field](TAutoCall& call, TEntityRecord& r) { r.*field = Arg<std::int16_t>(call, 0); });
}

TMemberDecl FlagField(std::string name, std::int32_t dispid, bool TEntityRecord::*field) {
  return RecordProperty(
      std::move(name), dispid, "b", [field](const TEntityRecord& r, TAutoValue& v) { v = r.*field; },
      [field](TAutoCall& call, TEntityRecord& r) { r.*field = Arg<bool>(call, 0); });
}

// max has to fit the short string that field points to; it is handed to AssignShortString together
// with the client's text and is not derived from the field.
TMemberDecl TextField(std::string name, std::int32_t dispid, TShortString TEntityRecord::*field, int max) {
  return RecordProperty(
      std::move(name), dispid, "s", [field](const TEntityRecord& r, TAutoValue& v) { v = (r.*field).Str(); },
      [field, max](TAutoCall& call, TEntityRecord& r) { AssignShortString(r.*field, max, Arg<std::string>(call, 0)); });
}

namespace {

// Unlike the other classes here, the dimension offers each field as a property of its own. Each
// put is a full read and write of the record, and it sets its one field only: moving frstDimPoint,
// for instance, does not recompute lastAssocDist here. The member numbers are 2001 and 2002, then
// 12 to 57 without a gap, so a new member continues at 58.
TInterfaceDecl DimensionInterface() {
  TInterfaceDecl decl{"IKvDisTxt", "IKvEntity", "disTxt (10)", {}};
  auto& m = decl.members;
  m.push_back(PointField("frstDimPoint", 2001, &TEntityRecord::dmpt1));
  m.push_back(PointField("scndDimPoint", 2002, &TEntityRecord::dmpt2));
  m.push_back(PointField("thrdDimPoint", 12, &TEntityRecord::dmpt3));
  m.push_back(PointField("TextPos", 13, &TEntityRecord::dmtxtpt));
  m.push_back(RealField("frstExtLineOffs", 14, &TEntityRecord::dmexo1));
  m.push_back(RealField("scndExtLineOffs", 15, &TEntityRecord::dmexo2));
  m.push_back(RealField("ExtLineExt", 16, &TEntityRecord::dmexe));
  m.push_back(RealField("DimLineIncr", 17, &TEntityRecord::dmdli));
  m.push_back(RealField("ang", 18, &TEntityRecord::dmang));
  m.push_back(RealField("lastAssocDist", 19, &TEntityRecord::dmdis));
  m.push_back(RealField("DimLineExt", 20, &TEntityRecord::dmovr));
  m.push_back(RealField("TextSize", 21, &TEntityRecord::dmtxtsz));
  m.push_back(RealField("ArrowSize", 22, &TEntityRecord::dmarrsz));
  m.push_back(RealField("ArrowRatio", 23, &TEntityRecord::arratio));
  m.push_back(RealField("AspectRatio", 24, &TEntityRecord::dmaspt));
  m.push_back(RealField("TextAngle", 25, &TEntityRecord::dmtang));
  // base and hite are the fields that arcs, curves, ellipses, polylines and texts report too; they
  // are not particular to dimensions.
  m.push_back(RealField("base", 26, &TEntityRecord::base));
  m.push_back(RealField("hite", 27, &TEntityRecord::hite));
  m.push_back(RealField("TextSlant", 28, &TEntityRecord::dmslnt));
  m.push_back(ShortField("Inc", 29, &TEntityRecord::dminc));
  // Stored apart from the points themselves. Set_LeaderPnt does not raise it and a put here
  // neither adds nor clears points, so a client that builds a leader sets hasLeader, this count
  // and the points separately.
  m.push_back(ShortField("NumLeaderPnts", 30, &TEntityRecord::dmlpts));
  m.push_back(ShortField("TextWeight", 31, &TEntityRecord::dmtxtwt));
  m.push_back(ShortField("ArrowType", 32, &TEntityRecord::dmtic));
  m.push_back(ShortField("DimStyle", 33, &TEntityRecord::dmtype));
  m.push_back(FlagField("hasLeader", 34, &TEntityRecord::dmldr));
  m.push_back(FlagField("TextInsideHoriz", 35, &TEntityRecord::dmtih));
  m.push_back(FlagField("TextOutsideHoriz", 36, &TEntityRecord::dmtoh));
  m.push_back(FlagField("noExtLine1", 37, &TEntityRecord::dmse1));
  m.push_back(FlagField("noExtLine2", 38, &TEntityRecord::dmse2));
  m.push_back(FlagField("TextPlacedManually", 39, &TEntityRecord::dmman));
  m.push_back(FlagField("assoc", 40, &TEntityRecord::dmassoc));
  m.push_back(FlagField("TextAboveDimLine", 41, &TEntityRecord::dmtad));
  // A field of its own, frstpt, not to be confused with frstDimPoint, which is dmpt1.
  m.push_back(PointField("firstPt", 42, &TEntityRecord::frstpt));
  m.push_back(FlagField("noLeftMark", 43, &TEntityRecord::nolftmk));
  m.push_back(FlagField("noRightMark", 44, &TEntityRecord::nortmk));
  m.push_back(ShortField("TicMarkWidth", 45, &TEntityRecord::ticwgt));
  m.push_back(FlagField("DinStd", 46, &TEntityRecord::dinstd));
  m.push_back(RealField("TextOffsDist", 47, &TEntityRecord::txtoff));
  // The only text among the properties; kFontNameMax is the limit that belongs to dmfont.
  m.push_back(TextField("font", 48, &TEntityRecord::dmfont, kFontNameMax));
  m.push_back(RealField("plusTolerance", 49, &TEntityRecord::dmtolp));
  m.push_back(RealField("negTolerance", 50, &TEntityRecord::dmtolm));
  m.push_back(FlagField("Tolerances", 51, &TEntityRecord::dmtol));
  m.push_back(FlagField("Limits", 52, &TEntityRecord::dmlim));
  m.push_back(ShortField("TextClr", 53, &TEntityRecord::txtclr));
  m.push_back(ShortField("TicClr", 54, &TEntityRecord::ticclr));
  // Written out in full because the field builders above cover points, reals, shorts, flags and
  // texts but no byte.
  m.push_back(RecordProperty(
      "DisWinFont", 55, "y", [](const TEntityRecord& r, TAutoValue& v) { v = r.WinFont; },
      [](TAutoCall& call, TEntityRecord& r) { r.WinFont = Arg<std::uint8_t>(call, 0); }));
  // Leader points 1 to 9, whatever NumLeaderPnts says; another index reads and writes nothing.
  m.push_back(MethodRow("Get_LeaderPnt", 56, {In("Index", "n"), Out("LeaderPnt", "o")},
                        OnRecord([](TEntityRecord& r, TAutoCall& call) {
                          const std::int16_t i = Arg<std::int16_t>(call, 0);
                          // Index 1 is dmldrpt[0]. For an index outside the range the argument is
                          // left as it was, so the client receives no error.
                          if (i >= 1 && i <= kMaxLeaderPoints) call.args[1] = PointOut(r.dmldrpt[i - 1]);
                        })));
  m.push_back(MethodRow("Set_LeaderPnt", 57, {In("Index", "n"), In("LeaderPnt", "o")},
                        [](TAutoObject& self, TAutoCall& call) {
                          // The point is converted before the index is checked, so an argument
                          // that is no point is refused even with an index that would be ignored.
                          const TVec3 p = PointArg(call, 1);
                          const std::int16_t i = Arg<std::int16_t>(call, 0);
                          // Leaves before the record is read, so a wrong index costs no write and
                          // cannot reach past the array in the lambda below.
                          if (i < 1 || i > kMaxLeaderPoints) return;
                          OnRecord([&](TEntityRecord& r, TAutoCall&) {
                            r.dmldrpt[i - 1] = p;
                            UpdateRecord(r);
                          })(self, call);
                        }));
  return decl;
}

}  // namespace

// Binds a vertex object for the polyline's and the vertex's own members. A nil address gives an
// empty reference instead of an object, and the walks over a chain depend on that to end.
TObjectRef VertexObject(TEntityAddress vertex, TEntityAddress head) {
  if (IsNilAddress(vertex)) return TObjectRef{};
  auto object = std::make_shared<TKvPolylineVertex>();
  // Both addresses are needed: the vertex to be read and the head of its chain, which
  // ReadPathVertex takes along with it. Get_Next and Get_Prev hand the head on to the objects they
  // make.
  object->vertex = vertex;
  object->head = head;
  return ObjectResult(object);
}

// An interface function above has no effect until it is registered here. Of the classes only the
// vertex's is registered in this function; the other eight interfaces extend IKvEntity and need
// classes that are registered elsewhere.
void RegisterPlanarEntityMembers() {
  RegisterAutomationInterface(PointInterface());
  RegisterAutomationInterface(LineInterface());
  RegisterAutomationInterface(ArcInterface());
  RegisterAutomationInterface(SplineInterface());
  RegisterAutomationInterface(EllipseInterface());
  RegisterAutomationInterface(PolylineInterface());
  RegisterAutomationInterface(VertexInterface());
  RegisterAutomationInterface(TextInterface());
  RegisterAutomationInterface(DimensionInterface());
  // The factory makes an object without a vertex. Its members find nothing to read and leave their
  // arguments alone; a useful vertex object comes from a polyline or from another vertex.
  RegisterAutomationClass({"KvPolylineVertex", "IKvPolylineVertex", "", false,
                           [] { return std::make_shared<TKvPolylineVertex>(); }});
}

}  // namespace kv
