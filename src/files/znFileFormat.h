#pragma once
// The application file's objects: the header, the processor and its variables and variable sets.
// Each writer adds one object's members to the document's current object in the file's order;
// each reader fills an object the caller created from the current object, raising zr::Error when a
// member fails the element.
#include <cstdint>

#include "files/uJSON.h"

namespace zr {

class TApp;
class TProc;
class TVar;
class TVarSet;
class TEF;
class TScript;

inline constexpr std::int32_t FileLayoutVersion = 3;

// Root members from "Name" to "Version" ("Procs" is the walk's).
void WriteAppHeader(TJSONDoc &doc, TApp &app);
// "Name", "Comment" and "ID" (missing gives 0).
void ReadAppIdentity(TJSONDoc &doc, TApp &app);
// The members after "ID"; answers the file's layout version (missing gives 3).
std::int32_t ReadAppHeader(TJSONDoc &doc, TApp &app);

// A processor's own members (its arrays are the walk's).
void WriteProcessor(TJSONDoc &doc, TProc &proc);
void ReadProcessor(TJSONDoc &doc, TProc &proc);

// A variable: one member per row of the start-up variable table but the two mode rows.
void WriteVariable(TJSONDoc &doc, TVar &var);
void ReadVariable(TJSONDoc &doc, TVar &var);

// A variable set in the current layout, with its one-element "Vars" array.
void WriteVarSet(TJSONDoc &doc, TVarSet &set);
void ReadVarSet(TJSONDoc &doc, TVarSet &set, std::int32_t version);

// A formula; files older than the current layout count its output from 1.
void WriteFormula(TJSONDoc &doc, TEF &ef);
void ReadFormula(TJSONDoc &doc, TEF &ef, std::int32_t version);

// A script with its lines in the one-element "Lines" array; older files keep the lines among the
// script's own members.
void WriteScript(TJSONDoc &doc, TScript &script);
void ReadScript(TJSONDoc &doc, TScript &script, std::int32_t version);

} // namespace zr
