/*
 * Reads a text file into lines with their line ends removed. Writes lines back as one text, each
 * line ended by "\n", through WriteFileAtomic with the text-write failure prefix.
 */
#include "model/znTextFile.h"

#include <fstream>

#include "files/znAtomicWrite.h"
#include "model/znError.h"

namespace zr {

std::vector<std::string> ReadTextLines(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Error("Не удалось прочитать файл " + fileName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Binary mode lets the '\r' of a "\r\n" end reach this line: "a\r\nb" gives "a" and "b".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  if (in.bad()) throw Error("Не удалось прочитать файл " + fileName);
  return lines;
}

void WriteTextLines(const std::string &fileName, const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line;
    text += '\n';
  }
  WriteFileAtomic(fileName, text, kTextWriteFailure);
}

} // namespace zr
