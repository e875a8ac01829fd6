// Starts the main window as the program does, loads an application file through the load command,
// starts a run with the accelerated mode off, lets the countdown move and saves a picture of the
// window: ui_screenshot <application.json | --new> <picture.png>.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>
#include <memory>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "ui/RulePage.h"
#include "ui/StringGridView.h"

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "ui_screenshot <application.json> <picture.png>\n");
    return 2;
  }
  QApplication app(argc, argv);
  // "--new" creates an application instead of loading one.
  const bool create = QString(argv[1]) == "--new";
  zr::shot::ShotWindow shot(1280, 800, create ? nullptr : argv[1]);
  zr::ui::MainWindow &window = *shot.Window;
  if (create) {
    shot.Boxes->NewAppAnswers.push_back(true);
    window.Logic().Commands.CreateApp();
    zr::AppAt(0)->SetAllActive();
  } else if (!shot.Load()) {
    return 1;
  }
  // The simulation page of the first processor, as a click on its node shows it.
  zr::shot::SelectNode(window, "Симуляция");
  window.findChild<QCheckBox *>("CheckBox6")->setChecked(false);
  window.findChild<QPushButton *>("BitBtn19")->click();
  // The countdown stands on the control tab.
  window.findChild<QTabWidget *>("PageControl4")->setCurrentIndex(1);
  window.Timer1Timer();
  for (int i = 0; i < 3; ++i)
    window.Timer2Timer();
  window.LogLine("Снимок окна");
  if (!zr::shot::Save(window, argv[2])) return 1;
  shot.PrintBoxes();
  std::printf("%s: %s, CurTime %s\n", argv[2], zr::AppAt(0)->Name.c_str(),
              zr::AppAt(0)->GetParam("curtime").c_str());
  // The formula page in both layouts and the processor page's parameters, beside the picture.
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const auto shoot = [&](std::int32_t kind, const char *suffix, const std::function<void()> &before) {
    const auto &nodes = window.Logic().State.Nodes();
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (nodes[n].Kind != kind) continue;
      for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == static_cast<int>(n) + 1) tree->setCurrentItem(*it);
      window.Logic().State.SyncSelection();
      window.Logic().State.RefreshWindow();
      if (before) before();
      zr::shot::Save(window, QString(argv[2]).replace(".png", QString(suffix) + ".png"));
      return;
    }
  };
  shoot(zr::ui::nkFormula, "-formula-table", {});
  shoot(zr::ui::nkFormula, "-formula-expression", [&] {
    window.findChild<QAbstractButton *>("RadioGroupEFTyp1")->click();
    window.findChild<QLineEdit *>("Edit28")->setText("FI_DIST=FI_FEED*0.25");
    window.findChild<QPushButton *>("Button109")->click();
  });
  shoot(zr::ui::nkProc, "-proc-params",
        [&] { window.findChild<QTabWidget *>("PageControl2")->setCurrentIndex(1); });
  // The rule-set page with added rules (pulse, switched off, the selected one bold, an OR row), the
  // term dialog on a fuzzy condition and the fuzzy-set editor on a five-level set.
  auto *rulePage = window.findChild<zr::ui::RulePage *>("RulSheet");
  zr::TTerm *fuzzyTerm = nullptr;
  shoot(zr::ui::nkRuleSet, "-rules", [&] {
    zr::ui::RuleEditor &e = rulePage->Editor();
    zr::TRuleSet &rs = *e.Current();
    zr::TProc &p = *window.Logic().State.CurProcessor;
    const auto var = [&](std::size_t i) -> zr::TVar & { return *p.Vars[i % p.Vars.size()]; };
    var(0).SetParam("limitmin", "0");
    var(0).SetParam("limitmax", "100");
    const auto term = [&](zr::TTermList &list, zr::TVar &v, zr::TTermSign sign,
                          const char *value) -> zr::TTerm & {
      list.push_back(std::make_unique<zr::TTerm>(&p));
      zr::TTerm &t = *list.back();
      t.TermTyp = zr::tkTerm;
      t.Sign = sign;
      t.Left.Typ = zr::okVar;
      t.Left.SetVarByName(v.Name);
      t.Left.SetAttr("Value");
      t.Right.Typ = zr::okConst;
      t.Right.SetText(value);
      return t;
    };
    zr::TRule &pulse = rs.AddRule();
    pulse.SetComment("Импульсное правило");
    pulse.Pulse = true;
    term(pulse.THEN, var(1), zr::tsAdd, "1");
    zr::TRule &off = rs.AddRule();
    off.SetComment("Отключенное правило с условием ИЛИ");
    off.Active = 1;
    term(off.IF, var(0), zr::tsGreater, "80");
    off.IF.push_back(std::make_unique<zr::TTerm>(&p));
    off.IF.back()->TermTyp = zr::tkOr;
    term(off.IF, var(1), zr::tsLess, "2");
    e.Fuzzy.CountText = "5";
    e.Fuzzy.Open(rs.Engine, 0, "Value", 1);
    e.Fuzzy.CreateClick();
    zr::TTerm &is = term(off.IF, var(0), zr::tsIs, "");
    is.Right.Typ = zr::okFuzzyLevel;
    is.Right.FuzzyLevelID = 4;
    is.Right.Text = rs.Engine.FuzzySets.back()->Level(4).Name;
    term(off.THEN, var(2), zr::tsAssign, "0");
    fuzzyTerm = &is;
    e.ShowRuleSet(2);
  });
  if (fuzzyTerm != nullptr) {
    const QString base = QString(argv[2]).replace(".png", "");
    // The rule dialog as the user opens it: press, release and a double click on the third rule.
    auto *rules = rulePage->findChild<zr::ui::StringGridView *>("StringGrid18");
    const QPoint at = rules->visualRect(rules->model()->index(2, 1)).center();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!rulePage->RuleForm().isVisible()) return;
      user.stop();
      zr::shot::Save(rulePage->RuleForm(), base + "-rule.png");
      rulePage->RuleForm().reject();
    });
    user.start(5);
    QTest::mousePress(rules->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rules->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rules->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rules->viewport(), Qt::LeftButton, {}, at);
    if (user.isActive()) std::fprintf(stderr, "the double click opened no rule dialog\n");
    user.stop();
    zr::ui::RuleEditor &e = rulePage->Editor();
    e.TermForm.Proc = window.Logic().State.CurProcessor;
    e.TermForm.RuleSet = e.Current();
    e.TermForm.Open(*fuzzyTerm, false, 2, 3);
    rulePage->TermForm().Load(e.TermForm);
    zr::shot::Save(rulePage->TermForm(), base + "-term.png");
    e.Fuzzy.Open(e.Current()->Engine, 0, "Value", 2);
    rulePage->FuzzyForm().Load(e.Fuzzy);
    zr::shot::Save(rulePage->FuzzyForm(), base + "-fuzzy.png");
  }
  // The window closes without its question.
  window.ShutDown();
  return 0;
}
