// Real tunes in the processor cycle, its run preparation, reset, supervision and dependency edges.
#include "calc/TuneFixture.h"
#include "model/znApp.h"
#include "model/znSupervision.h"

namespace zr::test {
namespace {

class TuneCycle : public TuneTest {
protected:
  void SetUp() override {
    TuneTest::SetUp();
    mv = &Var("mv", vrMV);
    cv = &Var("cv", vrCV);
    TVarSet &set = Set({mv, cv});
    set.ActMode = set.ReqMode = cmActive;
    tune = &NewTune();
    tune->AssociateVarSet(0);
    Link(*tune, 1, 1, etfTransfer, 1, "1", "1 1").k = 2;
    App().ActMode = App().ReqMode = cmActive;
    Proc().ActMode = Proc().ReqMode = cmActive;
    Proc().controlmode = cmMan;
    Proc().NoModel = true;
  }
  TVar *mv = nullptr, *cv = nullptr;
  TTune *tune = nullptr;
};

TEST_F(TuneCycle, PreparedRunStepsTheModel) {
  App().TimeStep = 1;
  {
    FullElementResetGuard full;
    App().PrepareRun();
  }
  EXPECT_EQ(Proc().MessageText, "");
  EXPECT_FALSE(Proc().NoModel);
  EXPECT_EQ(tune->MVN, 1);
  mv->SSValue = 1;
  const double expected[] = {2 * 0.5, 2 * 0.75, 2 * 0.875};
  for (double e : expected) {
    Proc().Calculate();
    EXPECT_DOUBLE_EQ(cv->CalcValue, e);
  }
  // The short chain predicts the steady state: gain 2 on the MV's deviation 1.
  cv->SSValue = 0;
  Proc().CalcChainShort();
  EXPECT_DOUBLE_EQ(cv->SSValue, 2);

  Proc().ResetToStart();
  EXPECT_EQ(tune->TF(1, 1)->Block.y1, 0);
  EXPECT_EQ(tune->TF(1, 1)->yPrev, 0);
}

TEST_F(TuneCycle, WorkingStepRebuildsOnRequestAndSupervisionReadsTheModel) {
  ExtraChecksGuard checks(true);
  Proc().PrepareRun();
  Proc().RebuildTunes = true;
  tune->MVN = 0;
  Proc().Calculate();
  EXPECT_FALSE(Proc().RebuildTunes);
  EXPECT_EQ(tune->MVN, 1);
  EXPECT_EQ(cv->ActMode, cmActive); // the CV has an MV in the real view

  tune->Ctrl(1, 1) = 2; // model only: the CV has no MV any more
  Proc().NoModel = false;
  CheckCVsHaveMV(Proc());
  EXPECT_EQ(cv->ActMode, cmInactive);
}

TEST_F(TuneCycle, PreparationCollectsMessagesAndKeepsNoModelWithoutACV) {
  Link(*tune, 1, 1, etfTransfer, 1, "1", "0");
  Proc().PrepareRun();
  EXPECT_EQ(Proc().MessageText.rfind("Ошибка", 0), 0u);
  tune->Ctrl(1, 1) = 0;
  cv->Role = vrPOV;
  Proc().NoModel = true;
  Proc().PrepareRun();
  EXPECT_TRUE(Proc().NoModel);
}

TEST_F(TuneCycle, DependencyEdgesOfTheModel) {
  {
    FullElementResetGuard full; // as after a load
    Proc().PrepareRun();
  }
  Proc().RebuildVarLinks();
  ASSERT_EQ(Proc().VarLinks.size(), 1u);
  const TVar2VarLink &link = *Proc().VarLinks[0];
  EXPECT_EQ(link.from, IndexOf(*mv));
  EXPECT_EQ(link.to, IndexOf(*cv));
  EXPECT_EQ(link.kind, 1);
  EXPECT_EQ(link.text, "2");
}

} // namespace
} // namespace zr::test
