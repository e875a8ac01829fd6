/*
 * Opens shared libraries and resolves their symbols through the POSIX dynamic loader, turning each
 * failure into a zr::Error with the loader's text. LoadLib tries the copy in ProgramFolder first
 * and otherwise lets dlopen search. LoadProc resolves names in a handle from LoadLib, and FreeLib
 * closes that handle.
 */
#include "servers/uLoader.h"

#include "model/znError.h"

#include <dlfcn.h>
#include <exception>
#include <unistd.h>

namespace zr {

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink writes no NUL; a length that fills the whole buffer may be a cut-off path, so it
  // gives empty.
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  // Keeps the trailing "/"; with no slash rfind gives npos, npos + 1 wraps to 0, and the result is
  // empty.
  return path.substr(0, path.rfind('/') + 1);
}

TLibHandle LoadLib(const std::string &fileName) {
  const std::string besideProgram = ProgramFolder() + fileName;
  // Beside the program when it is there; otherwise the system loader searches its usual places.
  const std::string path = access(besideProgram.c_str(), F_OK) == 0 ? besideProgram : fileName;
  TLibHandle lib = nullptr;
  std::string raised;
  try {
    // Clears any earlier loader text so that dlerror below reports this dlopen only.
    dlerror();
    // RTLD_NOW resolves every symbol at open, so a library with unmet dependencies fails here
    // rather than at its first call.
    lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (const std::exception &e) {
    lib = nullptr;
    raised = e.what();
  }
  if (lib) return lib;
  const char *loaderText = dlerror();
  std::string message = "Не загружена библиотека " + fileName + ".";
  message += "\n";
  message += loaderText ? loaderText : "";
  // The path beside the program is added even when dlopen searched by bare name.
  message += "\n" + besideProgram;
  if (!raised.empty()) message += "\n" + raised;
  throw Error(message);
}

void *LoadProc(TLibHandle lib, const std::string &name) {
  void *address = lib ? dlsym(lib, name.c_str()) : nullptr;
  if (!address) throw Error("Ошибка: процедура " + name + " не загружена. ");
  return address;
}

void FreeLib(TLibHandle lib) {
  if (lib) dlclose(lib);
}

} // namespace zr
