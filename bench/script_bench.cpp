// One run of a representative script (a loop, a condition, bound attributes and a transfer-function
// call) by the script component, against the same computation in Lua 5.4 loaded once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znScript.h"
#include "rules/znScriptBlock.h"

namespace {

using namespace zr;

const std::vector<std::string> kScript = {
    "tf lag",
    "num = [1]",
    "denum = [10 1]",
    "end",
    "s = 0",
    "for i = 1 : 10",
    "s = s + i * FIC101.value",
    "end",
    "if s > 100",
    "y=lag(s)",
    "end",
    "FIC101.trendmin = s / 55",
};

// The same work: the lag's backward-difference recursion for a sample period of 1.
const char *kLua = R"(
local s = 0
for i = 1, 10 do s = s + i * fic_value end
if s > 100 then
  y = s / 11 + y * 10 / 11
end
trendmin = s / 55
)";

struct ScriptFixture {
  ScriptFixture() {
    ResetContext();
    app = std::make_unique<TApp>();
    TProc *p = app->AddProcessor();
    var = static_cast<TVar *>(p->AddAndRegister(ctVar));
    var->SetName("FIC101");
    var->SetParam("value", "12.5");
    script = static_cast<TScript *>(p->AddAndRegister(ctScript));
    script->Source = kScript;
    if (!ScriptBlocksAvailable()) script->Source[9] = "y = s / 11 + y * 10 / 11";
    script->Execute();
  }
  ~ScriptFixture() {
    app.reset();
    ResetContext();
  }
  std::unique_ptr<TApp> app;
  TVar *var = nullptr;
  TScript *script = nullptr;
};

void BM_ScriptRun(benchmark::State &state) {
  ScriptFixture f;
  for (auto _ : state)
    f.script->Execute();
  const double lines = static_cast<double>(f.script->ExecutedLines());
  state.counters["lines"] = lines;
  state.counters["ns_per_line"] =
      benchmark::Counter(lines * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["trendmin"] = f.var->GetParamValue("trendmin");
}
BENCHMARK(BM_ScriptRun);

void BM_LuaRun(benchmark::State &state) {
  lua_State *L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, kLua) != LUA_OK) {
    state.SkipWithError("Lua chunk does not load");
    lua_close(L);
    return;
  }
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushnumber(L, 0);
  lua_setglobal(L, "y");
  double trendmin = 0;
  for (auto _ : state) {
    // The bound attribute is read in and the assigned one taken out, as the script does.
    lua_pushnumber(L, 12.5);
    lua_setglobal(L, "fic_value");
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      state.SkipWithError("Lua chunk fails");
      break;
    }
    lua_getglobal(L, "trendmin");
    trendmin = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  state.counters["trendmin"] = trendmin;
  lua_close(L);
}
BENCHMARK(BM_LuaRun);

// A runaway loop stopped at the default budget.
void BM_ScriptStoppedAtBudget(benchmark::State &state) {
  ScriptFixture f;
  f.script->Source = {"for i = 1 : 0 : 5", "n = n + 1", "end"};
  f.script->MarkUncompiled();
  for (auto _ : state)
    f.script->Execute();
  state.counters["lines"] = static_cast<double>(f.script->ExecutedLines());
}
BENCHMARK(BM_ScriptStoppedAtBudget)->Unit(benchmark::kMillisecond);

} // namespace
