/*
 * Tests TScript through the ScriptTest fixture, where AddScript makes a script from the given
 * source lines. Each test then drives that script through its parameter keys, an attached
 * RecordingEditor, Check and Execute, or saving and loading a file. The parameter rows run in
 * order against one script, so each row's expected state depends on the rows before it. The editor
 * test relies on the order of AttachMemo and DetachMemo. The file test installs a process-wide
 * atomic-write fault hook and has to clear it before any later save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/znAtomicWrite.h"
#include "model/znError.h"
#include "rules/ScriptFixture.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

// Gives these tests their own suite name over the ScriptTest fixture.
class ScriptComponentTest : public ScriptTest {};

TEST_F(ScriptComponentTest, KeysAndModes) {
  TScript &s = AddScript({});
  // Each row holds a key and the text to set, then the expected display text, raw text, numeric
  // value and both modes after the set.
  struct Row {
    const char *key, *set, *display, *raw;
    double value;
    TComponentMode act, req;
  };
  // Keys match regardless of case, so "ORDER" sets Order and "ScriptRunMemoOn" and
  // "scriptrunmemoon" name one flag. "да" reads as true with raw "1", while "-1" reads as false
  // with raw "0". A mode key moves both modes: "reqmode" "0" makes both active, then "actmode"
  // "Неактивно" makes both inactive and reads back the value 1. The last three keys read back as
  // "null" with value 0 and leave the modes as they were.
  const Row rows[] = {
      {"Name", "Скрипт 1", "Скрипт 1", "Скрипт 1", 0, cmInactive, cmInactive},
      {"comment", "к", "к", "к", 0, cmInactive, cmInactive},
      {"ORDER", "7", "7", "7", 7, cmInactive, cmInactive},
      {"scriptrunmemoon", "0", "false", "0", 0, cmInactive, cmInactive},
      {"ScriptRunMemoOn", "да", "true", "1", 1, cmInactive, cmInactive},
      {"scriptrunmemoon", "-1", "false", "0", 0, cmInactive, cmInactive},
      {"reqmode", "0", "Активно", "Активно", 0, cmActive, cmActive},
      {"actmode", "Неактивно", "Неактивно", "Неактивно", 1, cmInactive, cmInactive},
      {"Active", "Активно", "Активно", "Активно", 0, cmActive, cmActive},
      {"status", "3", "null", "null", 0, cmActive, cmActive},
      {"usescriptinsolver", "1", "null", "null", 0, cmActive, cmActive},
      {"", "1", "null", "null", 0, cmActive, cmActive},
  };
  // Every row checks all four read paths after its set, and the key is streamed into the failure
  // messages to name the row.
  for (const Row &r : rows) {
    s.SetParam(r.key, r.set);
    EXPECT_EQ(s.GetParam(r.key), r.display) << r.key;
    EXPECT_EQ(s.GetParamRaw(r.key), r.raw) << r.key;
    EXPECT_DOUBLE_EQ(s.GetParamValue(r.key), r.value) << r.key;
    EXPECT_EQ(s.ActMode, r.act) << r.key;
    EXPECT_EQ(s.ReqMode, r.req) << r.key;
  }
  EXPECT_EQ(s.Name, "Скрипт 1");
  EXPECT_EQ(s.Order, 7);
  // IsBoolParam is true only for the flag key here; the numeric Order key is not boolean.
  EXPECT_TRUE(s.IsBoolParam("ScriptRunMemoOn"));
  EXPECT_FALSE(s.IsBoolParam("order"));

  // Direct mode changes keep both modes equal.
  s.SetActMode(cmInactive);
  EXPECT_EQ(s.ReqMode, cmInactive);
  s.SetReqMode(cmActive);
  EXPECT_EQ(s.ActMode, cmActive);
}

// Before AttachMemo both exchange calls do nothing: the editor shows nothing and its typed text
// does not reach Source.
TEST_F(ScriptComponentTest, EditorExchangeOnlyWhileAttached) {
  TScript &s = AddScript({"x = 1"});
  RecordingEditor editor;
  editor.Typed = {"y = 2"};
  s.TextToMemo();
  s.MemoToText();
  EXPECT_TRUE(editor.Shown.empty());
  EXPECT_EQ(s.Source, std::vector<std::string>{"x = 1"});

  s.AttachMemo(&editor);
  EXPECT_TRUE(s.MemoAttached);
  s.TextToMemo();
  ASSERT_EQ(editor.Shown.size(), 1u);
  EXPECT_EQ(editor.Shown[0], std::vector<std::string>{"x = 1"});
  s.MemoToText();
  EXPECT_EQ(s.Source, std::vector<std::string>{"y = 2"});

  s.DetachMemo();
  editor.Typed = {"z = 3"};
  s.MemoToText();
  EXPECT_EQ(s.Source, std::vector<std::string>{"y = 2"});
  // Asked is 1 because only the MemoToText made while attached read from the editor; the calls
  // before attaching and after detaching did not.
  EXPECT_EQ(editor.Asked, 1);
}

// With empty source, Check gives the no-text report and an empty listing, and Execute stores the
// same report in CheckReports without compiling.
TEST_F(ScriptComponentTest, EmptyTextNeverRunsAndReportsEachRun) {
  TScript &s = AddScript({});
  RecordingEditor editor;
  s.AttachMemo(&editor);
  const ScriptCheckResult first = s.Check();
  EXPECT_EQ(first.Reports, std::vector<std::string>{"Нет текста для проверки"});
  EXPECT_TRUE(first.Listing.empty());
  s.Execute();
  EXPECT_EQ(s.CheckReports, std::vector<std::string>{"Нет текста для проверки"});
  EXPECT_FALSE(s.IsCompiled);
}

TEST_F(ScriptComponentTest, FileRoundTripAndFailedSave) {
  TempDir dir;
  const std::string file = (dir.Path() / "s.txt").string();
  // The source has an empty line and a line ending in "\r", to show both survive a save and load.
  TScript &s = AddScript({"x = 1 // привет", "", "y=x*2\r"});
  s.SaveToFile(file);
  TScript &t = AddScript({"old"});
  t.LoadFromFile(file);
  EXPECT_EQ(t.Source, (std::vector<std::string>{"x = 1 // привет", "", "y=x*2"}));

  // A save that cannot be completed keeps the old file and says why.
  s.Source = {"z = 3"};
  // The hook throws once the new data reaches the Synced stage. It stays installed for the whole
  // process, so it is cleared before the next save.
  SetAtomicWriteFaultHook([](AtomicWriteStage at) {
    if (at == AtomicWriteStage::Synced) throw Error("сбой");
  });
  EXPECT_THROW(s.SaveToFile(file), Error);
  SetAtomicWriteFaultHook(nullptr);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Lines are joined with "\n" and the stored "\r" is written as is, so the last line ends "\r\n".
  // Loading reads that as a plain line end, which is why t.Source has no "\r".
  EXPECT_EQ(bytes, "x = 1 // привет\n\ny=x*2\r\n");
  // The directory "нет" does not exist, so the save fails, and the message carries the path and
  // the system error text.
  const std::string nowhere = (dir.Path() / "нет" / "s.txt").string();
  try {
    s.SaveToFile(nowhere);
    ADD_FAILURE() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()),
              "Ошибка: не удалось записать файл " + nowhere + ": No such file or directory");
  }
  EXPECT_THROW(t.LoadFromFile((dir.Path() / "absent.txt").string()), Error);
  // A failed load throws and leaves the three lines loaded earlier in place.
  EXPECT_EQ(t.Source.size(), 3u);
}

} // namespace
} // namespace zr::test
