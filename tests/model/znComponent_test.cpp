/*
 * Tests TZantComponent's constructor checks, order and text setters, mode state machine and
 * access-guarded parameter writes. They use Probe, a subclass that logs every SetParam call and
 * mode callback, so each test can see which base-class paths reached the overrides. Every test
 * runs on a ContextTest fixture and gets a fresh application component plus a processor owned by
 * it; these two serve as owners for the components a test builds. The guarded-write test installs
 * an AccessLetter callback on the shared context before it creates components.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

// A component that records its parameter writes and mode notifications.
class Probe : public TZantComponent {
public:
  using TZantComponent::TZantComponent;
  // Entries are "key=value" for parameter writes, "can<mode>" for each check and "changed<mode>"
  // for each notification, with the mode written as its integer value.
  std::vector<std::string> log;
  // When false, CanSetActMode refuses whatever the base rule says, so a refused check can be
  // tested on a kind the base rule would allow.
  bool allowAct = true;
  void SetParam(const std::string &key, const std::string &value) override {
    log.push_back(key + "=" + value);
  }
  std::string GetParam(const std::string &) override { return "null"; }
  std::string GetParamRaw(const std::string &) override { return "null"; }
  bool CanSetActMode(TComponentMode mode) override {
    log.push_back("can" + std::to_string(mode));
    // The check is logged before it is decided, so a refused check still leaves its "can" entry.
    return allowAct && TZantComponent::CanSetActMode(mode);
  }
  void ActModeChanged(TComponentMode mode) override { log.push_back("changed" + std::to_string(mode)); }
};

class ComponentTest : public test::ContextTest {
protected:
  // Declared before proc because members are built in declaration order and proc takes &app as its
  // owner.
  Probe app{ctApp};
  Probe proc{ctProc, &app};
};

// Runs f and returns the text of a thrown Error, or "<no error>" if f returns normally; exceptions
// of other types pass on to the test.
std::string ThrownMessage(const std::function<void()> &f) {
  try {
    f();
  } catch (const Error &e) {
    return e.what();
  }
  return "<no error>";
}

TEST_F(ComponentTest, ConstructorChecksTypeAndOwner) {
  struct Case {
    TComponentType type;
    TZantComponent *owner;
    std::string message;
  };
  const std::string typeMsg = "Ошибка: задан несуществующий тип компонента в конструкторе";
  auto ownerMsg = [](const std::string &name) {
    return "Ошибка: в конструтор компонента " + name + " передан некорректный родительский класс";
  };
  // Type numbers outside the enumeration give the type message. A processor is accepted under the
  // application but not under a processor or null, a variable under a processor but not the
  // application, the application not under a processor, and an undefined component under a
  // processor but not null. The owner message carries the default name of the type being built.
  const Case cases[] = {
      {9, &proc, typeMsg},
      {254, &proc, typeMsg},
      {ctProc, &app, "<no error>"},
      {ctProc, &proc, ownerMsg("Процессор")},
      {ctProc, nullptr, ownerMsg("Процессор")},
      {ctVar, &app, ownerMsg("Переменная")},
      {ctVar, &proc, "<no error>"},
      {ctApp, &proc, ownerMsg("Приложение")},
      {ctUndefined, &proc, "<no error>"},
      {ctUndefined, nullptr, ownerMsg("Неопределено")},
  };
  // The type is streamed as an int so a failing case names its numeric type.
  for (const auto &c : cases)
    EXPECT_EQ(ThrownMessage([&] { Probe p(c.type, c.owner); }), c.message) << int(c.type);
}

TEST_F(ComponentTest, NewComponentStartsInactiveUnregistered) {
  Probe var(ctVar, &proc);
  EXPECT_EQ(var.Name, "Переменная");
  EXPECT_EQ(var.ActMode, cmInactive);
  EXPECT_EQ(var.ReqMode, cmInactive);
  EXPECT_EQ(var.Status, 0);
  EXPECT_EQ(var.Order, -1);
  EXPECT_EQ(var.DBOrder, -1);
  EXPECT_TRUE(var.MessageText.empty());
  EXPECT_EQ(var.Owner, &proc);
}

// SetOrder accepts -1 but nothing lower for a variable, only 0 for the application, and nothing
// for an undefined component. SetDBOrder shares the negative and undefined checks but lets the
// application take 7.
TEST_F(ComponentTest, OrderSettersCheckKindAndSign) {
  Probe var(ctVar, &proc);
  Probe undef(ctUndefined, &proc);
  EXPECT_EQ(ThrownMessage([&] { var.SetOrder(-1); }), "<no error>");
  EXPECT_EQ(ThrownMessage([&] { var.SetOrder(-2); }),
            "Ошибка: попытка задать отрицательный порядковый номер компонента Переменная");
  EXPECT_EQ(ThrownMessage([&] { app.SetOrder(0); }), "<no error>");
  EXPECT_EQ(ThrownMessage([&] { app.SetOrder(-1); }),
            "Ошибка: попытка задать отличный от нуля порядковый номер приложения Приложение");
  EXPECT_EQ(ThrownMessage([&] { undef.SetOrder(3); }),
            "Ошибка: попытка задать порядковый номер для компонента неопределенного типа Неопределено");
  EXPECT_EQ(ThrownMessage([&] { var.SetDBOrder(-2); }),
            "Ошибка: попытка задать отрицательный порядковый номер компонента Переменная в базе данных");
  EXPECT_EQ(ThrownMessage([&] { app.SetDBOrder(7); }), "<no error>");
  EXPECT_EQ(app.DBOrder, 7);
  EXPECT_EQ(ThrownMessage([&] { undef.SetDBOrder(1); }),
            "Ошибка: попытка задать порядковый номер для компонента неопределенного типа Неопределено в базе "
            "данных");
}

// Messages are joined by the two characters backslash and n, not a newline.
TEST_F(ComponentTest, AddMessageJoinsWithBackslashN) {
  Probe var(ctVar, &proc);
  var.AddMessage("a");
  var.AddMessage("b");
  EXPECT_EQ(var.MessageText, "a\\nb");
  // A 300-byte message leaves exactly 255 x's and none of the earlier "a\nb" text.
  var.AddMessage(std::string(300, 'x'));
  EXPECT_EQ(var.MessageText, std::string(255, 'x'));
  // An empty message clears the whole text.
  var.AddMessage("");
  EXPECT_EQ(var.MessageText, "");
  // A long Cyrillic text is cut at a whole character.
  std::string cyr;
  for (int i = 0; i < 200; ++i)
    cyr += "Ж";
  var.AddMessage(cyr);
  // Each Ж is two UTF-8 bytes, so a cut at 255 would split a character; the cut falls back to 254
  // bytes, 127 characters.
  EXPECT_EQ(var.MessageText.size(), 254u);
}

TEST_F(ComponentTest, NamesAreCutAtWholeCharacters) {
  Probe var(ctVar, &proc);
  std::string cyr;
  for (int i = 0; i < 200; ++i)
    cyr += "Ж";
  var.SetName(cyr);
  EXPECT_EQ(var.Name.size(), 254u);
  var.SetComment(std::string(400, 'c'));
  // The comment is cut to 255 bytes like the message text; ASCII needs no step back to a character
  // boundary.
  EXPECT_EQ(var.Comment.size(), 255u);
}

TEST_F(ComponentTest, ModeMachinery) {
  Probe var(ctVar, &proc);
  // Same mode: neither the check nor the notification runs.
  var.SetActMode(cmInactive);
  EXPECT_TRUE(var.log.empty());
  // Standby is refused for a variable by the base rule, silently.
  var.SetActMode(cmStandby);
  EXPECT_EQ(var.ActMode, cmInactive);
  // The entry "can2" shows cmStandby is 2. Only the check ran: because it refused, ActModeChanged
  // was never called.
  EXPECT_EQ(var.log, (std::vector<std::string>{"can2"}));
  var.log.clear();
  var.SetActMode(cmActive);
  // The check precedes the notification, and both receive the new mode; cmActive is 0 and
  // cmInactive 1.
  EXPECT_EQ(var.log, (std::vector<std::string>{"can0", "changed0"}));
  // A refused check changes nothing.
  var.allowAct = false;
  var.log.clear();
  var.SetActMode(cmInactive);
  EXPECT_EQ(var.ActMode, cmActive);
  EXPECT_EQ(var.log, (std::vector<std::string>{"can1"}));
  var.allowAct = true;
  // A request Inactive makes the component Inactive; a request Active only records it.
  var.SetReqMode(cmActive);
  EXPECT_EQ(var.ReqMode, cmActive);
  var.SetReqMode(cmInactive);
  EXPECT_EQ(var.ActMode, cmInactive);
  var.SetReqMode(cmActive);
  EXPECT_EQ(var.ActMode, cmInactive);
  // Standby is allowed for processors.
  proc.SetActMode(cmStandby);
  EXPECT_EQ(proc.ActMode, cmStandby);
  // SetModesActive sets both the actual and the requested mode.
  var.SetModesActive();
  EXPECT_EQ(var.ActMode, cmActive);
  EXPECT_EQ(var.ReqMode, cmActive);
  var.SetModesInactive();
  EXPECT_EQ(var.ReqMode, cmInactive);
}

TEST_F(ComponentTest, GuardedWritesFollowTheAccessLetters) {
  const std::map<std::string, char> table = {
      {"limitmin", 'a'}, {"procvalue", 'w'}, {"value", 'r'}, {"status", 'h'}, {"secret", 's'}};
  // The lookup lowercases Latin letters so "VALUE" finds "value"; a key missing from the table
  // gets a space letter.
  ctx().AccessLetter = [&](std::uint8_t, const std::string &key) {
    auto it = table.find(LowerLatin(key));
    return it == table.end() ? ' ' : it->second;
  };
  struct Case {
    TComponentType type;
    std::string key;
    bool checked; // written by SetParamChecked
    bool floated; // written by SetParamFloat
  };
  // For a variable, SetParamChecked passes keys lettered a, w and r but not h, s or unknown ones,
  // while SetParamFloat passes every key except s. A variable set refuses a checked r write, a
  // script takes even s, and mnemo, tune and undefined components pass neither path.
  const Case cases[] = {
      {ctVar, "limitmin", true, true},
      {ctVar, "procvalue", true, true},
      {ctVar, "VALUE", true, true},
      {ctVar, "status", false, true},
      {ctVar, "absent", false, true},
      {ctVar, "secret", false, false},
      {ctVarSet, "value", false, true},
      {ctScript, "secret", true, true},
      {ctMnemo, "limitmin", false, false},
      {ctTune, "limitmin", false, false},
      {ctUndefined, "limitmin", false, false},
  };
  for (const auto &c : cases) {
    Probe p(c.type, &proc);
    p.SetParamChecked(c.key, "1");
    EXPECT_EQ(p.log.size(), c.checked ? 1u : 0u) << int(c.type) << " " << c.key;
    p.log.clear();
    p.SetParamFloat(c.key, 15000);
    ASSERT_EQ(p.log.size(), c.floated ? 1u : 0u) << int(c.type) << " " << c.key;
    if (c.floated) {
      // 15000 arrives in the four-significant-digit form of FloatToText.
      EXPECT_EQ(p.log[0], c.key + "=1.5E4");
    }
  }
  // The application ignores the letter table: an unknown key still reaches SetParam.
  Probe application(ctApp);
  application.SetParamChecked("anything", "x");
  EXPECT_EQ(application.log.size(), 1u);
}

TEST_F(ComponentTest, KindsWithoutKeysRaiseInsteadOfAborting) {
  // A plain TZantComponent is used so the base accessors run; for a tune they throw Error rather
  // than end the program.
  TZantComponent tune(ctTune, &proc);
  EXPECT_THROW(tune.GetParam("name"), Error);
  EXPECT_THROW(tune.SetParam("name", "x"), Error);
  EXPECT_THROW(tune.GetParamWide("name"), Error);
}

TEST(Utf16, ConvertsCyrillicAndAstralCharacters) {
  EXPECT_EQ(Utf8ToUtf16("aЖ"), (std::u16string{u'a', u'Ж'}));
  // A four-byte UTF-8 sequence becomes a surrogate pair, and a lone lead byte with no continuation
  // becomes one U+FFFD replacement character.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(Utf8ToUtf16("\xD0"), (std::u16string{0xFFFD}));
}

} // namespace
} // namespace zr
