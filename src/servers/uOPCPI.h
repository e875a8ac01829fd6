#pragma once
// The tag item of a PI group and the PI texts built from the API's answers.
#include <cstdint>
#include <string>

#include "servers/PIAPI32.h"
#include "servers/znServer.h"

namespace zr {

class TOPCPIVar : public TOPCItem {
public:
  TOPCPIVar(TOPCGroup &group, TZantLink *link) : TOPCItem(group, link) {}
  std::int32_t PointNumber = 0;
  std::uint8_t PointType = PI_Type_bad;
  double SnapshotValue = 0;
  std::int32_t SnapshotInt = 0;
  PITIMESTAMP SnapshotTime;
  std::int32_t LastResult = 0;
};

// At most 100 bytes of a vendor buffer, up to its first NUL.
std::string PIBufferText(const char *buffer, std::int64_t size);
// "dd.mm.yyyy hh:nn:ss" of a PI time stamp; seconds are truncated.
std::string PITimeStampText(const PITIMESTAMP &stamp);
// A year of a snapshot as a full year: 0..99 fall within 1980..2079.
std::int32_t PIFullYear(std::int32_t year);

} // namespace zr
