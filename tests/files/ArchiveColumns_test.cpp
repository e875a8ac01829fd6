/*
 * Tests the archive's column layout and value text: the fixed column table of each archive kind,
 * the header built for the loaded applications, and the row of values appended after a time stamp
 * field. The ArchiveShape fixture builds one application whose processor holds a variable of each
 * role plus one EF, variable set, tune, server, link and watchdog link, so each column block
 * appears. Tests then change fields and compare the header and value texts. Rows are checked by
 * field count against the header, and single values are read back by column name through Row()
 * after the context's decimal mark is set.
 */
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "calc/znTune.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/FileWalk.h"

namespace zr {
namespace {

using test::ArchiveTest;

// Expected shape of one column table: its kind, the word every row carries, the row count, and the
// first and last attribute spellings.
struct TableCase {
  TArchiveKind Kind;
  std::string_view Word;
  std::size_t Rows;
  std::string_view First, Last;
};

TEST(ArchiveColumns, TenTables) {
  // The EF's first attribute is "name " with a trailing space, and that exact spelling is matched
  // here and in ColumnOrder.
  const TableCase cases[] = {
      {TArchiveKind::App, "App", 15, "name", "InitRequired"},
      {TArchiveKind::Processor, "Processor", 35, "name", "CurPOVN"},
      {TArchiveKind::EF, "EF", 13, "name ", "output"},
      {TArchiveKind::VS, "VS", 18, "VarID", "KPIVS"},
      {TArchiveKind::Tun, "Tun", 23, "name", "InitNeeded"},
      {TArchiveKind::TF, "TF", 15, "inputID", "typ"},
      {TArchiveKind::Server, "Server", 2, "Name", "Alias"},
      {TArchiveKind::Link, "Link", 7, "VarID", "Attr"},
      {TArchiveKind::WD, "WD", 6, "VarID", "Value"},
      {TArchiveKind::PV, "PV", 93, "Name", "WDAction"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Word));
    const auto table = ArchiveColumnTable(c.Kind);
    // ASSERT rather than EXPECT: a table of the wrong size ends the test before front() and back()
    // are read.
    ASSERT_EQ(table.size(), c.Rows);
    EXPECT_EQ(table.front().Attr, c.First);
    EXPECT_EQ(table.back().Attr, c.Last);
    for (const auto &row : table) {
      EXPECT_EQ(row.Word, c.Word);
      EXPECT_TRUE(row.Extra.empty());
    }
  }
  // Spellings that differ in case from their neighbours.
  const auto names = [](TArchiveKind k) {
    // Each attribute is followed by a comma, so a search for "a,b," matches only when those
    // entries sit next to each other in that order.
    std::string all;
    for (const auto &r : ArchiveColumnTable(k))
      all += std::string(r.Attr) + ",";
    return all;
  };
  EXPECT_NE(names(TArchiveKind::EF).find("outputOrder,output,"), std::string::npos);
  EXPECT_NE(names(TArchiveKind::TF).find("inputOrder,OutputOrder,"), std::string::npos);
  EXPECT_NE(names(TArchiveKind::Processor).find("IsAliveTag,isAlive,ItIsAliveTag,heIsAlive,"),
            std::string::npos);
  EXPECT_NE(names(TArchiveKind::PV).find("averageTime,averageA,"), std::string::npos);
}

TEST_F(ArchiveTest, NoApplicationGivesOnlyTheStamp) {
  FreeAppList();
  // With no application, the header holds only the SystemTime column and appending values adds
  // nothing at all.
  EXPECT_EQ(ArchiveHeaderText(), "SystemTime;");
  std::string values;
  AppendArchiveValues(values);
  EXPECT_EQ(values, "");
}

// One processor with one object of every kind and variables of every role.
class ArchiveShape : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    app = &AddApp();
    p = app->AddProcessor();
    // vars[0] to vars[5] get roles POV, MV, CV, UV, DV, CV; the second CV checks that variables of
    // one role keep their list order.
    for (std::uint8_t role : {vrPOV, vrMV, vrCV, vrUV, vrDV, vrCV}) {
      auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
      v.Role = role;
      vars.push_back(&v);
    }
    p->AddAndRegister(ctEF);
    p->AddAndRegister(ctVarSet);
    tune = static_cast<TTune *>(p->AddAndRegister(ctTune));
    // Two inputs by three outputs give the six TF blocks expected in ColumnOrder.
    tune->HVN = 2;
    tune->VVN = 3;
    p->AddServer(spUA);
    p->AddLink();
    p->AddWDLink();
  }
  TApp *app = nullptr;
  TProc *p = nullptr;
  TTune *tune = nullptr;
  std::vector<TVar *> vars;
};

