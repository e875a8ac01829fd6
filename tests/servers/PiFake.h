/*
 * Implements PiApi with answers taken from a Script that the caller owns. Each call appends a text
 * such as "findpoint TAG" to Script::Calls, in call order, and returns the scripted code. A test
 * therefore fills in the Script first and checks the call sequence afterwards. findpoint looks
 * points up by tag, while the later per-point calls search by Number, so point numbers should be
 * distinct. setservernode and getsnapshotx throw Error when their flag is set.
 */
#pragma once
// A PI API stand-in: scripted answers per call and point, and a record of the calls in order.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/znError.h"
#include "servers/PIAPI32.h"

namespace zr::test {

// Holds the answers for one tag: its point number, type and snapshot, each with its result code.
struct PiPoint {
  std::int32_t Number = 0;
  std::int32_t Type = PI_Type_float64;
  std::int32_t TypeResult = 0;
  PISnapshot Snapshot;
  std::int32_t SnapshotResult = 0;
  // The snapshot call is recorded first and only then throws, so it still appears in Calls.
  bool SnapshotThrows = false;
};

class PiFake : public PiApi {
public:
  struct Script {
    std::int32_t SetNodeResult = 0;
    bool SetNodeThrows = false;
    std::int32_t LoginResult = 0;
    std::int32_t Access = 2;
    std::int32_t ServerTimeResult = 1;
    std::map<std::string, PiPoint> Points; // by tag
    std::vector<std::string> Calls;
  };
  // Keeps a reference, so the Script has to outlive the PiFake, and its Calls fill in place.
  explicit PiFake(Script &script) : S(script) {}

  std::int32_t piut_setprocname(const std::string &name) override { return Note("setprocname " + name, 0); }
  std::int32_t piut_setservernode(const std::string &node) override {
    if (S.SetNodeThrows) throw Error("node unreachable");
    return Note("setservernode " + node, S.SetNodeResult);
  }
  // access is written even when LoginResult reports a failure.
  std::int32_t piut_login(const std::string &user, const std::string &, std::int32_t &access) override {
    access = S.Access;
    return Note("login " + user, S.LoginResult);
  }
  std::int32_t piut_disconnect() override { return Note("disconnect", 0); }
  std::int32_t pitm_servertime(std::int32_t &serverTime) override {
    // The server time is always 1000; only the result code comes from the Script.
    serverTime = 1000;
    return Note("servertime", S.ServerTimeResult);
  }
  std::int32_t piut_strerror(std::int32_t code, char *buffer, std::int32_t &size,
                             const std::string &call) override {
    // Fills the whole buffer without a NUL for an unknown code, as a careless library might.
    const std::string text = code == 0 ? "[0] Success" : std::string(kPIBufferSize, 'E');
    std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), kPIBufferSize));
    size = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), kPIBufferSize));
    return Note("strerror " + call, 0);
  }
  std::int32_t pipt_findpoint(const std::string &tag, std::int32_t &point) override {
    const auto it = S.Points.find(tag);
    // An unknown tag returns -5 and leaves point unchanged.
    if (it == S.Points.end()) return Note("findpoint " + tag, -5);
    point = it->second.Number;
    return Note("findpoint " + tag, 0);
  }
  std::int32_t pipt_pointtypex(std::int32_t point, std::int32_t &type) override {
    // Takes the first point in tag order with this Number. No match records "pointtypex ?" and
    // returns -1.
    for (const auto &[tag, p] : S.Points)
      if (p.Number == point) {
        type = p.Type;
        return Note("pointtypex " + tag, p.TypeResult);
      }
    return Note("pointtypex ?", -1);
  }
  std::int32_t pisn_getsnapshotx(std::int32_t point, PISnapshot &snapshot) override {
    for (const auto &[tag, p] : S.Points)
      if (p.Number == point) {
        // The result Note hands back is ignored here; the call returns SnapshotResult once the
        // snapshot has been copied.
        Note("getsnapshotx " + tag, 0);
        if (p.SnapshotThrows) throw Error("snapshot failed");
        snapshot = p.Snapshot;
        return p.SnapshotResult;
      }
    return Note("getsnapshotx ?", -1);
  }

private:
  // Appends the call text and passes the result through, so each method can record and return in
  // one step.
  std::int32_t Note(std::string call, std::int32_t result) {
    S.Calls.push_back(std::move(call));
    return result;
  }
  Script &S;
};

} // namespace zr::test
