// The formula's laboratory hooks and the free-term recomputation.
#include <gtest/gtest.h>

#include "calc/uCoreHelper.h"
#include "model/EFFixture.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znVar.h"

namespace zr {
namespace {

class CoreHelper : public test::EFTest {};

TEST_F(CoreHelper, LaboratoryHooksRefuseAndChangeNothing) {
  TVar &a = NamedVar("a", 4);
  TVar &out = NamedVar("out", 1);
  TEF &f = Linear(2, {{&a, 1}}, &out);
  // Both checks refuse, and the reject call must leave the free term, the LabAccepted flag and the
  // output as they were.
  EXPECT_FALSE(TEFHelper::VerifyLabValue(f));
  EXPECT_FALSE(TEFHelper::AcceptLabValue(f));
  TEFHelper::RejectLabValue(f);
  EXPECT_EQ(f.c, 2);
  EXPECT_FALSE(f.LabAccepted);
  EXPECT_EQ(out.CalcValue, 1);
}

TEST_F(CoreHelper, RecomputedFreeTermReproducesTheOutput) {
  TVar &a = NamedVar("a", 3);
  TVar &b = NamedVar("b", 0.5);
  b.InitValue = 10;
  TVar &out = NamedVar("out", 17);
  TEF &f = Linear(0, {{&a, 2}, {&b, -1}}, &out);
  f.Attr[2] = "initvalue";
  // The second input now counts with its InitValue 10 rather than its CalcValue 0.5, in both the
  // recomputation and Calculate: c = 17 - 2*3 + 10 = 21, and 21 + 6 - 10 = 17.
  TEFHelper::RecomputeFreeTerm(f);
  EXPECT_DOUBLE_EQ(f.c, 17 - 6 + 10);
  out.CalcValue = -1;
  f.Calculate();
  EXPECT_DOUBLE_EQ(out.CalcValue, 17);

  // Without an output variable of the processor nothing changes.
  f.outputorder = a.Order + 1000;
  TEFHelper::RecomputeFreeTerm(f);
  EXPECT_DOUBLE_EQ(f.c, 21);
  f.outputorder = out.Order;
  // An input id of 40 makes the recomputation raise Error.
  f.pvid[1] = 40;
  EXPECT_THROW(TEFHelper::RecomputeFreeTerm(f), Error);
}

} // namespace
} // namespace zr
