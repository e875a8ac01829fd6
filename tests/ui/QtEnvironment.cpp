// One QApplication for the whole test program, created before the first test and destroyed
// before the program exits, while Qt's own globals still live.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

private:
  int argc_ = 1;
  char name_[8] = "test_ui";
  char *argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment *const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
