/*
 * Tests writing and reading tunes and formulas. A tune has HVN inputs and VVN outputs, with arrays
 * per input (HVOrder, MVI, MVTF), arrays per output (VVOrder, CVI, K0), and a Ctrl matrix and TF
 * elements per input and output pair, all indexed from 1. The tests check which members each count
 * writes, that every write, read and write cycle gives identical text, and that out-of-range or
 * malformed items raise Error. ReadTune can record items met on a tune with no inputs or outputs,
 * and LostTuneElements turns these into Russian messages.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ElementFixture.h"
#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "files/uJSON.h"
#include "files/znFileFormat.h"
#include "files/znFileTunes.h"
#include "model/znApp.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

class FileTunes : public test::ElementFileTest {
protected:
  TTune &NewTune() { return static_cast<TTune &>(*p->AddAndRegister(ctTune)); }
  TEF &NewFormula() { return static_cast<TEF &>(*p->AddAndRegister(ctEF)); }
};

TEST_F(FileTunes, MembersFollowTheCountsAndFlags) {
  TTune &none = NewTune();
  const std::string bare = Text([&](TJSONDoc &d) { WriteTune(d, none); });
  // A tune with no inputs or outputs ends its text at CorrectorOn.
  EXPECT_NE(bare.find("\"CorrectorOn\":\"false\"}"), std::string::npos) << "the first table only: " << bare;

  // Inputs without outputs, and outputs without inputs, keep their variables and the inputs'
  // own elements: what is written is read back and written again the same.
  TTune &inputs = NewTune();
  // One tune has inputs but no outputs, the other outputs but no inputs, so each side must be
  // written and read without the other.
  inputs.HVN = inputs.MVN = 2;
  TTune &outputs = NewTune();
  outputs.VVN = outputs.CVN = 3;
  for (std::int32_t i = 1; i <= 2; ++i) {
    inputs.HVOrder[i] = 40 + i;
    inputs.MVI[i] = i;
    // CreateInputElements(i) creates MVTF[i], whose k is set on the next line.
    inputs.CreateInputElements(i);
    inputs.MVTF[i]->k = 1.5 * i;
  }
  for (std::int32_t j = 1; j <= 3; ++j) {
    outputs.VVOrder[j] = 50 + j;
    outputs.CVI[j] = j;
    outputs.K0[j] = 0.5 * j;
  }
  for (TTune *one : {&inputs, &outputs}) {
    const std::string text = Text([&](TJSONDoc &d) { WriteTune(d, *one); });
    TJSONDoc doc;
    ASSERT_TRUE(doc.LoadFromText(text));
    TTune &back = NewTune();
    ReadTune(doc, back);
    // The loops use the original's counts, so a read that dropped elements fails the null check on
    // MVTF.
    for (std::int32_t i = 1; i <= one->HVN; ++i) {
      EXPECT_EQ(back.HVOrder[i], one->HVOrder[i]) << text;
      ASSERT_TRUE(back.MVTF[i]) << text;
      EXPECT_DOUBLE_EQ(back.MVTF[i]->k, one->MVTF[i]->k);
    }
    for (std::int32_t j = 1; j <= one->VVN; ++j) {
      EXPECT_EQ(back.VVOrder[j], one->VVOrder[j]) << text;
      EXPECT_DOUBLE_EQ(back.K0[j], one->K0[j]);
    }
    EXPECT_EQ(back.MVI[1], one->MVI[1]);
    EXPECT_EQ(back.CVI[1], one->CVI[1]);
    EXPECT_EQ(Text([&](TJSONDoc &d) { WriteTune(d, back); }), text);
  }

  TTune &t = NewTune();
  t.HVN = 2;
  t.VVN = 3;
  t.Ctrl(1, 2) = 1;
  t.Ctrl(2, 3) = 1;
  t.CreateInputElements(1);
  t.CreateInputElements(2);
  t.CreateElement(1, 2).k = 1.5;
  t.CreateElement(2, 3).k = 2.5;
  const std::string text = Text([&](TJSONDoc &d) { WriteTune(d, t); });
  // Ctrl1 is row 1 of the matrix, one value per output followed by a space: 0 1 0.
  EXPECT_NE(text.find(R"("Ctrl1":"0 1 0 ")"), std::string::npos) << text;
  const auto dvi = text.find(R"("DVI":")");
  ASSERT_NE(dvi, std::string::npos);
  // 7 is the length of "DVI":", so the slice is the text inside the value's quotes.
  const std::string dviList = text.substr(dvi + 7, text.find('"', dvi + 7) - dvi - 7);
  // With one trailing space per entry, three spaces mean three entries: the larger of HVN 2 and
  // VVN 3.
  EXPECT_EQ(std::count(dviList.begin(), dviList.end(), ' '), 3)
      << "the larger of the two counts: " << dviList;
  // TF items are written in order, (1,2) before (2,3).
  const auto first = text.find(R"("TF":[{"i":"1","j":"2")");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(text.find(R"({"i":"2","j":"3")", first), std::string::npos);

  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  TTune &back = NewTune();
  ReadTune(doc, back);
  EXPECT_EQ(back.Ctrl(1, 2), 1);
  EXPECT_EQ(back.Ctrl(1, 1), 0);
  ASSERT_TRUE(back.TF(2, 3));
  EXPECT_DOUBLE_EQ(back.TF(2, 3)->k, 2.5);
  EXPECT_EQ(Text([&](TJSONDoc &d) { WriteTune(d, back); }), text);
}

TEST_F(FileTunes, OlderKeysBoundsAndFailures) {
  TJSONDoc doc;
  // typ is the older key for the element type, read into ETFtyp.
  ASSERT_TRUE(doc.LoadFromText(R"({"HVN":"1","VVN":"1","MVTF":[{"typ":"2"}]})"));
  TTune &t = NewTune();
  ReadTune(doc, t);
  ASSERT_TRUE(t.MVTF[1]);
  EXPECT_EQ(t.MVTF[1]->ETFtyp, 2) << "the older key";

  // The failures are HVN 101, HVN 2 with a single MVTF item, a TF item without j, j 101, and a
  // Ctrl1 value of 300.
  const char *bad[] = {R"({"HVN":"101"})", R"({"HVN":"2","VVN":"1","MVTF":[{}]})",
                       R"({"HVN":"1","VVN":"1","TF":[{"i":"1"}]})",
                       R"({"HVN":"1","VVN":"1","TF":[{"i":"1","j":"101"}]})",
                       R"({"HVN":"1","VVN":"1","Ctrl":"1","Ctrl1":"300 "})"};
  for (const char *text : bad) {
    TJSONDoc d;
    ASSERT_TRUE(d.LoadFromText(text));
    TTune &r = NewTune();
    EXPECT_THROW(ReadTune(d, r), Error) << text;
  }
}

TEST_F(FileTunes, ItemsOfATuneWithoutInputsOrOutputsAreMetAndLost) {
  TJSONDoc doc;
  // TF item (2,1) has a non-numeric k yet causes no Error, because with zero counts the items are
  // only recorded as met, never read.
  ASSERT_TRUE(doc.LoadFromText(R"({"HVN":"0","VVN":"0","MVTF":[{},{}],"TF":[{"i":"2","j":"1","k":"x"}]})"));
  TTune &t = NewTune();
  TuneElementsMet met;
  ReadTune(doc, t, &met);
  EXPECT_FALSE(t.MVTF[1]);
  EXPECT_FALSE(t.TF(2, 1)) << "met, not read";
  const std::vector<std::string> lost = {
      "элемент 1 массива \"MVTF\" не используется: номер входа 1 больше HVN = 0",
      "элемент 2 массива \"MVTF\" не используется: номер входа 2 больше HVN = 0",
      "элемент (2,1) массива \"TF\" не используется: номер входа 2 больше HVN = 0, "
      "номер выхода 1 больше VVN = 0"};
  // One message is produced per item, in file order, naming each bound the item exceeds.
  EXPECT_EQ(LostTuneElements(t, met), lost);

  TJSONDoc unnamed;
  ASSERT_TRUE(unnamed.LoadFromText(R"({"HVN":"0","VVN":"0","TF":[{"i":"1"}]})"));
  TTune &u = NewTune();
  // An item without j still fails, just as it would with a matrix.
  EXPECT_THROW(ReadTune(unnamed, u, &met), Error) << "an item without its place fails as with a matrix";
  // The earlier read's items are not carried over, since met starts afresh with this read.
  EXPECT_EQ(LostTuneElements(u, met), std::vector<std::string>{}) << "met afresh";
}

TEST_F(FileTunes, FormulasTheirListsAndOlderOutputs) {
  // Three variables exist, so OutputID can refer to any of them.
  for (int k = 0; k < 3; ++k)
    p->AddAndRegister(ctVar);
  TEF &f = NewFormula();
  const std::string none = Text([&](TJSONDoc &d) { WriteFormula(d, f); });
  EXPECT_EQ(none.find("PVID"), std::string::npos) << "no inputs: no lists";

  TJSONDoc doc;
  // PVNum "x" throws after Name has already been read, and the members read before the failure
  // stay set.
  ASSERT_TRUE(doc.LoadFromText(R"({"Name":"F","OutputID":"2","OutputOrder":"99","PVNum":"x","c":"5"})"));
  TEF &g = NewFormula();
  EXPECT_THROW(ReadFormula(doc, g, 3), Error);
  EXPECT_EQ(g.Name, "F") << "members read before the failure stay";

  TJSONDoc older;
  // In this older-file case OutputID 2 becomes outputid 1, and the output Order is taken from
  // Vars[1]. EFtyp is used over typ, and PVOrder "7 " fills pvorder[1].
  ASSERT_TRUE(older.LoadFromText(R"({"OutputID":"2","typ":"2","EFtyp":"1","PVNum":"1","PVOrder":"7 "})"));
  TEF &h = NewFormula();
  ReadFormula(older, h, 2);
  EXPECT_EQ(h.outputid, 1) << "counted from 1 in older files";
  EXPECT_EQ(h.outputorder, p->Vars[1]->Order);
  EXPECT_EQ(h.EFtyp, 1) << "\"EFtyp\" wins over the older \"typ\"";
  EXPECT_EQ(h.pvorder[1], 7);
}

} // namespace
} // namespace zr
