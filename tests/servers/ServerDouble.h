#pragma once
// A data server kind for tests and benchmarks: it fills its groups on connect, reads scripted texts,
// records what it writes and every call, and fails on request per tag.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/znError.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace zr::test {

class TServerDouble : public TOPCServer {
public:
  explicit TServerDouble(std::uint8_t protocol = 1, bool serverFormats = true)
      : ServerFormats(serverFormats) {
    Alias = "Server Test";
    Protocol = protocol;
  }
  ~TServerDouble() override {
    if (Connected) Disconnect();
  }

  // Tag text -> the server's text a read gives; a tag without an entry reads as an error.
  std::map<std::string, std::string> Values;
  // Tag text -> the last text written.
  std::map<std::string, std::string> Written;
  // Reads and writes of these tags raise.
  std::set<std::string> FailingTags;
  // Adding these tags fails as for a node the server does not know.
  std::set<std::string> UnknownTags;
  std::vector<std::string> Calls;
  bool ConnectResult = true;
  bool Answering = true;
  bool ServerFormats;
  bool Record = true;

  bool Connect() override {
    Note("Connect");
    if (Connected) return true;
    if (!ConnectResult) return false;
    SetConnected(true);
    UpdateStatus();
    PrepareGroups();
    return true;
  }
  bool Disconnect() override {
    Note("Disconnect");
    ReleaseGroups();
    Status = ssNoConnection;
    SetConnected(false);
    return true;
  }
  void UpdateStatus() override {
    Note("UpdateStatus");
    Status = Connected && Answering ? ssRunning : (Connected ? ssNoConnection : ssUndefined);
  }

  bool AddVar(TOPCGroup &group, TZantLink *link) override {
    if (link == nullptr) throw Error("no link");
    if (!CanAdd(group, *link)) return false;
    link->Value = "-";
    if (UnknownTags.count(link->TagText()) != 0) {
      link->LinkHealth = lhFailed;
      return false;
    }
    AppendItem(group, std::make_unique<TOPCItem>(group, link));
    MarkVarLinked(*link);
    return true;
  }

  bool ReadItem(TOPCItem &item) override {
    TZantLink &link = *item.Link;
    const std::string tag = link.TagText();
    Note("Read " + tag);
    link.Value = "-";
    if (FailingTags.count(tag) != 0) throw Error("failing tag " + tag);
    const auto it = Values.find(tag);
    if (it == Values.end()) {
      link.LinkHealth = lhFailed;
      return false;
    }
    if (!SetComponentValue(link, it->second, ServerFormats)) return false;
    link.Value = it->second;
    link.LinkHealth = lhOk;
    return true;
  }

  bool WriteItem(TOPCItem &item) override {
    TZantLink &link = *item.Link;
    const std::string tag = link.TagText();
    Note("Write " + tag);
    const std::string text = GetServerValue(link, ServerFormats);
    if (FailingTags.count(tag) != 0) throw Error("failing tag " + tag);
    Written[tag] = text;
    link.LinkHealth = lhOk;
    return true;
  }

private:
  void Note(std::string call) {
    if (Record) Calls.push_back(std::move(call));
  }
};

} // namespace zr::test
