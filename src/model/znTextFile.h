#pragma once
// Plain text files of lines, read and replaced whole.
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// The start of the message of a text file that cannot be written, followed by the file and the cause.
inline constexpr std::string_view kTextWriteFailure = "Ошибка: не удалось записать файл ";

// The file's lines without their line ends ("\n" or "\r\n"). Raises zr::Error when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string &fileName);
// Replaces the file with the lines, each ended by "\n". The old file stays whole until the new one
// is complete; raises zr::Error ("Ошибка: не удалось записать файл <file>: <cause>") when the new one
// cannot be written.
void WriteTextLines(const std::string &fileName, const std::vector<std::string> &lines);

} // namespace zr
