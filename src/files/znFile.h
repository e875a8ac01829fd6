#pragma once
// The one application-file object, which saves and loads applications through its JSON document.
#include <cstdint>

#include "files/uJSON.h"

namespace zr {

class TZantAppFile {
public:
  TZantAppFile();
  TZantAppFile(const TZantAppFile &) = delete;
  TZantAppFile &operator=(const TZantAppFile &) = delete;

  // The document every save and load works through.
  TJSONDoc Doc;
  // Cursor of the save or load under way: which application, processor and item.
  std::int32_t AppIndex = 0;
  std::int32_t ProcIndex = 0;
  std::int32_t PVIndex = 0;
  std::int32_t ItemIndex = 0;
  std::int32_t ServerIndex = 0;
  std::int32_t LinkIndex = 0;
  std::int32_t WDIndex = 0;
};

} // namespace zr
