#include "model/znTextFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/znError.h"

namespace zr {

std::vector<std::string> ReadTextLines(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Error("Не удалось прочитать файл " + fileName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  if (in.bad()) throw Error("Не удалось прочитать файл " + fileName);
  return lines;
}

void WriteTextLines(const std::string &fileName, const std::vector<std::string> &lines) {
  const std::string temporary = fileName + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const std::string &line : lines)
      out << line << '\n';
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      throw Error("Не удалось записать файл " + fileName);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, fileName, ec);
  if (ec) {
    std::remove(temporary.c_str());
    throw Error("Не удалось записать файл " + fileName);
  }
}

} // namespace zr
