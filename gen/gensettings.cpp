// Writes the five shipped settings files from the attribute dictionary into the folder given on
// the command line. Its output is committed under data/settings/.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "model/znAttrDict.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: gensettings <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::cerr << "gensettings: no folder " << folder << "\n";
    return 1;
  }
  for (const zr::SettingsFile &file : zr::GenerateSettingsFiles()) {
    const std::filesystem::path path = folder / file.FileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.Text.data(), static_cast<std::streamsize>(file.Text.size()));
    out.close();
    if (!out) {
      std::cerr << "gensettings: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
