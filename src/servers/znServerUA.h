#pragma once
// The OPC UA server: an OPC UA client of one endpoint that reads the Value of the nodes named by read
// links into component attributes and writes typed values to the nodes of write links. Everything is
// polled from the processor's cycle; the library is opened at run time (OPCUA.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "servers/uOPCUA.h"
#include "servers/znServer.h"

namespace zr {

// Type-table index of an item whose value type is not known yet.
inline constexpr std::uint16_t kUATypeUnknown = 65535;

// --- Conversions between typed values and the components' texts -------------------------------

// The text of a value of the type typeIndex: Boolean "-1" or "0"; integers in decimal (UInt64 unsigned);
// Float the shortest text that gives back the same 32-bit value, Double 15 significant digits, both in
// the program's number form; String its text; DateTime the tick count. Empty for a failed conversion:
// no value, an array, or a value of another type. Raises zr::Error for an index outside the table.
std::optional<std::string> UAValueToText(const UA_Variant &value, int typeIndex);

// Sets value to text converted to a scalar of the type typeIndex (23: the text as a string). Each
// integer type takes exactly its own range; Float refuses numbers outside its range; Boolean takes a
// number (non-zero is true) or "true"/"false" in any letter case. Raises zr::Error for a text that does
// not convert and for an index outside the table.
void UATextToValue(std::string_view text, int typeIndex, UA_Variant &value);

// A text of decimal digits with an optional sign and blanks around it.
bool IsIntegerText(std::string_view text);

// DateTime ticks (UTC) as the standard date text "dd.MM.yyyy HH:mm:ss", the time left out at midnight;
// empty for a date outside the years 1..9999.
std::optional<std::string> UADateTimeText(UA_DateTime ticks);
// A standard date text as DateTime ticks (UTC, no local-time shift). Raises zr::Error when it does not
// read as a date.
UA_DateTime UADateTimeFromText(std::string_view text);

// The link state a Bad status gives: 4 not readable, 3 not writable, 2 for every other code.
std::uint8_t UALinkState(UA_StatusCode code);
// A code that says the connection, not the node, failed (closed, timed out, no session).
bool UAConnectionLost(UA_StatusCode code);

// --- Server, groups and items ----------------------------------------------------------------------

// One node of a link. Holds its own value and node address, released through the library.
class TOPCUAVar : public TOPCItem {
public:
  TOPCUAVar(TOPCGroup &group, TZantLink *link, UA_Client *client);

  // The value last read or to be written.
  TUAVariant Variant;
  std::uint16_t DataTypeIndex = kUATypeUnknown;
  TUANodeId NodeId;
  // Status code of the last attribute service.
  UA_StatusCode Status = UA_STATUSCODE_GOOD;
  // The node's data type could be read when the item was added; an invalid item never exchanges.
  bool Valid = false;
  UA_Client *Client = nullptr; // not owned
};

class TOPCUAGroup : public TOPCGroup {
public:
  TOPCUAGroup(TOPCServer &server, std::string name, std::uint8_t direction);
  // Frees the items and forgets the client.
  ~TOPCUAGroup() override;

  UA_Client *Client = nullptr; // not owned; handed over by PrepareGroups
  // The item at position index (its node, value, data-type index and status); raises out of range.
  TOPCUAVar &Var(std::size_t index);
};

class TUAServer : public TOPCServer {
public:
  // Takes one reference to the library; without it the server lives on and never connects.
  TUAServer();
  TUAServer(const std::string &name, const std::string &address);
  ~TUAServer() override;

  UA_Client *Client = nullptr;
  UA_ClientConfig *ClientConfig = nullptr; // the client's own
  // The node read by UpdateStatus: the server's current time.
  UA_NodeId StatusNode{};
  std::string ServerAddress;
  // Kept in memory only: never stored, shown, logged or put in a message. A user-name session is
  // refused unless the channel is encrypted.
  std::string UserName;
  std::string Password;
  bool LibLoaded = false;
  // Status code of the last connect call.
  UA_StatusCode LastStatus = UA_STATUSCODE_GOOD;
  // The connection stopped answering: nothing more is asked of it until it is opened anew.
  bool Lost = false;

  TOPCUAGroup &UAGroup(TGroupIndex index);

  // When the name or the address differs: an open connection is closed, both are stored, and the
  // connection is opened again. A new address is tried at the next exchange when the server is
  // not connected; a reconnection that fails waits its spacing as any other.
  void SetParams(const std::string &name, const std::string &address);
  // "Результат: [<hex>] <name of the code>"; "No Client - no status" without a client.
  std::string StatusResultText(UA_StatusCode code) const;

  // True only when this attempt's connect answered Good; a failure leaves no client.
  bool Connect() override;
  bool Disconnect() override;
  void UpdateStatus() override;
  bool PrepareGroups() override;

  bool AddVar(TOPCGroup &group, TZantLink *link) override;
  bool ReadItem(TOPCItem &item) override;
  bool WriteItem(TOPCItem &item) override;
  bool GroupsAvailable() const override { return LibLoaded; }

private:
  void HandClient(UA_Client *client);
  // A call answered with a code of a lost connection: told once as the server's outage.
  void ConnectionLost();
  // Carries the value of a successful read into the link and the component; false for a value that
  // does not convert.
  bool DeliverRead(TOPCUAVar &var);
  // The component's text as the node's type wants it (a date text becomes ticks); stored in the link.
  std::string ValueToWrite(TOPCUAVar &var);
};

} // namespace zr
