#pragma once
// Variables on a processor of a fresh application, with the start-up and core variable tables
// fed from small row texts or from the shipped settings.
#include <cstdint>
#include <memory>
#include <string>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr::test {

class VarTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    app_ = std::make_unique<TApp>();
    proc_ = app_->AddProcessor();
  }
  void TearDown() override {
    proc_ = nullptr;
    app_.reset();
    ContextTest::TearDown();
  }

  TApp &App() { return *app_; }
  TProc &Proc() { return *proc_; }

  // A variable of the processor, not in its list; without start-up rows every field starts at 0.
  std::unique_ptr<TVar> NewVar() { return std::make_unique<TVar>(proc_); }
  std::unique_ptr<TVar> NewVar(std::uint8_t role) {
    auto v = NewVar();
    v->Role = role;
    return v;
  }
  // A variable in the processor's list with an Order of its own.
  TVar &AddRegisteredVar() { return static_cast<TVar &>(*proc_->AddAndRegister(ctVar)); }
  void AddWatchdog(std::int32_t varOrder, std::uint8_t action) {
    auto link = std::make_unique<TWDLink>(proc_);
    link->ValueLink->ComponentOrder = varOrder;
    link->Action = action;
    proc_->WDLinks.push_back(std::move(link));
  }

  // Rows "Key|Caption|Value|TypeCode", one a line.
  void UseStartupRows(const std::string &rows) { Load(ctx().VarStartupTable, rows); }
  void UseCoreTable(const std::string &rows) { Load(ctx().VarParamTable, rows); }
  void UseShippedStartupTable() {
    ctx().VarStartupTable.Init();
    ctx().VarStartupTable.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/p2var.ini");
  }

  // valid -1000..1000, limits -100..100, control -50..50, lab -10..10, deviation 0..10.
  static void SetNested(TVar &v) {
    const char *rows[][2] = {{"validll", "-1000"},  {"validhl", "1000"},  {"limitmin", "-100"},
                             {"limitmax", "100"},   {"controll", "-50"},  {"controlh", "50"},
                             {"lablolimit", "-10"}, {"labhilimit", "10"}, {"deviationhi", "10"},
                             {"deviationlow", "0"}};
    for (const auto &r : rows)
      v.SetParam(r[0], r[1]);
  }

private:
  void Load(TAttrEditor &table, const std::string &rows) {
    table.Init();
    table.LoadFromFile(dir_.Write("table.ini", rows));
  }

  TempDir dir_;
  std::unique_ptr<TApp> app_;
  TProc *proc_ = nullptr;
};

} // namespace zr::test
