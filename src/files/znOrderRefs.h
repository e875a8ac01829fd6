#pragma once
// Every place an application refers to a component by its Order, for the reader to move the
// references of a component it gives a new Order.
#include <cstdint>

namespace zr {

class TApp;

// Sets every reference to the Order from to the Order to: set members, formula inputs and outputs,
// tune inputs, outputs, element ends and bound sets, rule operands and fuzzy sets, links and cross
// links (target, source and source processor), watchdogs and each processor's current set.
void MoveOrderReferences(TApp &app, std::int32_t from, std::int32_t to);

} // namespace zr
