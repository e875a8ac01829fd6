#pragma once
// A plain walk of the application file for tests: every processor's arrays in the key tree's order
// out, in the reader's order back, registering each component under the Order it read. No handlers:
// the first element that fails raises.
#include <memory>
#include <string>
#include <string_view>

namespace zr {
class TApp;
}

namespace zr::test {

std::string WriteAppText(TApp &app);
// Reads text into app, which should be fresh.
void ReadAppText(const std::string &text, TApp &app);

// What reads must write, read back cleanly and write to the same text: reads bytes into a fresh
// application and checks that. Empty when so or when the bytes are refused with zr::Error (the only
// exception a refusal may raise); otherwise what went wrong. The variable table must be loaded.
std::string CheckReadWriteCycle(std::string_view bytes);

// Two processors with one of every stored kind on the shipped tables (the tables must be loaded).
std::unique_ptr<TApp> MakeFileFixtureApp();

} // namespace zr::test
