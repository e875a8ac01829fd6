#pragma once
// A clean context with the shipped parameter tables and the start-up variable table loaded, as the
// application file needs them.
#include <string>

#include "model/znContext.h"
#include "model/znTables.h"
#include "support/ContextFixture.h"

namespace zr::test {

class FileTablesTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    ctx().VarStartupTable.Init();
    ctx().VarStartupTable.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/p2var.ini");
  }
};

} // namespace zr::test
