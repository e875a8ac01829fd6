#pragma once
// The forms of the servers, links and watchdog pages: "FormServer", "FormLink", "FormWD" and
// "FormProcWD". Each shows its Qt-free state, reads it back before every step and shows it again
// after; a list filled by code stays silent, and a user's choice runs its step.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QStackedWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/logic/DialogState.h"
#include "ui/logic/NodeIdFields.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QToolButton;

namespace zr::ui {

class IntegrationPage;
class WatchdogPages;

// Runs a slot so that an error becomes one message box.
using GuardFn = std::function<void(const std::function<void()> &)>;

// A combo box as a list control of CopyStringsWithObjects.
struct ComboItems {
  QComboBox *Box;
  void AddItem(const std::string &text, std::int64_t object);
};

// A colour 0x00BBGGRR as Qt takes it.
QColor ColorOfBGR(std::uint32_t bgr);

// The boxes of one node address: "ns", the identifier with its "i"/"s" label and the choice
// "Тип идентификатора узла" ("numeric", "string").
class NodeIdBox : public QGroupBox {
  Q_OBJECT
public:
  NodeIdBox(const QString &title, const QString &name, QWidget *parent);
  void Show(const NodeIdFields &fields);
  void Read(NodeIdFields &fields) const;
  QLineEdit *Ns() const { return Ns_; }
  QLineEdit *Id() const { return Id_; }
  QRadioButton *Numeric() const { return Numeric_; }
  QRadioButton *String() const { return String_; }

private:
  QLineEdit *Ns_;
  QLineEdit *Id_;
  QLabel *IdLabel_;
  QRadioButton *Numeric_;
  QRadioButton *String_;
};

// The tag pages of a watchdog dialog: two tags (OPC DA, PI), two node addresses (OPC UA) and the
// MQTT page, shown one at a time.
class WatchdogTagPages : public QStackedWidget {
public:
  struct Captions {
    const char *TagA, *TagAName, *TagB, *TagBName, *NodeA, *NodeAName, *NodeB, *NodeBName;
  };
  WatchdogTagPages(const Captions &captions, QWidget *parent);
  void Show(TagPage page, const std::string &tagA, const std::string &tagB, const NodeIdFields &nodeA,
            const NodeIdFields &nodeB);
  void Read(std::string &tagA, std::string &tagB, NodeIdFields &nodeA, NodeIdFields &nodeB) const;
  QLineEdit *TagA;
  QLineEdit *TagB;
  NodeIdBox *NodeA;
  NodeIdBox *NodeB;
};

class FormServer : public QDialog {
  Q_OBJECT
public:
  FormServer(IntegrationPage &page, GuardFn guard, QWidget *parent);
  void Show();
  void Read();

private:
  void ShowEnabling();
  IntegrationPage &Page_;
  GuardFn Guard_;
  QLineEdit *Name_;
  QRadioButton *Protocols_[4];
  QLineEdit *FullAddress_;
  QLineEdit *IP_;
  QLineEdit *Port_;
  QLineEdit *Formats_[6];
  QLabel *State_;
};

class FormLink : public QDialog {
  Q_OBJECT
public:
  FormLink(IntegrationPage &page, GuardFn guard, QWidget *parent);
  void Show();
  void Read();

private:
  // Reads the form, runs the step, shows the form again.
  void Step(const std::function<void()> &step);
  IntegrationPage &Page_;
  GuardFn Guard_;
  QRadioButton *Server_;
  QRadioButton *Processor_;
  QLabel *SourceLabel_;
  QComboBox *Source_;
  QGroupBox *SourceGroup_;
  QGroupBox *ComponentGroup_;
  QStackedWidget *Pages_;
  QLineEdit *Tag_;
  NodeIdBox *Node_;
  QComboBox *SourceVar_;
  QComboBox *SourceAttr_;
  QComboBox *Kind_;
  QLabel *NameLabel_;
  QComboBox *Name_;
  QComboBox *Attr_;
  QCheckBox *Control_;
  QLabel *Direction_;
  QToolButton *DirectionButton_;
  int SourceGroupHeight_ = 0;
};

class FormWD : public QDialog {
  Q_OBJECT
public:
  FormWD(WatchdogPages &pages, GuardFn guard, QWidget *parent);
  void Show();
  void Read();

private:
  WatchdogPages &Pages_;
  GuardFn Guard_;
  QComboBox *Server_;
  QComboBox *Var_;
  QComboBox *Action_;
  WatchdogTagPages *TagPages_;
};

class FormProcWD : public QDialog {
  Q_OBJECT
public:
  FormProcWD(WatchdogPages &pages, GuardFn guard, QWidget *parent);
  void Show();
  void Read();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  WatchdogPages &Pages_;
  GuardFn Guard_;
  QComboBox *Server_;
  QLineEdit *WaitingTime_;
  WatchdogTagPages *TagPages_;
};

// Shows the four forms modally for the pages. Exec runs a shown form; tests put their own in its
// place so that no event loop is entered.
class QtIntegrationForms : public FormPort {
public:
  QtIntegrationForms(FormLink *link, FormProcWD *procWD, FormWD *wd, FormServer *server)
      : Link(link), ProcWD(procWD), WD(wd), Server(server) {}
  bool ShowModal(FormKind form) override;
  std::function<int(QDialog &)> Exec = [](QDialog &dialog) { return dialog.exec(); };
  FormLink *Link;
  FormProcWD *ProcWD;
  FormWD *WD;
  FormServer *Server;
};

} // namespace zr::ui
