/*
 * Moves data between a processor's server and the plain ServerForm that the dialog edits. Protocol
 * choices (the dialog's item order) and the model's protocol codes map both ways, with unknown
 * values becoming 0 or scNone. FillServerForm copies fields according to the server's concrete
 * type. ApplyServerForm first checks the port and the separators, then adds a server or changes
 * its protocol, and then stores the fields into whatever type the server now has. The connection
 * test reaches the UA tester only; every other case gets a fixed state text.
 */
#include "ui/logic/ServerDialog.h"

#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"
#include "servers/znServerUA.h"
#include "ui/logic/UaConnectionTest.h"

namespace zr::ui {

namespace {

// Byte limit that CutUtf8 applies to a DA server's full address on apply.
constexpr std::size_t kMaxAddress = 255;

// A separator box gives one byte: its first character when that is ASCII, the default when empty.
bool ReadSeparator(const std::string &text, char fallback, char &out) {
  if (text.empty()) {
    out = fallback;
    return true;
  }
  // A first byte of 0x80 or above starts a multi-byte UTF-8 character, such as a Cyrillic letter,
  // and is refused. Only the first byte is read, so "ab" gives 'a'.
  if (static_cast<unsigned char>(text[0]) >= 0x80) return false;
  out = text[0];
  return true;
}

// One separator box: where its text lives, the default used for an empty box, the caption for the
// error message, and the byte that was read.
struct SeparatorBox {
  const std::string *Text;
  char Fallback;
  const char *Caption;
  char Value;
};

} // namespace

// The result order is full address, IP, port. For example, scUA gives {true, false, false}; an
// unknown choice enables nothing.
AddressEnabling ServerAddressEnabling(int choice) {
  switch (choice) {
  case scDA:
    return {true, true, false};
  case scUA:
    return {true, false, false};
  case scPI:
  case scMQTT:
    return {false, true, true};
  default:
    return {};
  }
}

// 0 here is what makes ApplyServerForm return at once without changing anything.
std::uint8_t ChoiceProtocol(int choice) {
  switch (choice) {
  case scDA:
    return spDA;
  case scUA:
    return spUA;
  case scPI:
    return spPI;
  case scMQTT:
    return spMQTT;
  default:
    return 0;
  }
}

int ProtocolChoice(std::uint8_t protocol) {
  switch (protocol) {
  case spDA:
    return scDA;
  case spUA:
    return scUA;
  case spPI:
    return scPI;
  case spMQTT:
    return scMQTT;
  default:
    return scNone;
  }
}

std::string FirstCharOr(const std::string &text) {
  return text.empty() ? std::string(" ") : text.substr(0, 1);
}

void FillServerForm(ServerForm &form, const TOPCServer &server) {
  form.Caption = "Параметры источника";
  form.State = "Состояние";
  form.Name = server.Alias;
  // Boxes that the server type lacks keep what the form already held. A DA server clears the port.
  if (const auto *da = dynamic_cast<const TDAServer *>(&server)) {
    form.FullAddress = da->CLSID;
    form.IP = da->Host;
    form.Port.clear();
  } else if (const auto *ua = dynamic_cast<const TUAServer *>(&server)) {
    form.FullAddress = ua->ServerAddress;
  } else if (const auto *pi = dynamic_cast<const TPIServer *>(&server)) {
    form.IP = pi->IP;
    form.Port = IntToText(pi->Port);
  }
  form.DateFormat = server.GetDateFormat();
  form.TimeFormat = server.GetTimeFormat();
  form.DecimalSeparator = std::string(1, server.GetDecSeparator());
  form.DateSeparator = std::string(1, server.GetDateSeparator());
  form.TimeSeparator = std::string(1, server.GetTimeSeparator());
  form.ThousandSeparator = std::string(1, server.GetThousandSeparator());
  form.Protocol = ProtocolChoice(server.Protocol);
  // MQTT and PI show a fixed label in the address box instead of an address.
  if (form.Protocol == scMQTT) form.FullAddress = "MQTT";
  if (form.Protocol == scPI) form.FullAddress = "PI Server";
}

std::optional<std::string> ApplyServerForm(TProc &proc, bool adding, std::int32_t &selectedServer,
                                           ServerForm &form) {
  const std::uint8_t chosen = ChoiceProtocol(form.Protocol);
  // No protocol chosen: nothing changes and there is no warning.
  if (chosen == 0) return std::nullopt;
  // The protocol the server will have: an edit to MQTT (or to the same protocol) keeps the old one.
  std::uint8_t protocol = chosen;
  if (!adding) {
    if (selectedServer < 0 || selectedServer >= proc.ServerCount()) return std::nullopt;
    // When editing, an MQTT choice keeps the server's present protocol; if that protocol is itself
    // MQTT, the next line stops.
    if (chosen == spMQTT) protocol = proc.Servers[static_cast<std::size_t>(selectedServer)]->Protocol;
  }
  if (protocol == spMQTT) return std::nullopt; // no MQTT server can be made

  std::int32_t port = 0;
  if (protocol == spPI) {
    // An empty PI port is written back into the form as "0" before parsing. Any other non-integer
    // returns its message with nothing changed.
    if (form.Port.empty()) form.Port = "0";
    if (!TryStrictInt(form.Port, port))
      return NotAnIntegerText(form.Port);
  }
  SeparatorBox boxes[] = {{&form.DecimalSeparator, ',', "Десятичная запятая", ','},
                          {&form.DateSeparator, '.', "Разделитель даты", '.'},
                          {&form.TimeSeparator, ':', "Разделитель времени", ':'},
                          {&form.ThousandSeparator, ' ', "Разделитель тысяч", ' '}};
  // The first refused box returns its message and the later boxes are not read.
  for (SeparatorBox &box : boxes)
    if (!ReadSeparator(*box.Text, box.Fallback, box.Value))
      return std::string("Ошибка: в поле \"") + box.Caption +
             "\" первым должен стоять один латинский символ, цифра или знак";

  if (adding) {
    // AddServer receives the chosen code; a negative index means nothing was made.
    selectedServer = proc.AddServer(chosen);
    if (selectedServer < 0) return std::nullopt;
  } else {
    proc.ChangeServerProtocol(selectedServer, chosen);
  }
  // An index outside the list after the add or change falls back to the last server.
  if (selectedServer < 0 || selectedServer >= proc.ServerCount()) selectedServer = proc.ServerCount() - 1;
  TOPCServer &server = *proc.Servers[static_cast<std::size_t>(selectedServer)];
  // Fields are stored according to the type after the change. PI keeps its user name and password,
  // and an unmatched type stores only the name.
  if (auto *da = dynamic_cast<TDAServer *>(&server))
    da->SetParams(form.Name, CutUtf8(form.FullAddress, kMaxAddress), form.IP);
  else if (auto *ua = dynamic_cast<TUAServer *>(&server))
    ua->SetParams(form.Name, form.FullAddress);
  else if (auto *pi = dynamic_cast<TPIServer *>(&server))
    pi->SetParams(form.Name, form.IP, port, pi->UserName, pi->Password);
  else
    server.SetAlias(form.Name);
  // Empty formats store the defaults. The separator bytes come from boxes in the order time, date,
  // decimal, thousand.
  server.SetFormats(form.TimeFormat.empty() ? "HH:mm:ss" : form.TimeFormat, boxes[2].Value,
                    form.DateFormat.empty() ? "dd.MM.yyyy" : form.DateFormat, boxes[1].Value, boxes[0].Value,
                    boxes[3].Value);
  return std::nullopt;
}

void TestServerConnection(ServerForm &form, UaConnectionTest &tester, const std::function<void()> &shown) {
  form.State = "Проверьте подключение...";
  // Called before any check, so the window can paint the waiting text during the test.
  if (shown) shown();
  // Checks run in order: name, then protocol, then address. Only a UA form that has both a name
  // and an address reaches the tester.
  if (form.Name.empty()) {
    form.State = "Не указано название сервера";
  } else if (form.Protocol == scDA || form.Protocol == scPI) {
    form.State = "Доступно в Morvane Design для ОС Windows";
  } else if (form.Protocol != scUA) {
    form.State = "Не реализовано";
  } else if (form.FullAddress.empty()) {
    form.State = "Не указаны параметры подключения";
  } else {
    const UaTestOutcome outcome = tester.Test(form.Name, form.FullAddress);
    // A failure is told apart by whether the library loaded.
    if (outcome.Connected)
      form.State = "Успешно";
    else
      form.State = outcome.LibLoaded ? "Ошибка подключения" : "Не загружена библиотека .so";
  }
}

} // namespace zr::ui
