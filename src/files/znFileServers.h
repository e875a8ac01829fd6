#pragma once
// The application file's data servers, links and watchdogs. Writers add one object's members to the
// document's current object; readers fill an object the caller created and raise zr::Error when a
// member fails the element.
#include <cstdint>

#include "files/uJSON.h"

namespace zr {

class TOPCServer;
class TProc;
class TZantLink;
class TWDLink;

// A server's members (its arrays are the walk's).
void WriteServer(TJSONDoc &doc, TOPCServer &server);
// The kind of a server element: 1 DA, 2 UA or 5 PI; 0 when "Protocol" is missing or names another
// kind, which fails the whole load.
std::uint8_t ReadServerProtocol(TJSONDoc &doc);
void ReadServer(TJSONDoc &doc, TOPCServer &server);

void WriteLink(TJSONDoc &doc, TZantLink &link);
// Binds the link to serverIndex first (-1 for "CrossLinks"); answers whether the link is kept
// (a component Order of 0 or more).
bool ReadLink(TJSONDoc &doc, TZantLink &link, std::int32_t serverIndex);

void WriteWDLink(TJSONDoc &doc, TWDLink &wd);
// Binds to serverIndex first; answers whether the watchdog is kept (a variable Order of 0 or more).
bool ReadWDLink(TJSONDoc &doc, TWDLink &wd, std::int32_t serverIndex);

// The processor watchdog, the one element of "WDProc".
void WriteWDProc(TJSONDoc &doc, TProc &proc);
void ReadWDProc(TJSONDoc &doc, TProc &proc, std::int32_t serverIndex);
// After the "Servers" array (hadServers: whether there was one): without it the processor watchdog
// is unbound; with it, a binding by "WDServerID" made before its server existed takes that
// server's kind now.
void FinishServers(TProc &proc, bool hadServers);

} // namespace zr
