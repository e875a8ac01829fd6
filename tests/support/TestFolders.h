#pragma once
// The shipped settings folder of the source tree, without a trailing separator. Only
// TestFolders.cpp is compiled with the clone's path, so no other object depends on where the clone
// lies and the compiler cache serves every clone.
namespace zr::test {
const char *SettingsDir();
// The shipped example applications.
const char *ExamplesDir();
// The program's sources, for tests that read the code itself.
const char *SourceDir();
} // namespace zr::test

#define ZR_SETTINGS_DIR (::zr::test::SettingsDir())
