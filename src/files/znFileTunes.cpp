/*
 * Writes and reads a tune: its input and output counts (HVN, VVN), its role lists, the flag and
 * gain matrices kept as one space-separated text row per input, the per-input and per-output
 * lists, and its transfer elements. "MVTF" has one element per input, and "TF" has one per flagged
 * input-output pair. Rows, entries and elements are numbered from 1 and bounded by MaxTuneSize.
 * ReadTune records how the flag rows and element items stood. From that record, LostTuneElements
 * describes each item the tune does not use, and CompleteTuneElements creates the elements the
 * file left out.
 */
#include "files/znFileTunes.h"

#include <algorithm>
#include <limits>
#include <string>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "files/znFileValues.h"
#include "model/znApp.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "rules/uExpr.h"

namespace zr {

namespace {

// The bound on counts, rows and list entries, and the range of a "TF" item's "i" and "j".
constexpr std::int32_t MaxTuneSize = 100;

// Writes entries 1..n, at most MaxTuneSize of them, each followed by a space, so three entries
// give "a b c ".
template <class T, class Text> std::string LineText(const TuneLine<T> &line, std::int32_t n, Text text) {
  std::string out;
  for (std::int32_t i = 1; i <= std::min(n, MaxTuneSize); ++i) {
    out += text(line[i]);
    out += ' ';
  }
  return out;
}

std::string IntLine(const TuneLine<std::int32_t> &line, std::int32_t n) {
  return LineText(line, n, [](std::int32_t x) { return IntToText(x); });
}
std::string NumLine(const TuneLine<double> &line, std::int32_t n) {
  return LineText(line, n, [](double x) { return FloatToText(x); });
}

// Whether entry k of a position list with count entries is one the reader refuses: it points at no
// row or column 1..high and is not -1 (not yet prepared).
bool BadPosition(const TuneLine<std::int32_t> &list, std::int32_t k, std::int32_t count, std::int32_t high) {
  // Entries past count are never refused.
  return k <= count && list[k] != -1 && (list[k] < 1 || list[k] > high);
}

// A role list with n elements. A tune read in part may hold positions it has no row or column for;
// they are written as -1, as before the tune is prepared, so the program reads back what it wrote.
std::string PositionLine(const TuneLine<std::int32_t> &list, std::int32_t n, std::int32_t count,
                         std::int32_t high) {
  std::string out;
  // With HVN 3, MVN 2 and MVI {2, 5, 7}, the line is "2 -1 7 ". The 5 lies outside 1..3 and
  // becomes -1, while the 7 lies past the count and is not checked.
  for (std::int32_t k = 1; k <= std::min(n, MaxTuneSize); ++k)
    out += IntToText(BadPosition(list, k, count, high) ? -1 : list[k]) + ' ';
  return out;
}

// Overwrites entries 1..count from the list, which is indexed from 1. Later entries, and the whole
// line when the key fails, keep their values.
void ReadNumLine(TJSONDoc &doc, std::string_view key, TuneLine<double> &line) {
  NumVector v;
  std::int32_t count = 0;
  if (!GetNumList(doc, key, v, count)) return;
  for (std::int32_t i = 1; i <= count; ++i)
    line[i] = v[i];
}

void ReadIntLine(TJSONDoc &doc, std::string_view key, TuneLine<std::int32_t> &line) {
  IntVector v;
  std::int32_t count = 0;
  if (!GetIntList(doc, key, v, count)) return;
  for (std::int32_t i = 1; i <= count; ++i)
    line[i] = v[i];
}

// Entries 1..count of a position list lie in 1..high, or are -1 (not yet prepared).
void CheckPositions(const TuneLine<std::int32_t> &list, std::int32_t count, std::int32_t high,
                    const char *what) {
  // Raises zr::Error at the first refused entry, naming the list, the index, the value and the
  // range.
  for (std::int32_t k = 1; k <= count; ++k)
    if (BadPosition(list, k, count, high))
      throw Error(std::string("Ошибка чтения: ") + what + "[" + IntToText(k) + "] = " + IntToText(list[k]) +
                  " вне 1.." + IntToText(high));
}

// A j of 0 marks an input's own element, which gets no "j" and no "KFunction". A missing
// expression object is written as empty text.
void WriteElement(TJSONDoc &doc, TETF &e, std::int32_t i, std::int32_t j) {
  PutInt(doc, "i", i);
  if (j > 0) PutInt(doc, "j", j);
  PutInt(doc, "inputID", e.inputID);
  PutInt(doc, "outputID", e.outputID);
  PutInt(doc, "inputOrder", e.inputOrder);
  PutInt(doc, "OutputOrder", e.OutputOrder);
  PutNumber(doc, "dispersion", e.dispersion);
  PutNumber(doc, "freq", e.freq);
  PutNumber(doc, "timeDelay", e.timeDelay);
  PutNumber(doc, "k", e.k);
  PutNumber(doc, "c", e.c);
  PutInt(doc, "ETFtyp", e.ETFtyp);
  PutText(doc, "num", e.num);
  PutText(doc, "denum", e.denum);
  if (j > 0) PutBool(doc, "KFunction", e.KFunction);
  PutText(doc, "initial", e.initial);
  PutText(doc, "expression", e.expression ? e.expression->Expression : std::string());
}

// "ETFtyp" is read after the older "typ" and wins. The expression text is dropped when the element
// has no expression object.
void ReadElement(TJSONDoc &doc, TETF &e, bool pair) {
  GetStrictInt(doc, "inputID", e.inputID);
  GetStrictInt(doc, "outputID", e.outputID);
  GetStrictInt(doc, "inputOrder", e.inputOrder);
  GetStrictInt(doc, "OutputOrder", e.OutputOrder);
  GetNumber(doc, "dispersion", e.dispersion);
  GetNumber(doc, "freq", e.freq);
  GetNumber(doc, "timeDelay", e.timeDelay);
  GetNumber(doc, "k", e.k);
  GetNumber(doc, "c", e.c);
  GetStrictInt(doc, "typ", e.ETFtyp);
  GetStrictInt(doc, "ETFtyp", e.ETFtyp);
  GetText(doc, "num", e.num);
  GetText(doc, "denum", e.denum);
  if (pair) GetBool(doc, "KFunction", e.KFunction);
  GetText(doc, "initial", e.initial);
  std::string text;
  if (GetText(doc, "expression", text) && e.expression) e.expression->Expression = text;
}

// A key the reader took as missing: absent, or of another type than text.
FlagKey Unread(const TJSONDoc &doc, const std::string &key) {
  return doc.HasMember(key) ? FlagKey::NotText : FlagKey::Missing;
}

// The flag rows; met keeps how each stood, for the elements they leave out.
void ReadFlagRows(TJSONDoc &doc, TTune &t, TuneElementsMet &met) {
  // When the count is missing or out of 0..MaxTuneSize, no row is read.
  std::int32_t rows = 0;
  if (!GetBoundedInt(doc, "Ctrl", 0, MaxTuneSize, rows)) {
    met.FlagCount = Unread(doc, "Ctrl");
    return;
  }
  met.FlagCount = FlagKey::Read;
  met.FlagRows = rows;
  for (std::int32_t i = 1; i <= rows; ++i) {
    const std::string key = "Ctrl" + IntToText(i);
    IntVector v;
    std::int32_t count = 0;
    if (!GetIntList(doc, key, v, count)) {
      met.Row[static_cast<std::size_t>(i)] = Unread(doc, key);
      continue;
    }
    // A row that reads but holds no number is Blank when its text is only blanks, and NoNumbers
    // otherwise.
    met.Row[static_cast<std::size_t>(i)] =
        count > 0 ? FlagKey::Read : (TrimBlanks(doc.Value).empty() ? FlagKey::Blank : FlagKey::NoNumbers);
    met.RowFlags[static_cast<std::size_t>(i)] = count;
    for (std::int32_t j = 1; j <= count; ++j) {
      // A flag outside 0..255 fails the whole load rather than being cut down to a byte.
      if (v[j] < 0 || v[j] > 255) throw Error("Ошибка чтения: флаг элемента вне пределов 0..255");
      t.Ctrl(i, j) = static_cast<std::uint8_t>(v[j]);
    }
  }
}

// Why element (i, j) has no flag, in the terms of the file's flag rows.
std::string NoFlagCause(const TuneElementsMet &met, std::int32_t i, std::int32_t j) {
  // The checks run from the row count down to the single flag, so the first missing piece names
  // the cause.
  const std::string count = "\"Ctrl\" (число строк флагов)";
  const std::string row = "\"Ctrl" + IntToText(i) + "\"";
  if (met.FlagCount == FlagKey::Missing) return "нет ключа " + count + ", строки флагов не прочитаны";
  if (met.FlagCount != FlagKey::Read) return "ключ " + count + " не прочитан, строки флагов не прочитаны";
  if (i > met.FlagRows)
    return "строка флагов " + row + " не прочитана: число строк \"Ctrl\" равно " + IntToText(met.FlagRows);
  switch (met.Row[static_cast<std::size_t>(i)]) {
  case FlagKey::Missing:
    return "нет строки флагов " + row;
  case FlagKey::NotText:
    return "строка флагов " + row + " не прочитана";
  case FlagKey::Blank:
    return "строка флагов " + row + " пуста";
  case FlagKey::NoNumbers:
    return "в строке флагов " + row + " нет ни одного числа";
  case FlagKey::Read:
    break;
  }
  if (j > met.RowFlags[static_cast<std::size_t>(i)])
    return "в строке флагов " + row + " нет флага выхода " + IntToText(j);
  return "его флаг в строке " + row + " равен 0";
}

// The gain rows, the per-input and per-output lists, and the checks of the role lists.
void ReadMatrixRows(TJSONDoc &doc, TTune &t) {
  // A missing gain row is skipped and keeps its gains.
  std::int32_t rows = 0;
  if (GetBoundedInt(doc, "Kmodel", 0, MaxTuneSize, rows))
    for (std::int32_t i = 1; i <= rows; ++i) {
      NumVector v;
      std::int32_t count = 0;
      if (!GetNumList(doc, "Kmodel" + IntToText(i), v, count)) continue;
      for (std::int32_t j = 1; j <= count; ++j)
        t.Kmodel(i, j) = v[j];
    }
  ReadNumLine(doc, "T", t.T);
  ReadNumLine(doc, "K0", t.K0);
  ReadNumLine(doc, "KK", t.KK);
  ReadIntLine(doc, "HVID", t.HVID);
  ReadIntLine(doc, "VVID", t.VVID);
  ReadIntLine(doc, "HVOrder", t.HVOrder);
  ReadIntLine(doc, "VVOrder", t.VVOrder);
  ReadIntLine(doc, "MVI", t.MVI);
  ReadIntLine(doc, "CVI", t.CVI);
  ReadIntLine(doc, "DVI", t.DVI);
  // The position lists are rebuilt when the tune is prepared: one saved before that holds -1.
  t.CheckCounts(false);
  // MVI and DVI entries are checked against HVN, and CVI entries against VVN.
  CheckPositions(t.MVI, t.MVN, t.HVN, "MVI");
  CheckPositions(t.DVI, t.DVN, t.HVN, "DVI");
  CheckPositions(t.CVI, t.CVN, t.VVN, "CVI");
}

std::string InputBeyond(std::int32_t i, std::int32_t hvn) {
  return "номер входа " + IntToText(i) + " больше HVN = " + IntToText(hvn);
}
std::string OutputBeyond(std::int32_t j, std::int32_t vvn) {
  return "номер выхода " + IntToText(j) + " больше VVN = " + IntToText(vvn);
}

} // namespace

// CheckCounts runs before the matrices, and they follow the counts it leaves. "Ctrl" and "Kmodel"
// each get HVN rows of VVN entries, and "DVI" gets max(HVN, VVN) entries.
void WriteTune(TJSONDoc &doc, TTune &t) {
  PutText(doc, "Name", t.Name);
  PutText(doc, "Comment", t.Comment);
  PutInt(doc, "HVN", t.HVN);
  PutInt(doc, "VVN", t.VVN);
  PutInt(doc, "MVN", t.MVN);
  PutInt(doc, "CVN", t.CVN);
  PutInt(doc, "DVN", t.DVN);
  PutInt(doc, "AssociatedVSID", t.AssociatedVSID);
  PutInt(doc, "AssociatedVSOrder", t.AssociatedVSOrder);
  PutInt(doc, "Order", t.Order);
  PutBool(doc, "IRegulatorOn", t.IRegulatorOn);
  PutBool(doc, "CorrectorOn", t.CorrectorOn);
  t.CheckCounts(false);
  // Written whenever the reader reads them: a tune with inputs and no outputs yet, or the
  // reverse, keeps its variables and the inputs' own dynamics.
  if (t.HVN + t.VVN <= 0) return;
  PutInt(doc, "Ctrl", t.HVN);
  for (std::int32_t i = 1; i <= t.HVN; ++i) {
    std::string row;
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      row += IntToText(t.Ctrl(i, j)) + ' ';
    PutText(doc, "Ctrl" + IntToText(i), row);
  }
  PutInt(doc, "Kmodel", t.HVN);
  for (std::int32_t i = 1; i <= t.HVN; ++i) {
    std::string row;
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      row += FloatToText(t.Kmodel(i, j)) + ' ';
    PutText(doc, "Kmodel" + IntToText(i), row);
  }
  PutText(doc, "T", NumLine(t.T, t.HVN));
  PutText(doc, "K0", NumLine(t.K0, t.VVN));
  PutText(doc, "KK", NumLine(t.KK, t.VVN));
  PutText(doc, "HVID", IntLine(t.HVID, t.HVN));
  PutText(doc, "VVID", IntLine(t.VVID, t.VVN));
  PutText(doc, "HVOrder", IntLine(t.HVOrder, t.HVN));
  PutText(doc, "VVOrder", IntLine(t.VVOrder, t.VVN));
  PutText(doc, "MVI", PositionLine(t.MVI, t.HVN, t.MVN, t.HVN));
  PutText(doc, "CVI", PositionLine(t.CVI, t.VVN, t.CVN, t.VVN));
  PutText(doc, "DVI", PositionLine(t.DVI, std::max(t.HVN, t.VVN), t.DVN, t.HVN));
  // Each input gets an item, holding only "i" when it has no element, so ReadTune finds HVN items.
  doc.OpenArray();
  for (std::int32_t i = 1; i <= t.HVN; ++i) {
    doc.AddItem();
    if (t.MVTF[i])
      WriteElement(doc, *t.MVTF[i], i, 0);
    else
      PutInt(doc, "i", i);
  }
  doc.CloseArray("MVTF");
  // "TF" holds only flagged pairs that have an element, and it is left out when there are none.
  bool any = false;
  for (std::int32_t i = 1; i <= t.HVN && !any; ++i)
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      if (t.Ctrl(i, j) != 0 && t.TF(i, j)) any = true;
  if (!any) return;
  doc.OpenArray();
  for (std::int32_t i = 1; i <= t.HVN; ++i)
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      if (t.Ctrl(i, j) != 0 && t.TF(i, j)) {
        doc.AddItem();
        WriteElement(doc, *t.TF(i, j), i, j);
      }
  doc.CloseArray("TF");
}

// met is reset first; when given is null, a local record is filled and dropped.
void ReadTune(TJSONDoc &doc, TTune &t, TuneElementsMet *given) {
  TuneElementsMet unused;
  TuneElementsMet &met = given != nullptr ? *given : unused;
  met = {};
  std::string text;
  if (GetText(doc, "Name", text)) t.SetName(text);
  if (GetText(doc, "Comment", text)) t.SetComment(text);
  GetBoundedInt(doc, "HVN", 0, MaxTuneSize, t.HVN);
  GetBoundedInt(doc, "VVN", 0, MaxTuneSize, t.VVN);
  GetBoundedInt(doc, "MVN", 0, MaxTuneSize, t.MVN);
  GetBoundedInt(doc, "CVN", 0, MaxTuneSize, t.CVN);
  GetBoundedInt(doc, "DVN", 0, MaxTuneSize, t.DVN);
  std::int32_t order = 0;
  // "AssociatedVSID" is not read. The index comes from matching the order against this processor's
  // variable sets, with the last match winning. A negative order leaves the tune unbound.
  if (GetStrictInt(doc, "AssociatedVSOrder", order)) {
    t.AssociatedVSOrder = order;
    // Only a variable set of this processor counts.
    auto *p = dynamic_cast<TProc *>(t.Owner);
    t.AssociatedVSID = -1;
    t.AssociatedVS = nullptr;
    if (p != nullptr)
      for (std::int32_t s = 0; s < p->VarSetCount(); ++s)
        if (p->VarSets[static_cast<std::size_t>(s)]->Order == order && order >= 0) {
          t.AssociatedVSID = s;
          t.AssociatedVS = p->VarSets[static_cast<std::size_t>(s)].get();
        }
  }
  if (GetTolerantInt(doc, "Order", order)) t.SetOrder(order);
  GetBool(doc, "IRegulatorOn", t.IRegulatorOn);
  GetBool(doc, "CorrectorOn", t.CorrectorOn);
  // Without inputs and outputs the rows and elements are not read; the items are still met, as lost.
  const bool matrix = t.HVN + t.VVN > 0;
  if (matrix) {
    ReadFlagRows(doc, t, met);
    ReadMatrixRows(doc, t);
  }
  if (doc.FindArray("MVTF")) {
    const std::int32_t count = doc.ItemCount;
    met.MVTFItems = count;
    for (std::int32_t i = 1; i <= t.HVN; ++i) {
      // Fewer items than inputs fail the load, and the array is left first. Items past HVN are
      // counted in met but not read.
      if (i - 1 >= count) {
        doc.LeaveArray();
        throw Error("Ошибка чтения: в \"MVTF\" меньше элементов, чем входов");
      }
      doc.SelectItem(i - 1);
      t.CreateInputElements(i);
      ReadElement(doc, *t.MVTF[i], false);
    }
    doc.LeaveArray();
  }
  if (doc.FindArray("TF")) {
    const std::int32_t count = doc.ItemCount;
    for (std::int32_t k = 0; k < count; ++k) {
      doc.SelectItem(k);
      std::int32_t i = 0, j = 0;
      // Items are recorded in met even without a matrix, so LostTuneElements can still report
      // them.
      const bool hasI = GetBoundedInt(doc, "i", 1, MaxTuneSize, i);
      const bool hasJ = GetBoundedInt(doc, "j", 1, MaxTuneSize, j);
      if (!hasI || !hasJ) {
        doc.LeaveArray();
        throw Error("Ошибка чтения: у элемента \"TF\" нет \"i\" или \"j\"");
      }
      met.TF.emplace_back(i, j);
      if (matrix) ReadElement(doc, t.CreateElement(i, j), true);
    }
    doc.LeaveArray();
  }
}

std::vector<std::string> LostTuneElements(const TTune &t, const TuneElementsMet &met) {
  std::vector<std::string> lost;
  const std::string notUsed = " не используется: ";
  // With HVN 2 and 4 "MVTF" items, items 3 and 4 are reported.
  for (std::int32_t k = std::max(t.HVN, 0) + 1; k <= met.MVTFItems; ++k)
    lost.push_back("элемент " + IntToText(k) + " массива \"MVTF\"" + notUsed + InputBeyond(k, t.HVN));
  // A later item of the same (i, j) makes the element afresh: next holds that item, if any.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> latest(static_cast<std::size_t>((MaxTuneSize + 1) * (MaxTuneSize + 1)), none);
  std::vector<std::size_t> next(met.TF.size());
  // The backward walk leaves next[n] at the nearest later item with the same (i, j). For (1,2),
  // (3,1), (1,2), item 0 gets 2 and the others get none. The index i*(MaxTuneSize+1)+j is distinct
  // for each pair.
  for (std::size_t n = met.TF.size(); n-- > 0;) {
    const auto [i, j] = met.TF[n];
    std::size_t &later = latest[static_cast<std::size_t>(i * (MaxTuneSize + 1) + j)];
    next[n] = later;
    later = n;
  }
  for (std::size_t n = 0; n < met.TF.size(); ++n) {
    const auto [i, j] = met.TF[n];
    const std::string pair = "(" + IntToText(i) + "," + IntToText(j) + ")";
    std::string why;
    // The first cause that holds is reported. An item that passes every check is in use and
    // skipped.
    if (next[n] != none)
      why = "его заменяет следующий элемент " + pair + " этого массива, TF[" +
            IntToText(static_cast<std::int32_t>(next[n])) + "]";
    else if (i > t.HVN)
      why = InputBeyond(i, t.HVN) + (j > t.VVN ? ", " + OutputBeyond(j, t.VVN) : "");
    else if (j > t.VVN)
      why = OutputBeyond(j, t.VVN);
    else if (t.Ctrl(i, j) == 0)
      why = NoFlagCause(met, i, j);
    else
      continue;
    lost.push_back("элемент " + pair + " массива \"TF\"" + notUsed + why);
  }
  return lost;
}

// Counts are clamped to 0..MaxTuneSize before the loops. A flagged pair without an element gets a
// new element of type etfNone.
void CompleteTuneElements(TTune &t) {
  const std::int32_t hvn = std::clamp(t.HVN, 0, MaxTuneSize);
  const std::int32_t vvn = std::clamp(t.VVN, 0, MaxTuneSize);
  for (std::int32_t i = 1; i <= hvn; ++i) {
    if (!t.MVTF[i]) t.CreateInputElements(i);
    for (std::int32_t j = 1; j <= vvn; ++j)
      if (t.Ctrl(i, j) != 0 && !t.TF(i, j)) t.CreateElement(i, j).ETFtyp = etfNone;
  }
}

} // namespace zr