TEST_F(ArchiveShape, ColumnOrder) {
  const auto names = Fields(ArchiveHeaderText());
  // Blocks in order, each named by its first column; the tune's 2 x 3 blocks whatever its flags.
  std::vector<std::string> starts;
  // Keeps only the first column of each block, which is the spelling that names it, plus the
  // stamp.
  for (const auto &n : names)
    if (n.ends_with(".name") || n.ends_with(".name ") || n.ends_with(".inputID") || n.ends_with(".VarID") ||
        n.ends_with(".Name") || n == "SystemTime")
      starts.push_back(n);
  const std::string pv = "App1.Processor1.PV";
  const auto order = [&](int i) { return std::to_string(vars[static_cast<std::size_t>(i)]->Order); };
  const std::vector<std::string> expected{
      "SystemTime",
      "App1.name",
      "App1.Processor1.name",
      "App1.Processor1.EF1.name ",
      "App1.Processor1.VS1.VarID",
      "App1.Processor1.VS1.name",
      "App1.Processor1.Tun1.name",
      "App1.Processor1.Tun1.TF(i1-o1).inputID",
      "App1.Processor1.Tun1.TF(i1-o2).inputID",
      "App1.Processor1.Tun1.TF(i1-o3).inputID",
      "App1.Processor1.Tun1.TF(i2-o1).inputID",
      "App1.Processor1.Tun1.TF(i2-o2).inputID",
      "App1.Processor1.Tun1.TF(i2-o3).inputID",
      "App1.Processor1.Server1.Name",
      "App1.Processor1.Link1.VarID",
      "App1.Processor1.WD1.VarID",
      // CVs, MVs, DVs, then POV and UV, each in list order, named by Order.
      pv + order(2) + ".Name",
      pv + order(5) + ".Name",
      pv + order(1) + ".Name",
      pv + order(4) + ".Name",
      pv + order(0) + ".Name",
      pv + order(3) + ".Name",
  };
  EXPECT_EQ(starts, expected);
  // 1 stamp + App 15 + Processor 35 + EF 13 + VS 18 + Tun 23 + 6 TF x 15 + Server 2 + Link 7 + WD
  // 6 + 6 PV x 93 = 768 fields.
  EXPECT_EQ(names.size(), 1u + 15 + 35 + 13 + 18 + 23 + 6 * 15 + 2 + 7 + 6 + 6 * 93);
  // Every row has the header's field count.
  std::string values = "stamp;";
  AppendArchiveValues(values);
  EXPECT_EQ(CountFields(values), CountFields(ArchiveHeaderText()));
}

