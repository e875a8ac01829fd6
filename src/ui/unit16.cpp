/*
 * Builds a fixed-size About dialog as a vertical column. It holds a purpose line, an enlarged bold
 * centred title, a version label, an external link and an OK button that accepts. ShowAbout writes
 * the version text anew on each call and then runs the dialog modally.
 */
#include "ui/unit16.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/znStartup.h"
#include "ui/QtPorts.h"

namespace zr::ui {

FormAbout::FormAbout(QWidget *parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("О программе");
  auto *layout = new QVBoxLayout(this);
  auto *purpose = new QLabel("Программа разработки приложений CУУТП (для Linux)", this);
  purpose->setObjectName("Label1");
  auto *title = new QLabel("Morvane ZR\n(Morvane Zone Regulator)", this);
  title->setObjectName("Label2");
  title->setAlignment(Qt::AlignCenter);
  QFont big = title->font();
  // The title is 1.5 times the label's current point size.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  title->setFont(big);
  // Left empty here; ShowAbout fills it on each call.
  Version_ = new QLabel(this);
  Version_->setObjectName("Label3");
  auto *site = new QLabel("<a href=\"https://morvane.example\">morvane.example</a>", this);
  site->setObjectName("Label5");
  site->setOpenExternalLinks(true);
  auto *ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The casts give the initializer list a single element type.
  for (QWidget *w : {static_cast<QWidget *>(purpose), static_cast<QWidget *>(title),
                     static_cast<QWidget *>(Version_), static_cast<QWidget *>(site)})
    layout->addWidget(w);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FormAbout::ShowAbout() {
  Version_->setText("Версия " + FromUtf8(VersionText()));
  exec();
}

} // namespace zr::ui
