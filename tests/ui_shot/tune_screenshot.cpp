// Pictures of the tune and script pages: the "Объект" tab of a 5-input, 8-output tune with every
// element kind and both uses, and the script page after "Проверить" on a script with a loop, an
// "if" and a bound attribute: tune_screenshot <tune.png> <script.png>.
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/uExpr.h"
#include "rules/znScript.h"

namespace {

using namespace zr;

// Fills the processor's first variable set with three MV, two DV and eight CV variables, ties the
// first tune to that set, then places elements of the static, transfer, pass, expression and none
// kinds into its matrix.
void BuildTune(TProc &p) {
  // Each call registers a new variable component, names it and sets its role and modes. The
  // returned reference is used at once to look up its component index for the set.
  const auto var = [&p](const std::string &name, std::uint8_t role) -> TVar & {
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
    v.SetModesActive();
    return v;
  };
  auto &set = *p.VarSets[0];
  for (const char *name : {"FIC101", "TIC102", "PIC103"})
    set.AddMember(p.IndexOfComponent(&var(name, vrMV)));
  for (const char *name : {"FI201", "TI202"})
    set.AddMember(p.IndexOfComponent(&var(name, vrDV)));
  // For j from 1 to 8, "QI30" plus the number gives QI301 through QI308.
  for (int j = 1; j <= 8; ++j)
    set.AddMember(p.IndexOfComponent(&var("QI30" + std::to_string(j), vrCV)));
  // The lists are rebuilt once, after all thirteen members are added and before the tune is tied
  // to the set.
  set.RebuildLists();
  TTune &t = *p.Tunes[0];
  t.SetName("Модель колонны");
  t.AssociateVarSet(0);
  p.Vars[0]->Priority = 3;
  p.Vars[5]->PriorityCV = 2;
  FullElementResetGuard full;
  // Creates the element at row i, column j and copies the row and column orders from the tune. It
  // sets the kind and writes ctrl into the tune's Ctrl cell, which is 1 or 2 in the calls below.
  const auto link = [&t](int i, int j, int kind, std::uint8_t ctrl) -> TETF & {
    TETF &e = t.CreateElement(i, j);
    e.inputOrder = t.HVOrder[i];
    e.OutputOrder = t.VVOrder[j];
    e.ETFtyp = kind;
    t.Ctrl(i, j) = ctrl;
    return e;
  };
  TETF &lin = link(1, 1, etfStatic, 1);
  lin.k = 1.5;
  link(1, 2, etfStatic, 2).k = -0.8;
  TETF &linc = link(2, 1, etfStatic, 1);
  linc.k = 2;
  linc.c = -3;
  TETF &tf = link(2, 3, etfTransfer, 1);
  tf.k = 0.75;
  tf.denum = "5 1";
  // Prepare comes after the coefficients are set, here and for the other transfer elements.
  tf.Prepare();
  TETF &integ = link(3, 4, etfTransfer, 1);
  integ.denum = "10 0";
  integ.Prepare();
  TETF &kf = link(3, 5, etfTransfer, 2);
  kf.KFunction = true;
  kf.expression->Expression = "PIC103*0.1";
  kf.Prepare();
  TETF &tfc = link(4, 6, etfTransfer, 2);
  tfc.k = 1.2;
  tfc.Prepare();
  tfc.c = 0.5;
  link(4, 7, etfPass, 2);
  // Expression elements assign to the variable of their own column, for example QI308 in column 8.
  link(5, 8, etfExpression, 2).expression->Expression = "QI308=FI201*2";
  link(5, 7, etfExpression, 2).expression->Expression = "QI307=TI202*TI202+FI201";
  link(1, 8, etfNone, 1);
}

} // namespace

int main(int argc, char *argv[]) {
  // Any count other than two picture paths prints the usage and exits with 2.
  if (argc != 3) {
    std::fprintf(stderr, "tune_screenshot <tune.png> <script.png>\n");
    return 2;
  }
  QApplication app(argc, argv);
  shot::ShotWindow shot(1400, 880);
  ui::MainWindow &window = *shot.Window;
  window.findChild<QSplitter *>("Splitter1")->setSizes({200, 1200});
  // Queues a yes answer for the question that CreateApp asks.
  shot.Boxes->NewAppAnswers.push_back(true);
  window.Logic().Commands.CreateApp();
  TProc &p = *AppAt(0)->Processors[0];
  BuildTune(p);
  // The tree is rebuilt after the model changes so that SelectNode can find the new node by its
  // caption.
  window.Logic().State.RebuildTree();
  shot::SelectNode(window, "Модель колонны");
  window.findChild<QTabWidget *>("TunePages")->setCurrentIndex(1);
  // Widened by hand, as a user drags the columns, so that the longest texts show whole.
  auto *matrix = window.findChild<QTableView *>("StringGrid6");
  for (int c = 1; c <= 8; ++c)
    matrix->setColumnWidth(c, c == 6 ? 136 : 108); // column 6 holds the longest text
  // A failed save exits with 1 before the script picture is made.
  if (!shot::Save(window, argv[1])) return 1;

  auto &script = static_cast<TScript &>(*p.AddAndRegister(ctScript));
  script.SetName("Расчет нагрузки");
  script.AttachMemo(window.Logic().State.ScriptMemo);
  window.Logic().State.RebuildTree();
  // Gives FIC101.trendmin a value for the script. The loop makes n = 1+2+3+4 = 10, so x = 2*10 =
  // 20, and since x > 15, y = 5.
  p.Vars[0]->SetParam("trendmin", "2");
  shot::SelectNode(window, "Расчет нагрузки");
  window.findChild<QPlainTextEdit *>("Memo7")->setPlainText(
      "n = 0\nfor i = 1 : 4\nn = n + i\nend\n"
      "x = FIC101.trendmin * n\nif x > 15\ny = x - 15\nend");
  window.findChild<QPushButton *>("BitBtn48")->click();
  if (!shot::Save(window, argv[2])) return 1;
  // Prints the dialog boxes collected during the run, then closes the window.
  shot.PrintBoxes();
  window.ShutDown();
  return 0;
}