TEST_F(ArchiveShape, ValueTexts) {
  struct Case {
    char Mark;
    std::string Column, Text;
  };
  TEF &ef = *p->EFs[0];
  // With pvnum 2, k[1] and k[2] are written as "1.5,2,"; under the ',' mark the same values read
  // "1,5,2,", because the list separator is also a comma.
  ef.pvnum = 2;
  ef.k[1] = 1.5;
  ef.k[2] = 2;
  ef.c = 1e20;
  ef.output = 1e-5;
  ef.optimizationdirect = 2;
  // The expected "a,b c d" shows ';' written as ',' and both line breaks as spaces, so the name
  // stays one field on one line.
  ef.SetName("a;b\nc\rd");
  // Each of the HVN rows is written as "(...)," with VVN entries.
  tune->MVN = 0;
  tune->Ctrl(1, 1) = 1;
  tune->Ctrl(1, 3) = 2; // model only: still written 1
  tune->Ctrl(2, 2) = 1;
  tune->Ctrl(2, 3) = 1;
  tune->Kmodel(1, 2) = -0.25;
  tune->RebuildNeeded = false;
  vars[0]->SetAverageTime(0.5);
  const std::string ef1 = "App1.Processor1.EF1.", t1 = "App1.Processor1.Tun1.";
  const std::string pv = "App1.Processor1.PV" + std::to_string(vars[0]->Order) + ".";
  const Case cases[] = {
      {'.', ef1 + "K", "1.5,2,"},
      {',', ef1 + "K", "1,5,2,"},
      {'.', ef1 + "c", "1E20"},
      {'.', ef1 + "output", "1E-5"},
      {'.', ef1 + "name ", "a,b c d"},
      {'.', ef1 + "PVNum", "2"},
      {'.', ef1 + "OptimizationDirect", "максимум"},
      {'.', t1 + "Ctrl", "(1,0,1,),(0,1,1,),"},
      {'.', t1 + "Kmodel", "(0,-0.25,0,),(0,0,0,),"},
      {',', t1 + "Kmodel", "(0,-0,25,0,),(0,0,0,),"},
      {'.', t1 + "T", ""},
      {'.', t1 + "InitNeeded", "False"},
      {'.', t1 + "IRegulatorOn", "False"},
      {'.', t1 + "TF(i1-o1).num", "1"},
      {'.', t1 + "TF(i1-o2).num", ""},
      // A flag without an element gives empty fields, never a dereference.
      {'.', t1 + "TF(i2-o3).typ", ""},
      {'.', pv + "averageA", "1"},
      {'.', pv + "averageTime", "1"},
      {'.', pv + "Trajectory", "-"},
      {'.', "App1.SimMode", "True"},
      {'.', "App1.Processor1.WDServerID", "-1"},
  };
  // Only input 1 and element (1,1) exist when Row() is built, so TF(i1-o1).num is "1" and
  // TF(i1-o2).num is empty.
  tune->CreateInputElements(1);
  tune->CreateElement(1, 1);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Column + " under " + c.Mark);
    // The mark is set before Row() so that each case's numbers are formatted with it.
    ctx().DecimalMark = c.Mark;
    const auto row = Row();
    const auto it = row.find(c.Column);
    ASSERT_NE(it, row.end());
    EXPECT_EQ(it->second, c.Text);
  }
  // A tune with inputs but no outputs, and one without inputs.
  tune->VVN = 0;
  EXPECT_EQ(Row()[t1 + "Ctrl"], "(),(),");
  tune->HVN = 0;
  EXPECT_EQ(Row()[t1 + "Ctrl"], "");
}

TEST_F(ArchiveTest, FixtureRowsKeepTheHeaderFieldCount) {
  FreeAppList();
  InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
  ctx().AppList->push_back(test::MakeFileFixtureApp());
  TProc &a = *AppAt(0)->Processors[0];
  // The expected comment "строка, с переводом " shows ';' as ',' and both the inner newline and
  // the trailing carriage return as spaces.
  a.SetComment("строка; с\nпереводом\r");
  a.Vars[0]->UnitStr = "м;ч";
  a.Links[0]->SetTag("ns=2;s=a;b");
  const std::string header = ArchiveHeaderText();
  std::string values = "10.12.2025/14:05:09;";
  AppendArchiveValues(values);
  // No newline may remain in the values, or one archive row would span two lines.
  EXPECT_EQ(values.find('\n'), std::string::npos);
  EXPECT_EQ(CountFields(values), CountFields(header));
  // The UA tags of links and watchdogs hold ";" of their own: written with ",".
  const auto row = Row();
  EXPECT_EQ(row.at("App1.Processor1.Link1.Tag"), "ns=2,s=a,b");
  EXPECT_EQ(row.at("App1.Processor1.Link2.Tag"), "ns=2,s=УзелA");
  EXPECT_EQ(row.at("App1.Processor1.WD1.Tag"), "ns=2,i=41");
  EXPECT_EQ(row.at("App1.Processor1.ItIsAliveTag"), "ns=3,s=alive");
  EXPECT_EQ(row.at("App1.Processor1.comment"), "строка, с переводом ");
}

} // namespace
} // namespace zr
