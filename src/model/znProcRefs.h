#pragma once
// References by Order that name nothing, and cross links that may not write their target: told once
// when a run is prepared, left out of every step.
namespace zr {

class TProc;

// One "Ошибка: ..." line on CalcPrn for every formula input or output, tune input, output or element
// end, rule operand and link of the processor whose Order names no variable (or no component, for
// operands and links of other kinds) of it, for every expression formula naming what is no
// variable of it, and for every cross link onto an attribute no link may write. Needs the
// components prepared (indices resolved).
void ReportDanglingReferences(const TProc &p);

} // namespace zr
