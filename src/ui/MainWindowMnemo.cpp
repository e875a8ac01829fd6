// The mimic diagram page: fields, element tools, background picture and the picture's mouse.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/MainWindow.h"
#include "ui/MnemoCanvasQt.h"
#include "ui/PageWidgets.h"
#include "ui/QtPorts.h"
#include "ui/logic/MnemoPage.h"

namespace zr::ui {

namespace {

// The diagram's picture; its mouse goes to the page.
class MnemoImage : public QLabel {
public:
  using Mouse = std::function<void(int kind, const QMouseEvent &event)>;
  // Mouse tracking is on so that moves without a pressed button still reach MnemoPage::MouseMove.
  MnemoImage(QWidget *parent, Mouse mouse) : QLabel(parent), Mouse_(std::move(mouse)) {
    setObjectName("Image3");
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
  }

protected:
  // The kind codes are 0 for press, 1 for move and 2 for release. The callback in BuildMnemoPage
  // relies on these codes.
  void mousePressEvent(QMouseEvent *event) override { Mouse_(0, *event); }
  void mouseMoveEvent(QMouseEvent *event) override { Mouse_(1, *event); }
  void mouseReleaseEvent(QMouseEvent *event) override { Mouse_(2, *event); }

private:
  // Set once in the constructor and called for every mouse event on the picture.
  Mouse Mouse_;
};

// Maps a Qt button to the page's code: right is 1, middle is 2, and left or anything else is 0.
int ButtonCode(Qt::MouseButton button) {
  switch (button) {
  case Qt::RightButton:
    return 1;
  case Qt::MiddleButton:
    return 2;
  default:
    return 0;
  }
}

} // namespace

// MnemoCanvas_ is created first because MnemoPage takes a reference to it. The slots below use
// Mnemo_, which is only assigned once the image exists, so they must not fire before this method
// returns.
QWidget *MainWindow::BuildMnemoPage() {
  MnemoCanvas_ = std::make_unique<MnemoCanvasQt>();
  auto *page = Named(new QWidget, "TabSheet21");
  auto *layout = new QVBoxLayout(page);

  auto *header = new QHBoxLayout;
  header->addWidget(new QLabel("Название", page));
  auto *name = Named(new QLineEdit("Мнемосхема", page), "Edit49");
  header->addWidget(name, 2);
  header->addWidget(new QLabel("Комментарий", page));
  auto *comment = Named(new QLineEdit("Мнемосхема процесса", page), "Edit50");
  header->addWidget(comment, 3);
  auto *apply = Named(new QPushButton("Применить", page), "BitBtn348");
  apply->setToolTip("Подтвердить изменения");
  header->addWidget(apply);
  layout->addLayout(header);

  auto *tools = new QHBoxLayout;
  tools->addWidget(new QLabel("Графические объекты", page));
  // The position in this array is the tool number passed to Mnemo_->Tool. For example, "Лампочка"
  // at position 3 gives Tool(3).
  const std::pair<const char *, const char *> toolButtons[] = {{"BitBtn57", "Поле вывода значения"},
                                                               {"BitBtn58", "Окно ввода"},
                                                               {"BitBtn59", "Кнопка"},
                                                               {"BitBtn61", "Лампочка"},
                                                               {"BitBtn62", "Прямоугольник"}};
  std::vector<QPushButton *> toolList;
  for (const auto &[objectName, hint] : toolButtons) {
    // The button shows the first letter of its hint, and the full name appears as a tooltip.
    auto *tool = Named(new QPushButton(QString(hint).left(1), page), objectName);
    tool->setToolTip(hint);
    tool->setFixedWidth(32);
    tools->addWidget(tool);
    toolList.push_back(tool);
  }
  tools->addStretch();
  layout->addLayout(tools);

  auto *body = new QHBoxLayout;
  auto *scroll = new QScrollArea(page);
  // Points are in the label's own coordinates, so scrolling does not change them.
  auto *image = new MnemoImage(scroll, [this](int kind, const QMouseEvent &event) {
    Guarded([&] {
      const QPoint at = event.position().toPoint();
      // Press and release pass the button code. A move passes only the position.
      if (kind == 0)
        Mnemo_->MouseDown(ButtonCode(event.button()), at.x(), at.y());
      else if (kind == 1)
        Mnemo_->MouseMove(at.x(), at.y());
      else
        Mnemo_->MouseUp(ButtonCode(event.button()), at.x(), at.y());
    });
  });
  scroll->setWidget(image);
  // With a resizable widget, the label fills the scroll area's viewport.
  scroll->setWidgetResizable(true);
  body->addWidget(scroll, 1);

  auto *properties = Named(new QWidget(page), "Panel55");
  auto *propLayout = new QVBoxLayout(properties);
  propLayout->addWidget(new QLabel("Свойства объекта", properties));
  auto *background = new QGroupBox(" Фон ", properties);
  auto *bgLayout = new QHBoxLayout(background);
  bgLayout->addWidget(new QLabel("Название файла", background));
  auto *picture = Named(new QLineEdit("pic.bmp", background), "Edit51");
  bgLayout->addWidget(picture, 1);
  auto *choose = Named(new QPushButton("...", background), "Button11");
  choose->setFixedWidth(32);
  bgLayout->addWidget(choose);
  propLayout->addWidget(background);
  // The caption is the object name itself.
  auto *defaultPicture = Named(new QPushButton("Button7", properties), "Button7");
  propLayout->addWidget(defaultPicture, 0, Qt::AlignLeft);
  auto *value = new QGroupBox(" Вывод значения ", properties);
  auto *valueLayout = new QVBoxLayout(value);
  // These captions are plain labels with no editors next to them.
  for (const char *caption : {"X", "Y", "Ширина", "Высота", "Переменная", "Параметр", "Цвет", "Шрифт"})
    valueLayout->addWidget(new QLabel(caption, value));
  propLayout->addWidget(value);
  propLayout->addStretch();
  properties->setFixedWidth(260);
  body->addWidget(properties);
  layout->addLayout(body, 1);

  // The redraw callback copies the canvas image into the label as a pixmap. The page calls it
  // whenever it has drawn.
  Mnemo_ = std::make_unique<MnemoPage>(Logic_->State, *Files_, *MnemoCanvas_, [this, image] {
    image->setPixmap(QPixmap::fromImage(MnemoCanvas_->Image()));
  });
  // The edits are copied into Fields before Apply, so Apply sees the texts currently typed.
  OnClick(apply, [this, name, comment] {
    Mnemo_->Fields.Name = name->text().toStdString();
    Mnemo_->Fields.Comment = comment->text().toStdString();
    Mnemo_->Apply();
  });
  for (std::size_t i = 0; i < toolList.size(); ++i)
    OnClick(toolList[i], [this, i] { Mnemo_->Tool(static_cast<std::int32_t>(i)); });
  // After ChoosePicture, the edit shows whatever Fields.Picture now holds.
  OnClick(choose, [this, picture] {
    Mnemo_->ChoosePicture();
    picture->setText(FromUtf8(Mnemo_->Fields.Picture));
  });
  OnClick(defaultPicture, [this] { Mnemo_->DefaultPicture(); });
  // ShowFields refreshes Fields first, and then the three edits copy Fields.
  Logic_->State.Hook.ShowMnemoFields = [this, name, comment, picture] {
    Mnemo_->ShowFields();
    name->setText(FromUtf8(Mnemo_->Fields.Name));
    comment->setText(FromUtf8(Mnemo_->Fields.Comment));
    picture->setText(FromUtf8(Mnemo_->Fields.Picture));
  };
  return page;
}

} // namespace zr::ui
