/*
 * Checks the text sinks. TPrn passes text to a callback in pieces split at the two characters
 * backslash and n, and drops it while paused; TPrnI passes an index and the whole text. A receiver
 * that throws ends the current Print without letting the exception out, and TPrnI then hands the
 * text to ctx().Notifier instead. The five context sinks start unbound, and ResetContext unbinds
 * them again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/uPrint.h"
#include "model/znContext.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Pieces = std::vector<std::string>;

class PrintTest : public test::ContextTest {};

// The sink keeps a reference to out, which must outlive it.
TPrn Recorder(Pieces &out) {
  return TPrn([&out](const std::string &s) { out.push_back(s); });
}

TEST_F(PrintTest, SplitsOnlyAtBackslashN) {
  struct Case {
    std::string text;
    Pieces pieces;
  };
  // Only a backslash followed by n splits, and real LF and CR bytes are kept. A final separator
  // adds no empty piece, while a lone one gives one; in a\\\\nb the second backslash pairs with n.
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"a\\nb", {"a", "b"}},
      {"a\\n", {"a"}},
      {"\\n", {""}},
      {"a\\n\\nb", {"a", "", "b"}},
      {"a\\", {"a\\"}},
      {"a\\tb\\", {"a\\tb\\"}},
      {"a\\\\nb", {"a\\", "b"}},
      {"a\nb\r\\nc", {"a\nb\r", "c"}},
      {"Проверка\\nзавершена", {"Проверка", "завершена"}},
  };
  for (const Case &c : cases) {
    Pieces got;
    Recorder(got).Print(c.text);
    EXPECT_THAT(got, ElementsAreArray(c.pieces)) << "text: " << c.text;
  }
}

TEST_F(PrintTest, PauseSilencesAndResumeRestores) {
  Pieces got;
  TPrn prn = Recorder(got);
  prn.Pause();
  prn.Print("lost");
  EXPECT_TRUE(got.empty());
  // Active reports the pause.
  EXPECT_FALSE(prn.Active());
  prn.Resume();
  prn.Print("kept");
  EXPECT_THAT(got, ElementsAre("kept"));

  // Binding a new receiver reactivates a paused sink.
  prn.Pause();
  Pieces other;
  prn.SetCallback([&other](const std::string &s) { other.push_back(s); });
  prn.Print("x");
  EXPECT_THAT(other, ElementsAre("x"));
}

TEST_F(PrintTest, ThrowingReceiverLosesTheRestAndPrintReturns) {
  Pieces got;
  TPrn prn([&got](const std::string &s) {
    // Fails on the second piece, so the third is never sent.
    if (s == "two") throw std::runtime_error("receiver failed");
    got.push_back(s);
  });
  EXPECT_NO_THROW(prn.Print("one\\ntwo\\nthree"));
  EXPECT_THAT(got, ElementsAre("one"));
  // The sink stays usable.
  prn.Print("four");
  EXPECT_THAT(got, ElementsAre("one", "four"));
}

TEST_F(PrintTest, IndexedSinkSendsWholeTextAndNotifiesOnFailure) {
  std::vector<std::pair<int, std::string>> got;
  Pieces notes;
  ctx().Notifier = [&notes](const std::string &s) { notes.push_back(s); };

  TPrnI ok([&got](std::int32_t i, const std::string &s) { got.emplace_back(i, s); });
  // The index and the whole text arrive unsplit.
  ok.Print(7, "a\\nb");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 7);
  EXPECT_EQ(got[0].second, "a\\nb");
  ok.Pause();
  ok.Print(8, "lost");
  EXPECT_EQ(got.size(), 1u);

  TPrnI failing([](std::int32_t, const std::string &) { throw std::runtime_error("x"); });
  // The failing receiver's text goes to the notifier.
  EXPECT_NO_THROW(failing.Print(1, "не показано"));
  EXPECT_THAT(notes, ElementsAre("не показано"));

  // A failing notifier is swallowed too.
  ctx().Notifier = [](const std::string &) { throw std::runtime_error("y"); };
  EXPECT_NO_THROW(failing.Print(2, "z"));
}

TEST_F(PrintTest, ContextSinksAreSilentUntilBoundAndResetWithTheContext) {
  TPrn *const sinks[] = {&ctx().LogPrn, &ctx().DetailPrn, &ctx().ModePrn, &ctx().CheckPrn, &ctx().CalcPrn};
  for (TPrn *s : sinks) {
    // Unbound sinks drop text without error.
    EXPECT_FALSE(s->Bound());
    EXPECT_NO_THROW(s->Print("nobody listens"));
  }
  Pieces got;
  ctx().CalcPrn.SetCallback([&got](const std::string &s) { got.push_back(s); });
  ctx().CalcPrn.Print("a\\nb");
  EXPECT_THAT(got, ElementsAre("a", "b"));

  // Without a GUI the notifier writes to the log sink.
  Pieces log;
  ctx().LogPrn.SetCallback([&log](const std::string &s) { log.push_back(s); });
  // By default the notifier writes to LogPrn.
  ctx().Notifier("warning");
  EXPECT_THAT(log, ElementsAre("warning"));

  ResetContext();
  EXPECT_FALSE(ctx().CalcPrn.Bound());
  EXPECT_FALSE(ctx().LogPrn.Bound());
  // The reset dropped the callback bound above, so got gains nothing.
  ctx().CalcPrn.Print("after reset");
  EXPECT_THAT(got, ElementsAre("a", "b"));
}

} // namespace
} // namespace zr
