#pragma once
// A table of discovered services of one kind: four parallel columns, row i is element i of each.
#include <cstdint>
#include <string>
#include <vector>

namespace SnapquilModule {

class BonjourListClass {
 public:
  // Most rows a table keeps: a flood of announcements must not grow it without end.
  static constexpr int32_t kMaxRows = 64;

  std::vector<std::string> mName;   // service (instance) name
  std::vector<std::string> mIP;     // "address:port"
  std::vector<std::string> mHost;   // host name target
  std::vector<std::string> mFound;  // kind label of the browse that found it

  void DeleteAllRows();
  int32_t ListCount() const;
  // Throws OutOfBoundsException for a row that does not exist.
  void RemoveRow(int32_t i);
  void AddRow(const std::string& name);
  int32_t LastIndex() const;
};

}  // namespace SnapquilModule
