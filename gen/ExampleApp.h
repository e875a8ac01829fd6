#pragma once
// The shipped example application, built through the model: a gasoline stabiliser column with
// its variables, one variable set, a first-order-plus-delay model, a formula, a rule set and a
// script. gen/genexample saves it; a test compares the saved text with the committed file.
#include <cstdint>

namespace zr::example {

// Appends the example to the open applications (the start-up variable table must be loaded)
// and answers its index.
std::int32_t BuildStabilizer();
// The example as a load with the extra-checks switch gives it back (prepared, reset, identifiers
// kept): saved, such a load reproduces its bytes. Needs InitAppList; answers its index.
std::int32_t LoadedStabilizer();

} // namespace zr::example
