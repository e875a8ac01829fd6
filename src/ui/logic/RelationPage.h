#pragma once
// The relation page: one model element of the tune, from input TuneRow to output TuneCol - its
// kind, its parameters, the checks of its expressions, and "Применить". Qt-free.
#include <functional>
#include <string>
#include <vector>

namespace zr {
class TETF;
class TTune;
class TVar;
} // namespace zr

namespace zr::ui {

class U1intf;

// The kind buttons in the page's order.
enum RelationKind : int { rkEquality = 0, rkLinear = 1, rkAlgebraic = 2, rkTransfer = 3, rkNone = 4 };

// The element kind (ETFtyp) a kind button stores.
int RelationElementKind(int relationKind);

class RelationPage {
public:
  explicit RelationPage(U1intf &state) : S(state) {}

  // ---- What the page shows; the widgets write the edits back here as they change.
  std::string Title = "Параметры связи";
  std::string LinearK, LinearA, Output, Num, Den, Delay, TransferK, FreeTerm, KResult;
  std::vector<std::string> OutputCheck;
  bool KFunction = false;
  bool Control = true;
  bool ControlVisible = true;
  int Kind = rkEquality;
  std::function<void()> Changed;

  bool LinearPanel() const { return Kind == rkLinear; }
  bool AlgebraicPanel() const { return Kind == rkAlgebraic; }
  bool TransferPanel() const { return Kind == rkTransfer; }
  bool KPanel() const { return Kind == rkTransfer && KFunction; }

  // The element of the selected cell; nullptr when the cell is outside the tune.
  TETF *Element() const;
  void Reset();
  // Fills the page from the element (created model-only when the cell had none) and shows it.
  void Show();
  // A kind button became checked.
  void SelectKind(int kind);
  // "К - функция": the element takes the state at once.
  void SetKFunction(bool on);
  // The two "Подстановка имени Х".
  void SubstituteOutput();
  void SubstituteK();
  // The two "Проверка".
  void CheckOutput();
  void CheckK();
  void Apply();
  // "Назад".
  void Back();

private:
  TTune *Tune() const;
  TVar *InputVar() const;
  TVar *OutputVar() const;
  void Notify() {
    if (Changed) Changed();
  }

  U1intf &S;
};

} // namespace zr::ui
