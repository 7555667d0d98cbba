#pragma once
// A table of discovered services of one kind: four parallel columns, row i is element i of each.
#include <cstdint>
#include <functional>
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

  // The row to give up when the table is full and a row of `host` arrives, or -1 to refuse the
  // new row. Rows of the partner's names (`isPartner`) are kept: a new partner row takes the place
  // of the oldest other row; any other new row takes the place of the oldest other row of the host
  // holding the most rows, when that is another host with more than one row. So a host that floods
  // the table neither locks out the partner nor a host with a single service.
  int32_t RowToEvict(const std::string& host, bool newIsPartner,
                     const std::function<bool(const std::string&)>& isPartner) const;
};

}  // namespace SnapquilModule
