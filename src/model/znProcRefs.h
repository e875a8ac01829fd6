#pragma once
// References by Order that name nothing, expressions that cannot be calculated, and cross links
// that may not write their target: told once when a run is prepared, left out of every step.
#include <string>
#include <vector>

namespace zr {

class TProc;

// One "Ошибка: ..." line for every set member, formula input or output, tune input, output or
// element end, rule operand and link of the processor whose Order names no variable (or no
// component, for operands and links of other kinds) of it, for every expression formula naming
// what is no variable of it, and for every expression formula whose text was refused as malformed:
// what a load that leaves them behind has lost. Needs the components prepared (indices resolved).
std::vector<std::string> ReferenceFaults(const TProc &p);

// Prints on CalcPrn the lines of ReferenceFaults and, among them, one for every cross link onto
// an attribute no link may write.
void ReportDanglingReferences(const TProc &p);

// Prints on CalcPrn the lines of that check for the processor's link at `position` (from 0) alone.
void ReportLinkFaults(const TProc &p, std::size_t position);

// One "Внимание: ..." line for every variable that more than one tune of the processor lists among
// its outputs, with those tunes in list order: each adds its increments to it, whatever its mode,
// and the solver takes its model from the first alone.
std::vector<std::string> SharedOutputNotes(const TProc &p);

// Prints on CalcPrn the lines of SharedOutputNotes that the processor has not told since it last
// had them: a preparation names each such output once, not at every run.
void ReportSharedOutputs(TProc &p);

} // namespace zr
