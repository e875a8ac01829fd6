// The requested-mode selectors, the control-mode selector and the run-scope radios. Combos connect
// "activated", so fills that set them log nothing, and re-choosing the same item still acts.
#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>

#include "ui/MainWindow.h"

namespace zr::ui {

void MainWindow::BindReqMode(QComboBox *box, ReqModeTarget target) {
  connect(box, &QComboBox::activated, this, [this, box, target](int index) {
    Guarded([&] { ChangeReqMode(Logic_->State, target, index, box->itemText(index).toStdString()); });
  });
}

void MainWindow::BindModeSelectors() {
  // The tune and script pages bind their own selectors; the others are found by name, so a page
  // built later in the frame is bound too.
  const std::pair<const char *, ReqModeTarget> selectors[] = {{"ComboBox25", ReqModeTarget::App},
                                                              {"ComboBox26", ReqModeTarget::Proc},
                                                              {"ComboBox27", ReqModeTarget::VarSet},
                                                              {"ComboBox29", ReqModeTarget::Formula},
                                                              {"ComboBox9", ReqModeTarget::SimProc}};
  for (const auto &[name, target] : selectors)
    if (auto *box = Pages_->findChild<QComboBox *>(name)) BindReqMode(box, target);
  connect(ControlMode_, &QComboBox::activated, this,
          [this](int index) { Guarded([&] { ChangeControlMode(Logic_->State, index); }); });
  // The radios act on becoming checked; a fill that checks one unchecks its partner quietly.
  for (const auto &[name, all] : {std::pair{"RadioButton10", true}, std::pair{"RadioButton11", false}}) {
    auto *radio = Pages_->findChild<QRadioButton *>(name);
    connect(radio, &QRadioButton::toggled, this, [this, all](bool checked) {
      if (checked) Guarded([&] { SetRunScope(Logic_->State, all); });
    });
  }
}

} // namespace zr::ui
