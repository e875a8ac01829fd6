#pragma once
// The server dialog ("FormServer"): its fields as plain data, the enabling by protocol, the fill
// from a server, the apply into the processor and the connection test.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zr {
class TOPCServer;
class TProc;
} // namespace zr

namespace zr::ui {

class UaConnectionTest;

// The protocol choice, in the order the dialog lists it.
enum ServerChoice : int { scNone = -1, scDA = 0, scUA = 1, scPI = 2, scMQTT = 3 };

struct ServerForm {
  std::string Caption = "Добавить новый источник";
  std::string Name;
  int Protocol = scDA;
  std::string FullAddress;
  std::string IP = "localhost";
  std::string Port = "1883";
  std::string DateFormat = "dd.MM.yyyy";
  std::string TimeFormat = "HH:mm:ss";
  std::string DecimalSeparator = ",";
  std::string DateSeparator = ".";
  std::string TimeSeparator = ":";
  std::string ThousandSeparator = " ";
  std::string State = "Состояние";
};

struct AddressEnabling {
  bool FullAddress = false;
  bool IP = false;
  bool Port = false;
};
// Which address boxes a protocol choice enables.
AddressEnabling ServerAddressEnabling(int choice);

// The protocol code of a choice; 0 for no choice.
std::uint8_t ChoiceProtocol(int choice);
int ProtocolChoice(std::uint8_t protocol);

// The first character of a text, or a blank for an empty text.
std::string FirstCharOr(const std::string &text);

// The fields of an existing server, for editing: name, address boxes, formats and protocol.
void FillServerForm(ServerForm &form, const TOPCServer &server);

// Applies the dialog. Every field is read and checked before anything changes: a port that is no
// integer (for a PI server) or a separator that is not one ASCII character gives its message and
// changes nothing. Then the server is added (selectedServer becomes its index; an add that makes
// nothing stops here) or, when editing, the server at selectedServer changes its protocol; then
// its fields are stored. Returns the warning to show, if any.
std::optional<std::string> ApplyServerForm(TProc &proc, bool adding, std::int32_t &selectedServer,
                                           ServerForm &form);

// The connection test: the state text first reads "Проверьте подключение..." (shown is called so
// that the window can paint it), then the outcome.
void TestServerConnection(ServerForm &form, UaConnectionTest &tester, const std::function<void()> &shown);

} // namespace zr::ui
