#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QCollator>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "model/znContext.h"

namespace zr::ui {

namespace {

QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A TDateTime (days since 30.12.1899, local time) in the locale's short date and long time.
QString DateTimeText(double dateTime) {
  // Counted in UTC so that no daylight-saving shift enters the calendar arithmetic.
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  const QDateTime at = base.addMSecs(static_cast<qint64>(std::llround(dateTime * 86400000.0)));
  return QLocale::system().toString(at, FromUtf8(ctx().ShortDateFormat + " " + ctx().LongTimeFormat));
}

std::vector<std::string> MemoLines(const QPlainTextEdit &memo) {
  std::vector<std::string> lines;
  if (memo.document()->isEmpty()) return lines;
  for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdString());
  return lines;
}

void SetMemoLines(QPlainTextEdit &memo, const std::vector<std::string> &lines) {
  QStringList text;
  for (const std::string &line : lines)
    text << FromUtf8(line);
  memo.setPlainText(text.join('\n'));
}

QPlainTextEdit *NewMemo(const char *name, QWidget *parent) {
  auto *memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle(AppTitle);
  resize(1024, 700);

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  Header_ = new QLabel(central);
  Header_->setObjectName("Label3");
  QFont bold = Header_->font();
  bold.setBold(true);
  Header_->setFont(bold);
  layout->addWidget(Header_);

  // Pages are switched by the project tree, never by tabs.
  Pages_ = new QStackedWidget(central);
  Pages_->setObjectName("PageControl1");
  auto *start = new QSplitter(Qt::Vertical, Pages_);
  start->setObjectName("FirstSheet");
  MessageMemo_ = NewMemo("Memo2", start);
  LogMemo_ = NewMemo("Memo3", start);
  start->addWidget(MessageMemo_);
  start->addWidget(LogMemo_);
  start->setStretchFactor(0, 3);
  start->setStretchFactor(1, 1);
  Pages_->addWidget(start);
  layout->addWidget(Pages_, 1);
  setCentralWidget(central);

  QStatusBar *bar = statusBar();
  bar->setObjectName("StatusBar1");
  HintPanel_ = new QLabel("Двойной щелчок по таблице открывает свойства выделенного элемента", bar);
  HintPanel_->setObjectName("StatusPanel0");
  HintPanel_->setMinimumWidth(550);
  VersionPanel_ = new QLabel(bar);
  VersionPanel_->setObjectName("StatusPanel1");
  VersionPanel_->setMinimumWidth(200);
  VersionPanel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addWidget(HintPanel_);
  bar->addPermanentWidget(VersionPanel_);
}

MainWindow::~MainWindow() {
  // The sinks and the notifier must not outlive the widgets they write to.
  if (Started_) UnbindSinks();
}

void MainWindow::StartUp(const Folders &folders) {
  ProgramFolder_ = folders.Program;
  Context &c = ctx();
  c.LogPrn.SetCallback([this](const std::string &piece) { MessageMemo_->appendPlainText(FromUtf8(piece)); });
  c.DetailPrn.SetCallback([this](const std::string &piece) { LogMemo_->appendPlainText(FromUtf8(piece)); });
  // The exchange-mode and check-result labels belong to pages not built yet; nothing reports to them.
  c.ModePrn = TPrn{};
  c.CheckPrn = TPrn{};
  c.CalcPrn.SetCallback([this](const std::string &piece) { MessageMemo_->appendPlainText(FromUtf8(piece)); });
  c.Notifier = [this](const std::string &text) { QMessageBox::warning(this, AppTitle, FromUtf8(text)); };
  c.TextCollator = LocaleCollator(QLocale::system());
  Started_ = true;

  ClearMessageMemos();
  VersionPanel_->setText(QString("Версия ") + FromUtf8(VersionText()) + "      ");
  Header_->clear();
  Pages_->setCurrentIndex(0);

  try {
    StartUpCore(LocaleFormats(QLocale::system()), folders.Settings);
  } catch (const std::exception &e) {
    ShowError(FromUtf8(e.what()));
  }
  try {
    SetMemoLines(*LogMemo_, LoadDayLog(ProgramFolder_));
  } catch (const std::exception &e) {
    ShowError(FromUtf8(e.what()));
  }
}

void MainWindow::ShutDown() {
  if (!Started_) return;
  // The applications go first, while the sinks still reach the memos.
  ShutDownCore();
  try {
    SaveDayLog(ProgramFolder_, MemoLines(*LogMemo_));
  } catch (const std::exception &e) {
    ShowError(FromUtf8(e.what()));
  }
  UnbindSinks();
}

void MainWindow::UnbindSinks() {
  Context &c = ctx();
  for (TPrn *sink : {&c.LogPrn, &c.DetailPrn, &c.ModePrn, &c.CheckPrn, &c.CalcPrn})
    *sink = TPrn{};
  c.Notifier = NotifyToLog;
  Started_ = false;
}

void MainWindow::LogLine(const QString &text) {
  const double now = ctx().Now ? ctx().Now() : SystemNow();
  LogMemo_->appendPlainText(DateTimeText(now) + " | " + text);
}

void MainWindow::ClearMessageMemos() {
  MessageMemo_->clear();
  LogMemo_->clear();
}

void MainWindow::ShowError(const QString &text) {
  QMessageBox::critical(this, AppTitle, text);
}

void MainWindow::closeEvent(QCloseEvent *event) {
  QMessageBox ask(QMessageBox::Question, AppTitle, "Закрыть программу?",
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  ask.button(QMessageBox::Cancel)->setText("Отмена");
  if (ask.exec() != QMessageBox::Ok) {
    event->ignore();
    return;
  }
  ShutDown();
  event->accept();
}

SystemLocale LocaleFormats(const QLocale &locale) {
  SystemLocale formats;
  formats.DecimalMark = locale.decimalPoint() == QLatin1String(",") ? ',' : '.';
  formats.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
  // The log and the archive show local wall time; a zone name would only add noise.
  QString time;
  bool quoted = false;
  for (const QChar ch : locale.timeFormat(QLocale::LongFormat)) {
    if (ch == '\'') quoted = !quoted;
    if (!quoted && ch == 't') continue;
    time += ch;
  }
  formats.LongTimeFormat = time.trimmed().toStdString();
  return formats;
}

TTextCollator LocaleCollator(const QLocale &locale) {
  auto collator = std::make_shared<QCollator>(locale);
  return [collator](const std::string &a, const std::string &b) {
    return collator->compare(FromUtf8(a), FromUtf8(b));
  };
}

} // namespace zr::ui
