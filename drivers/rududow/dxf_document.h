#pragma once
// The drawing the writer module assembles between CreateNewFile and SaveFile: its tables, its
// blocks (opened and closed as a stack) and its entities as group text, turned into one DXF file
// when it is saved.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "drivers/dxf_groups/dxf_groups.h"
#include "drivers/dxf_writer_abi.h"

namespace kv::dxf {

class TDxfDocument {
 public:
  // 12 gives AC1009, 13 AC1012, 14 AC1014 and 2000 AC1015. From 13 on the file carries handles,
  // owners and subclass markers; the kinds a version lacks go as that version has them (no
  // light-weight polyline or hatch before 14, no ellipse or spline in 12). Any other version: false
  // with the reason in error.
  bool Start(int version, std::string& error);
  // Writes the drawing at another version, keeping the tables, styles and precisions given so far:
  // only while it holds no entity and no block (false with the reason in error otherwise, or for
  // a version Start refuses; the version stays then).
  bool ChangeVersion(int version, std::string& error);
  // Started, and no entity or block written yet.
  bool Empty() const;
  int Version() const { return version_; }

  void SetHeader(const dxfout::TDxfOutHeader& header);
  void SetLayers(const dxfout::TDxfOutLayer* head);
  void SetCoordinatePrecision(int precision) { koord_ = precision; }
  void SetAnglePrecision(int precision) { grad_ = precision; }
  void SetMove(const dxfout::TDxfOutMoveVector& move);
  bool AddDimStyle(const dxfout::TDxfOutDimStyle& style, int number, std::string& error);
  void AddComplexLineType(const dxfout::TDxfOutLineType& lineType);
  void AddLineType(const std::string& name, const std::string& definition);
  void AddStyle(const std::string& name, const std::string& font);
  bool OpenBlock(const std::string& name);
  void CloseBlock();
  // False when the record breaks one of its counts or list offsets; nothing is written then.
  bool AddEntity(const dxfout::TDxfOutEntity& entity);
  std::string Text();

 private:
  struct TLineType {
    std::string description;
    std::vector<double> dashes;
  };
  struct TLayer {
    int colour = 7;
    bool visible = true;
  };
  // The vertices of a polyline or the attributes of an insert being sent, up to their SEQEND.
  struct TSequence {
    int kind = 0;       // 0 none, 1 polyline, 2 insert with attributes
    std::string owner;  // the polyline's or insert's handle (version 2000)
    std::string layer;
  };
  struct TBlock {
    std::string name;
    std::string text;
    std::string record;  // handle of its block record (version 2000)
    TSequence sequence;
  };
  struct TBoundary {
    bool circle = false;
    bool closed = true;
    float cx = 0, cy = 0, radius = 0;
    std::vector<dxfout::TDxfLwVertexNode> vertices;
  };

  std::string& Target();
  TSequence& Sequence();
  // Ends a sequence the program left open with the SEQEND it did not send.
  void CloseSequence(std::string& text, TSequence& sequence);
  double X(float v) const;
  double Y(float v) const;
  double Z(float v) const;
  void Point(TGroupWriter& out, int code, const dxfout::TDxfPoint& p, bool moved);
  void Length(TGroupWriter& out, int code, float value);
  void Angle(TGroupWriter& out, int code, float radians);
  std::string Handle(TGroupWriter& out, int code);
  std::string NewHandle();
  std::string Owner() const;
  bool HasBlock(const std::string& name) const;
  void Point2(TGroupWriter& out, int code, float x, float y);
  void Common(TGroupWriter& out, const char* type, const dxfout::TDxfOutEntity& entity, const char* subclass = nullptr,
              bool thickness = true);
  void Sub(TGroupWriter& out, const char* type, const dxfout::TDxfOutEntity& entity, const char* subclass,
           const char* subclass2);
  bool WriteSpline(TGroupWriter& out, const dxfout::TDxfOutEntity& entity, const dxfout::TDxfSplineBody& body,
                   const std::vector<dxfout::TDxfPointNode>& points, std::size_t blockSize);
  bool KeepBoundary(const dxfout::TDxfOutEntity& entity);
  bool WriteHatch(TGroupWriter& out, const dxfout::TDxfOutEntity& entity);
  // From version 13 on: handles, owners, subclass markers, the block records and the objects.
  bool Handles() const { return version_ >= 13; }
  void TakeVersion(int version);
  bool HasLwPolyline() const { return version_ >= 14; }
  bool HasHatch() const { return version_ >= 14; }
  std::string TextWithHandles();
  std::string LayerName(const char* field, std::size_t size);
  std::string LineTypeName(const char* field, std::size_t size);
  std::string StyleName(const char* field, std::size_t size);
  bool WriteKind(TGroupWriter& out, const dxfout::TDxfOutEntity& entity);
  void WriteVertexList(TGroupWriter& out, const dxfout::TDxfOutEntity& entity,
                       const std::vector<dxfout::TDxfPoint>& points, int flags);

  int version_ = 0;
  int koord_ = -1;
  int grad_ = -1;
  bool moveOn_ = false;
  double move_[3] = {0, 0, 0};
  bool hasHeader_ = false;
  dxfout::TDxfOutHeader header_{};
  std::map<std::string, TLineType> lineTypes_;
  std::map<std::string, TLayer> layers_;
  std::map<std::string, std::string> styles_;
  std::map<int, dxfout::TDxfOutDimStyle> dimStyles_;
  std::vector<TBlock> open_;
  std::vector<TBlock> blocks_;
  std::string entities_;
  bool boundaryNext_ = false;
  bool hasBoundary_ = false;
  TBoundary boundary_;
  unsigned nextHandle_ = 0x20;
  std::string modelRecord_;
  std::string paperRecord_;
  std::string lastHandle_;
  TSequence modelSequence_;
  std::string lastLayerField_;
  std::string lastLayer_;
  std::string polylineLayer_;
};

}  // namespace kv::dxf
