#pragma once
// The visualisation program KAVRELvis as the link sees it: the requests it takes, one call each. The
// program is the maker's separate program; in the program it is reached over the session bus (the
// QtDBus client in kavrel_ui), in tests through the same client on a private bus. Objects the
// program hands out are named by the handles it gives (object paths on the bus); an empty handle is
// no object.
//
// A request the program answers with an error throws TVisProgramError, which ends the command.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

using TVisObject = std::string;

struct TVisVertex {
  double x = 0, y = 0, z = 0, u = 0, v = 0;
};

// One element of the material tree (T1): a folder with children, or a leaf with its path text
// ("...|section|n") and the names of its item list.
struct TVisTreeItem {
  bool folder = false;
  TVisObject children;
  std::string path;  // UTF-8
  std::vector<std::string> names;  // UTF-8, the item list's elements in order
};

class TVisProgramError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVisProgram {
 public:
  virtual ~TVisProgram() = default;
  // Whether the program can be reached (running, or startable by the bus). Nothing is sent before.
  virtual bool Available() = 0;

  // ---- The application --------------------------------------------------------------------------
  virtual std::int16_t WindowFlag() = 0;                                           // A1
  // A2: the client passes the main window's id (the platform's window id, which it knows) first.
  virtual std::int16_t AttachWindow(std::int32_t a, std::int32_t b, std::int32_t c) = 0;
  virtual void SetState(std::int32_t value) = 0;                                   // A3
  virtual std::int32_t State() = 0;                                                // A4
  virtual TVisObject CurrentScene() = 0;                                           // A5
  virtual std::int16_t SceneKept() = 0;                                            // A6
  virtual TVisObject NewScene() = 0;                                               // A7
  virtual void UseScene(const TVisObject& scene) = 0;                              // A8
  // A9, in its parts: pairs of numbers, one number, and an item of four numbers.
  virtual void ConfigurePairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) = 0;
  virtual void ConfigureValue(std::int32_t value) = 0;
  virtual void ConfigureItem(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
  virtual TVisObject NewPart(std::int32_t a, std::int32_t b) = 0;                  // A10
  virtual TVisObject NewMaterial() = 0;                                            // A11
  virtual TVisObject Group(const std::string& name, std::int32_t count,
                           const std::vector<TVisObject>& objects) = 0;            // A12
  virtual std::int16_t Refresh() = 0;                                              // A13, first call
  virtual void RefreshWith(std::int32_t value) = 0;                                // A13, second call
  virtual TVisObject MaterialTree() = 0;                                           // A14

  // ---- A part -------------------------------------------------------------------------------------
  virtual std::int16_t NamePart(const TVisObject& part, const std::string& name, std::int32_t a,
                                std::int32_t b) = 0;                               // P1
  virtual TVisObject PartObject(const TVisObject& part, std::int32_t a, std::int32_t b) = 0;  // P2
  virtual void AddPolygon(const TVisObject& part, std::int16_t count, const std::vector<TVisVertex>& vertices) = 0;  // P3
  virtual void AddOpening(const TVisObject& part, std::int32_t number, std::int32_t count,
                          const std::vector<TVisVertex>& vertices) = 0;            // P4
  virtual void SetPartMaterial(const TVisObject& part, std::int32_t a, const TVisObject& material,
                               const std::string& texture) = 0;                    // P5

  // ---- An object (a part's object or a group) -------------------------------------------------------
  virtual void SetObjectKind(const TVisObject& object, std::int32_t kind) = 0;     // O1
  virtual std::int16_t SetMatrix(const TVisObject& object, const std::int32_t (&matrix)[4][4]) = 0;  // O2
  virtual std::int16_t InsertIntoWorld(const TVisObject& object, bool flag) = 0;   // O3

  // ---- A material -----------------------------------------------------------------------------------
  virtual void SetColour(const TVisObject& material, std::int32_t colour) = 0;     // M1
  virtual std::int32_t Colour(const TVisObject& material) = 0;                     // M2
  virtual void SetDiffuse(const TVisObject& material, std::int32_t colour) = 0;    // M3
  virtual void SetAmbient(const TVisObject& material, double value) = 0;           // M4
  virtual void SetSpecular(const TVisObject& material, double value) = 0;          // M5
  virtual void SetShininess(const TVisObject& material, float value) = 0;          // M6
  virtual void SetTransparency(const TVisObject& material, std::int32_t value) = 0;  // M7
  virtual void SetMaterialFlags(const TVisObject& material, std::int32_t value) = 0;  // M8

  // ---- The material tree (T1) ---------------------------------------------------------------------
  virtual std::int32_t TreeCount(const TVisObject& node) = 0;
  virtual TVisTreeItem TreeItem(const TVisObject& node, std::int32_t item) = 0;  // item from 1
};

// The program's client the link uses; nullptr: none (every run then tells that the program is
// missing). Answers what was installed before.
TVisProgram* InstallVisProgram(TVisProgram* program);
TVisProgram* VisProgram();

}  // namespace kv
