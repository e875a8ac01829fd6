#pragma once
// One application with one processor, and the text a writer leaves in a fresh document.
#include <memory>
#include <string>

#include "files/uJSON.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "support/ContextFixture.h"

namespace zr::test {

class ElementFileTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
  }
  void TearDown() override {
    app.reset();
    ContextTest::TearDown();
  }
  template <class Write> static std::string Text(Write write) {
    TJSONDoc doc;
    doc.Init();
    write(doc);
    return doc.SaveToText();
  }
  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
};

} // namespace zr::test
