#pragma once
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringList>

#include "WindowFixture.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"

namespace zr::test {

// The window as main() starts it, with fake dialogs, and one application created through its command.
class PageWindowTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    boxes->NewAppAnswers.push_back(true);
    window->Logic().Commands.CreateApp();
    app = AppAt(0);
    proc = app->Processors[0].get();
  }
  // Designer names repeat across forms: look inside the main form's pages only.
  template <class W> W *find(const char *name) {
    W *widget = window->centralWidget()->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Makes the node of the kind and object current and shows its page, as a tree click does.
  void Select(std::int32_t kind, std::int32_t obj = 0) {
    S().RebuildTree();
    S().CurApp = 0;
    S().CurProc = 0;
    S().CurProcessor = proc;
    S().CurKind = kind;
    S().CurObj = obj;
    S().RefreshWindow();
  }
  // The log memo's lines without their time stamps.
  QStringList LogTexts() {
    QStringList texts;
    for (const QString &line : find<QPlainTextEdit>("Memo3")->toPlainText().split('\n', Qt::SkipEmptyParts))
      texts << line.section(" | ", 1);
    return texts;
  }

  TApp *app = nullptr;
  TProc *proc = nullptr;
};

} // namespace zr::test
