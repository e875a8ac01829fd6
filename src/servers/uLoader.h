#pragma once
// Opens shared libraries at run time, so that a missing library disables one feature instead of
// stopping the program. A library is looked for beside the program first, then wherever the
// system loader looks; no setting ever names a library.
#include <string>

namespace zr {

using TLibHandle = void *;

// Folder of the running program with a trailing "/", or empty when it cannot be told.
std::string ProgramFolder();

// Opens the library fileName. Raises zr::Error: "Не загружена библиотека <name>." followed, on
// their own lines, by the system loader's text and the path tried beside the program.
TLibHandle LoadLib(const std::string &fileName);

// Address of the symbol name in lib. Raises zr::Error "Ошибка: процедура <name> не загружена. ".
void *LoadProc(TLibHandle lib, const std::string &name);

// Closes a library opened by LoadLib; null is ignored.
void FreeLib(TLibHandle lib);

} // namespace zr
