#pragma once
// Derivative-free descent of one subsystem's MVs on the processor itself: every move is measured by
// recomputing the processor's tunes and formulas.
#include <cstdint>
#include <functional>
#include <span>

namespace zr {

class TProc;

// The recomputation after a move; by default the processor's short chain.
using TSolverChain = std::function<void(TProc &)>;

// The per-variable arrays are 1-based (entry 0 unused) and cover the processor's variables.
// Moves the masked MVs' "ssvalue" to the best point found and copies it into their "corrvalue".
// An exception (from the chain) leaves the MVs where the search stood.
void ImproveMVs(TProc &p, std::span<const std::int32_t> mask, std::span<const std::int32_t> optMode,
                std::span<const std::int32_t> mainOptMode, const TSolverChain &chain = {});

// The improvement over every variable on its own direction, with its own check and full chain.
void ImproveMVsStandalone(TProc &p);

} // namespace zr
