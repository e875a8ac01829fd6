#pragma once
// Checks that every number a step, a command or a key reaches is finite, and the variables a save
// must give back.
#include <string>
#include <tuple>
#include <vector>

namespace zr {
class TProc;
}

namespace zr::test {

// Every real-valued field of every variable (the trajectory and the prediction history included),
// every number of a rule operand and of a formula, and every number of a tune element is finite; a
// rule operand that names no text holds no text that reads as a number that is not finite.
void ExpectNumbersFinite(TProc &p, const std::string &when);

// Every variable's name, role and source kind, in list order, a UV's "B" and "Calc" as the file
// reads them ("I" and "O").
std::vector<std::tuple<std::string, int, int>> SavedVariables(const TProc &p);

} // namespace zr::test
