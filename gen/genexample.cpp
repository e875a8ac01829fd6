// Builds the example application, loads it once as the program would, and saves it through the
// application file into the file given on the command line. Its output is committed under
// data/examples/.
#include <iostream>
#include <string>

#include "ExampleApp.h"
#include "files/znFile.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znTables.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: genexample <settings folder> <file>\n";
    return 2;
  }
  const std::string settings = std::string(argv[1]) + "/";
  zr::InitAppList(settings);
  zr::LoadParameterTables(settings);
  zr::ctx().DecimalMark = '.';
  // The identifiers stay as built: the switch on saves them unchanged.
  zr::ctx().ExtraChecks = true;
  zr::ctx().LogPrn.SetCallback([](const std::string &text) { std::cerr << text << "\n"; });
  const std::int32_t index = zr::example::LoadedStabilizer();
  const bool saved = zr::ctx().AppFile->SaveApp(index, argv[2]);
  zr::FreeAppList();
  return saved ? 0 : 1;
}
