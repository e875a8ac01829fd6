#pragma once
// What exists once in the whole program: the list of open applications with the operations that
// create, number, find and free them, and the one application-file object.
// The list, the file object, the busy flag and the extra-checks switch live in the context.
#include <cstdint>
#include <string>

#include "model/znComponent.h"

namespace zr {

class TApp;

// Where the settings files lie unless the caller names another folder.
inline const std::string kDefaultSettingsFolder = "data/settings/";

// Creates the list and the file object and loads the start-up variable table from
// settingsFolder + "p2var.ini"; a second call does nothing.
void InitAppList(const std::string &settingsFolder = kDefaultSettingsFolder);
// Frees every application (the last first), then the file object and the list.
void FreeAppList();
std::int32_t AppCount();
// The application at a list index; nothing outside the list.
TApp *AppAt(std::int32_t index);
// A new application named by the count before it; returns its index.
std::int32_t NewApp();
// A new application with one default processor.
std::int32_t NewDefaultApp();
// Frees the application at the index; the ones behind move up. A bad index does nothing.
void DeleteApp(std::int32_t index);
// The open application other than except that has the id; none when it is free.
TApp *AppWithID(std::int32_t id, const TApp *except = nullptr);
// True when no open application has the id.
bool AppIDIsFree(std::int32_t id);
// The same, not counting the application at skipIndex (the one being read).
bool AppIDIsFree(std::int32_t id, std::int32_t skipIndex);
// A guarded write addressed by indices: type 5 the application, 0 the processor, 1-4 and 6 a
// component of the processor. Bad indices do nothing.
void SetAppComponentParam(std::int32_t appIndex, std::int32_t procIndex, TComponentType type,
                          std::int32_t componentIndex, const std::string &key, const std::string &value);

} // namespace zr
