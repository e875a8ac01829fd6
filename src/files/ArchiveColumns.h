#pragma once
// The archive's columns: ten tables of attribute names, one per object kind, the order in which
// every open application's objects give their columns, and the header and row texts built from them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

class TProc;
class TVar;

enum class TArchiveKind { App, Processor, EF, VS, Tun, TF, Server, Link, WD, PV };
inline constexpr std::size_t kArchiveKindCount = 10;

// One row of a column table: the object word, the attribute name and a third text, always empty.
struct TArchiveColumn {
  std::string_view Word;
  std::string_view Attr;
  std::string_view Extra;
};

// The table of a kind, rows in column order.
std::span<const TArchiveColumn> ArchiveColumnTable(TArchiveKind kind);

// A processor's variables in role order: CVs, MVs, DVs, then every other role, each in list order.
std::vector<TVar *> ArchiveRoleOrder(const TProc &proc);

// "SystemTime;" and every column name of the open applications, each followed by ";"; no line end.
void AppendArchiveHeader(std::string &out);
// The value text of every column, each followed by ";"; neither time stamp nor line end.
void AppendArchiveValues(std::string &out);
// What the header depends on, compact: counts, each tune's inputs and outputs and the variables'
// Orders in role order. Equal keys give equal headers.
void ArchiveShapeKey(std::vector<std::int32_t> &key);

// A text value as a field holds it: ";" becomes "," and a line end a blank, so fields stay apart.
void AppendArchiveText(std::string &out, std::string_view text);

} // namespace zr
