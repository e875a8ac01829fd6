#include "files/znFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "calc/znTune.h"
#include "files/znAtomicWrite.h"
#include "files/znFileFormat.h"
#include "files/znFileRules.h"
#include "files/znFileServers.h"
#include "files/znFileTunes.h"
#include "files/znOrderRefs.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znMnemo.h"
#include "model/znProc.h"
#include "model/znProcRefs.h"
#include "model/znSupervision.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace zr {

namespace {

constexpr const char *JsonExtension = ".json";
constexpr const char *NoDocument = "Ошибка: в файле нет документа JSON";
// Orders read above this are replaced by new ones, and what refers to them follows: after any load
// more than a billion adds remain before the counter's top, more components than an application
// could ever hold.
constexpr std::int32_t MaxReadOrder = 1'000'000'000;

// A new identifier: the generator is reseeded from the clock's whole seconds before each draw, so
// one save within one second gives the application and its processors the same number.
std::int32_t DrawIdentifier() {
  Context &c = ctx();
  const double now = c.Now ? c.Now() : SystemNow();
  const double seconds = std::isfinite(now) ? std::floor(now * 86400.0) : 0.0;
  c.AppIDEngine.seed(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fmod(seconds, 18446744073709551616.0)))));
  std::uniform_int_distribution<std::int32_t> draw(0, 99'999'999);
  return draw(c.AppIDEngine);
}

// The application's new identifier. Two applications saved within one second would draw the same
// number and could never be open together again: the generator draws on, unseeded, while the
// number is taken.
std::int32_t DrawAppIdentifier(const std::function<bool(std::int32_t)> &taken, std::int32_t &firstDraw) {
  std::int32_t id = firstDraw = DrawIdentifier();
  std::uniform_int_distribution<std::int32_t> draw(0, 99'999'999);
  while (taken(id))
    id = draw(ctx().AppIDEngine);
  return id;
}

std::string AlreadyOpenText(const TApp &holder) {
  return "Приложение с идентификатором " + IntToText(holder.ID) + " уже открыто: " + holder.Name +
         (holder.filestr.empty() ? " (не сохранено в файл)" : " (файл " + holder.filestr + ")");
}

template <class List, class Write>
void WriteArray(TJSONDoc &doc, const char *key, List &list, std::int32_t &cursor, Write write) {
  if (list.empty()) return;
  doc.OpenArray();
  for (std::size_t k = 0; k < list.size(); ++k) {
    cursor = static_cast<std::int32_t>(k);
    doc.AddItem();
    write(*list[k]);
  }
  doc.CloseArray(key);
}

// Writes under key the elements of list for which keep holds; nothing when none does.
template <class List, class Keep, class Write>
void WriteSome(TJSONDoc &doc, const char *key, List &list, std::int32_t &cursor, Keep keep, Write write) {
  bool any = false;
  for (auto &item : list)
    if (keep(*item)) any = true;
  if (!any) return;
  doc.OpenArray();
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!keep(*list[k])) continue;
    cursor = static_cast<std::int32_t>(k);
    doc.AddItem();
    write(*list[k]);
  }
  doc.CloseArray(key);
}

std::string ReadFileBytes(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Error("Ошибка чтения файла " + fileName);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Error("Ошибка чтения файла " + fileName);
  return bytes.str();
}

// A cause without its leading "Ошибка ...: ", for a line that says "Ошибка чтения" already.
std::string BareCause(const std::string &cause) {
  constexpr std::string_view word = "Ошибка";
  const std::size_t colon = cause.find(": ");
  if (cause.compare(0, word.size(), word) != 0 || colon == std::string::npos) return cause;
  return cause.substr(colon + 2);
}

// The preparation's lines, each an error once: "Ошибка: " goes in front of a line without it, and
// comes off a line where a part put it in front of its own "Ошибка...".
std::string PreparationReport(const std::string &text) {
  constexpr std::string_view separator = "\\n";
  std::string report;
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = text.find(separator, from);
    const std::string line = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (!line.empty()) {
      if (!report.empty()) report += separator;
      report += AsError(WithoutErrorPrefix(line));
    }
    if (to == std::string::npos) return report;
    from = to + separator.size();
  }
}

// Holds every message sink silent and gives each back its state.
class SinksSilenced {
public:
  SinksSilenced() {
    for (TPrn *sink : Sinks()) {
      active_.push_back(sink->Active());
      sink->Pause();
    }
  }
  ~SinksSilenced() {
    std::size_t k = 0;
    for (TPrn *sink : Sinks())
      if (active_[k++]) sink->Resume();
  }
  SinksSilenced(const SinksSilenced &) = delete;
  SinksSilenced &operator=(const SinksSilenced &) = delete;

private:
  static std::array<TPrn *, 5> Sinks() {
    Context &c = ctx();
    return {&c.LogPrn, &c.DetailPrn, &c.ModePrn, &c.CheckPrn, &c.CalcPrn};
  }
  std::vector<bool> active_;
};

// The reading failures a load keeps going after: how each was dropped or kept.
constexpr const char *Dropped = "элемент пропущен";
constexpr const char *PartlyRead = "элемент прочитан частично";

template <class List> void RaiseCounter(TApp &app, const List &list) {
  for (const auto &c : list)
    app.RaiseOrderCounter(c->Order);
}

template <class List> void RenumberInvalid(TApp &app, const List &list) {
  for (const auto &c : list)
    if (c->Order <= 0) app.RegisterNew(c.get());
}


// At most this many copies of damaged originals beside one file: ".bak", ".bak2", ...
constexpr std::int32_t MaxKeptCopies = 1000;

std::string KeptCopyName(const std::string &file, std::int32_t n) {
  return file + ".bak" + (n > 1 ? IntToText(n) : std::string());
}

// A copy is written once and never again, so the temporary of a killed copy write is left to the
// later saves of its file.
void RemoveStaleCopyTemporaries(const std::string &file) {
  const std::filesystem::path path(file);
  const std::string copy = path.filename().string() + ".bak";
  RemoveStaleTemporaries(path.has_parent_path() ? path.parent_path().string() : ".", [&](std::string_view name) {
    if (!name.starts_with(copy)) return false;
    name.remove_prefix(copy.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

// A member that holds Orders (one or a list), not a counter of them.
bool IsOrderKey(std::string_view key) {
  return key.find("order") != std::string_view::npos && !key.ends_with("ordern") && key != "dborder";
}

bool HoldsOrders(const TJSONDoc::json &v) {
  if (v.is_object()) {
    for (const auto &[key, member] : v.items())
      if ((IsOrderKey(key) && member.is_string()) || HoldsOrders(member)) return true;
  } else if (v.is_array()) {
    for (const auto &item : v)
      if (HoldsOrders(item)) return true;
  }
  return false;
}

// Whether saved holds every Order that file holds, at the same place (keys lower-cased by the
// document). Orders are no run state: a run changes none of them.
bool OrdersKept(const TJSONDoc::json &file, const TJSONDoc::json &saved) {
  if (file.is_object()) {
    for (const auto &[key, member] : file.items()) {
      const auto found = saved.is_object() ? saved.find(key) : saved.end();
      const bool there = saved.is_object() && found != saved.end();
      if (IsOrderKey(key) && member.is_string()) {
        if (!there || !found->is_string() || CollapseSpaces(member.get<std::string>()) != CollapseSpaces(found->get<std::string>()))
          return false;
      } else if (!there ? HoldsOrders(member) : !OrdersKept(member, *found)) {
        return false;
      }
    }
  } else if (file.is_array()) {
    for (std::size_t k = 0; k < file.size(); ++k)
      if (!saved.is_array() || k >= saved.size() ? HoldsOrders(file[k]) : !OrdersKept(file[k], saved[k]))
        return false;
  }
  return true;
}

} // namespace

std::string AppFileName(const std::string &name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return name + JsonExtension;
  if (name.compare(dot, std::string::npos, JsonExtension) == 0) return name;
  return name.substr(0, dot) + JsonExtension;
}

std::string SavedWithLossesText(const std::string &appName) {
  return "Предупреждение: приложение " + appName + " сохранено, но при загрузке этого файла будет потеряно:";
}

TZantAppFile::TZantAppFile() = default;
TZantAppFile::~TZantAppFile() = default;

// ---- Saving ----

bool TZantAppFile::SaveApp(std::int32_t appIndex, const std::string &fileName) {
  AppIndex = appIndex;
  ProcIndex = ItemIndex = ServerIndex = LinkIndex = PVIndex = -1;
  TApp *app = AppAt(appIndex);
  if (app == nullptr) return false;
  app->Version = FileLayoutVersion;
  try {
    PreSaveCheck();
  } catch (...) {
    // Advice only: an unexpected fault of the check is logged and the save goes on.
    ctx().LogPrn.Print("Ошибка проверки приложения перед сохранением: " + CurrentErrorText());
  }
  const std::string name = AppFileName(fileName);
  // A failed save gives back the identifiers it drew: file and application keep one identity.
  const std::int32_t appID = app->ID;
  std::vector<std::int32_t> procIDs;
  for (const auto &p : app->Processors)
    procIDs.push_back(p->procid);
  SaveLosses.clear();
  std::vector<std::string> losses;
  try {
    const std::string text = AppText(*app, true, name);
    Doc.Done();
    // The reader itself reads the text first: a file the program would refuse is never written.
    if (const std::string refusal = ReadBack(text, name, losses); !refusal.empty())
      throw Error("Ошибка: программа не смогла бы открыть записанный файл: " + WithoutErrorPrefix(refusal));
    RemoveStaleCopyTemporaries(name);
    KeepDamagedOriginal(*app, name);
    WriteFileAtomic(name, text);
    app->filestr = name;
    DrawnFor_[app->ID] = name;
  } catch (...) {
    const std::string cause = CurrentErrorText();
    Doc.Done();
    app->ID = appID;
    for (std::size_t k = 0; k < procIDs.size() && k < app->Processors.size(); ++k)
      app->Processors[k]->procid = procIDs[k];
    ctx().LogPrn.Print("Ошибка при сохранении приложения " + app->Name);
    ctx().LogPrn.Print(cause);
    return false;
  }
  Doc.Done();
  if (losses.empty()) {
    ctx().LogPrn.Print("Приложение " + app->Name + " сохранено");
    return true;
  }
  // The rest of the work is kept all the same: what the file cannot give back is told now, not at
  // the next load.
  ctx().LogPrn.Print(SavedWithLossesText(app->Name));
  for (const std::string &line : losses)
    ctx().LogPrn.Print(line);
  SaveLosses = std::move(losses);
  return true;
}

std::string TZantAppFile::AppText(TApp &app, bool drawIdentifiers, const std::string &target) {
  App_ = &app;
  const bool draw = drawIdentifiers && !ctx().ExtraChecks;
  Doc.Init();
  std::int32_t firstDraw = 0;
  // Taken: by another open application, or by a file this program saved another application to
  // (one closed since, in the same second).
  const auto taken = [&](std::int32_t id) {
    const auto drawn = DrawnFor_.find(id);
    return AppWithID(id, &app) != nullptr || (drawn != DrawnFor_.end() && drawn->second != target);
  };
  if (draw) app.ID = DrawAppIdentifier(taken, firstDraw);
  WriteAppHeader(Doc, app);
  if (!app.Processors.empty()) {
    Doc.OpenArray();
    for (ProcIndex = 0; ProcIndex < app.ProcCount(); ++ProcIndex) {
      TProc &p = *app.Processors[static_cast<std::size_t>(ProcIndex)];
      Doc.AddItem();
      if (draw) {
        p.procid = DrawIdentifier();
        // Drawn in the same second, a processor shares its application's number.
        if (p.procid == firstDraw) p.procid = app.ID;
      }
      WriteProcessor(Doc, p);
      WriteProcArrays();
    }
    Doc.CloseArray("Procs");
  }
  return Doc.SaveToText();
}

void TZantAppFile::WriteProcArrays() {
  TProc &p = CurrentProc();
  WriteArray(Doc, "VarSets", p.VarSets, ItemIndex, [&](TVarSet &s) { WriteVarSet(Doc, s); });
  if (!p.Servers.empty()) {
    Doc.OpenArray();
    for (ServerIndex = 0; ServerIndex < p.ServerCount(); ++ServerIndex) {
      const std::int32_t s = ServerIndex;
      Doc.AddItem();
      WriteServer(Doc, *p.Servers[static_cast<std::size_t>(s)]);
      WriteSome(
          Doc, "Links", p.Links, LinkIndex,
          [&](TZantLink &l) { return l.ServerID == s && l.LinkDir != ldFromAttr; },
          [&](TZantLink &l) { WriteLink(Doc, l); });
      WriteSome(
          Doc, "WatchDogs", p.WDLinks, WDIndex, [&](TWDLink &w) { return w.ServerIndex() == s; },
          [&](TWDLink &w) { WriteWDLink(Doc, w); });
      if (p.GetWDServerID() == s) {
        Doc.OpenArray();
        Doc.AddItem();
        WriteWDProc(Doc, p);
        Doc.CloseArray("WDProc");
      }
    }
    Doc.CloseArray("Servers");
  }
  WriteSome(
      Doc, "CrossLinks", p.Links, LinkIndex, [](TZantLink &l) { return l.LinkDir == ldFromAttr; },
      [&](TZantLink &l) { WriteLink(Doc, l); });
  WriteArray(Doc, "EFs", p.EFs, ItemIndex, [&](TEF &f) { WriteFormula(Doc, f); });
  WriteArray(Doc, "TUNs", p.Tunes, ItemIndex, [&](TTune &t) { WriteTune(Doc, t); });
  WriteArray(Doc, "RuleSets", p.RuleSets, ItemIndex, [&](TRuleSet &r) { WriteRuleSet(Doc, r); });
  WriteArray(Doc, "Scripts", p.Scripts, ItemIndex, [&](TScript &s) { WriteScript(Doc, s); });
  WriteArray(Doc, "PVs", p.Vars, PVIndex, [&](TVar &v) { WriteVariable(Doc, v); });
}


void TZantAppFile::KeepDamagedOriginal(TApp &app, const std::string &target) {
  if (app.DamagedSource.empty()) return;
  std::error_code ec;
  // Another name, or a file gone since: nothing of the loaded file is overwritten.
  if (!std::filesystem::equivalent(target, app.DamagedSource, ec) || ec) return;
  const std::string bytes = ReadFileBytes(target);
  // No copy is ever replaced, and a file that any copy holds already is not kept twice: every copy
  // is looked at before the first free name is taken.
  std::string free;
  for (std::int32_t n = 1; n <= MaxKeptCopies; ++n) {
    const std::string copy = KeptCopyName(target, n);
    if (!std::filesystem::exists(copy, ec) && !ec) {
      if (free.empty()) free = copy;
    } else if (std::filesystem::file_size(copy, ec) == bytes.size() && !ec && ReadFileBytes(copy) == bytes) {
      app.DamagedSource.clear();
      return;
    }
  }
  if (free.empty())
    throw Error("Ошибка: рядом с файлом " + target + " уже " + IntToText(MaxKeptCopies) +
                " копий, копия не сохранена");
  WriteFileAtomic(free, bytes);
  // Once kept, later saves replace the repaired application only.
  app.DamagedSource.clear();
}

TApp &TZantAppFile::CurrentApp() const {
  if (App_ == nullptr) throw Error("Ошибка: нет приложения для записи или чтения");
  return *App_;
}

TProc &TZantAppFile::CurrentProc() const {
  TApp &app = CurrentApp();
  if (ProcIndex < 0 || ProcIndex >= app.ProcCount())
    throw Error("Ошибка: нет процессора с индексом " + IntToText(ProcIndex));
  return *app.Processors[static_cast<std::size_t>(ProcIndex)];
}

// ---- The pre-save check ----

bool TZantAppFile::PreSaveCheck() {
  TApp *app = AppAt(AppIndex);
  if (app == nullptr || app->Processors.empty()) return false;
  std::vector<std::string> lines;
  lines.push_back("Проверка приложения " + app->Name + " перед сохранением:");
  bool appPassed = true;
  for (const auto &proc : app->Processors) {
    TProc &p = *proc;
    bool passed = true;
    auto finding = [&](std::string line) {
      lines.push_back(std::move(line));
      passed = false;
    };
    lines.push_back("Процессор " + p.Name + ":");
    if (p.GetWDServerID() == -1) finding("  - Не сконфигурирован сторож процессора.");
    const std::int32_t vars = p.VarCount();
    if (vars == 0) finding("  - Не заданы переменные.");
    std::vector<bool> watched(static_cast<std::size_t>(vars), false);
    if (p.WDLinkCount() > 0 && vars > 0) {
      for (std::int32_t k = 0; k < p.WDLinkCount(); ++k) {
        const TWDLink &wd = *p.WDLinks[static_cast<std::size_t>(k)];
        const std::string number = IntToText(k + 1);
        if (wd.ServerIndex() == -1) finding("  - Сторож " + number + " не привязан к серверу.");
        // Only a variable of this processor counts as watched.
        const std::int32_t v = p.VarIndexOfOrder(wd.VarOrder());
        if (v < 0)
          finding("  - Сторож " + number + " не привязан к переменной.");
        else
          watched[static_cast<std::size_t>(v)] = true;
      }
    }
    for (std::int32_t k = 0; k < vars; ++k) {
      const TVar &v = *p.Vars[static_cast<std::size_t>(k)];
      if (!watched[static_cast<std::size_t>(k)] && v.Role == vrMV)
        finding("  - Не сконфигурирован сторож переменной " + v.Name + " (MV)");
    }
    if (p.LinkCount() > 0) {
      for (const auto &var : p.Vars) {
        if (var->Role != vrMV && var->Role != vrCV) continue;
        bool bound = false;
        for (const auto &l : p.Links)
          if (l->LinkDir == ldFromServer && l->Attr == "ProcValue" && l->ComponentOrder == var->Order)
            bound = true;
        if (!bound)
          finding("  - Аттрибут ProcValue переменной " + var->Name + " (" +
                  (var->Role == vrMV ? "MV" : "CV") + ")" + " не связан ни с одним тэгом.");
      }
    }
    for (std::int32_t l = 1; l < p.LinkCount(); ++l) {
      const TZantLink &later = *p.Links[static_cast<std::size_t>(l)];
      for (std::int32_t e = l - 1; e >= 0; --e) {
        const TZantLink &earlier = *p.Links[static_cast<std::size_t>(e)];
        const std::string pair = "  - Связь № " + IntToText(l + 1) + " и связь № " + IntToText(e + 1);
        if (later.LinkDir == ldFromServer && earlier.LinkDir == ldFromServer &&
            later.ComponentOrder == earlier.ComponentOrder && later.Attr == earlier.Attr) {
          // An Order that names nothing registered gives an empty name.
          const TZantComponent *c = app->ComponentByOrder(later.ComponentOrder);
          finding(pair + " имеют одинаковые пары имя - аттрибут: " +
                  (c != nullptr ? c->Name : std::string()) + "." + later.Attr);
        } else if (later.LinkDir == ldToServer && earlier.LinkDir == ldToServer &&
                   later.TagText() == earlier.TagText()) {
          finding(pair + " имеют одинаковые тэги " + later.TagText());
        }
      }
    }
    lines.push_back("Процессор " + p.Name + (passed ? " - проверка пройдена" : " - проверка не пройдена"));
    if (!passed) appPassed = false;
  }
  lines.push_back("Приложение " + app->Name +
                  (appPassed ? " - проверка пройдена" : " - проверка не пройдена"));
  std::string report;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) report += '\r';
    report += lines[k];
  }
  ctx().LogPrn.Print(report);
  return appPassed;
}

// ---- Loading ----

std::int32_t TZantAppFile::LoadApp(const std::string &fileName) {
  AppIndex = -1;
  LoadError.clear();
  LoadLosses.clear();
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) {
    LoadError = "Файл приложения не найден!";
    ctx().LogPrn.Print(LoadError);
    return -1;
  }
  ctx().LastAppFileName = fileName;
  std::string bytes;
  try {
    bytes = ReadFileBytes(fileName);
  } catch (const Error &e) {
    LoadError = e.what();
    ctx().LogPrn.Print("Ошибка при загрузке приложения!");
    ctx().LogPrn.Print("Не удалось загрузить приложение!");
    ctx().LogPrn.Print(LoadError);
    return -1;
  }
  return LoadAppFromText(bytes, fileName);
}

std::int32_t TZantAppFile::LoadAppFromText(std::string_view bytes, const std::string &fileName) {
  Context &c = ctx();
  AppIndex = -1;
  App_ = nullptr;
  LoadError.clear();
  LoadLosses.clear();
  ReadLosses_ = 0;
  IdentifierRefused_ = false;
  ReferencesToCheck_ = false;
  std::int32_t result = -1;
  // Preparing sets both process-wide; a failed load puts them back.
  const std::int32_t fullReset = c.FullElementReset;
  const double samplePeriod = c.SamplePeriod;
  try {
    Doc.Init();
    if (Doc.LoadFromText(bytes))
      result = ReadApp(fileName);
    else
      LoadError = NoDocument;
  } catch (...) {
    LoadError = RefusalCause();
    // Half read, its components may lack registration: freeing it reports nothing.
    c.LogPrn.Pause();
    if (AppIndex >= 0) DeleteApp(AppIndex);
    c.LogPrn.Resume();
    AppIndex = -1;
    App_ = nullptr;
    c.FullElementReset = fullReset;
    c.SamplePeriod = samplePeriod;
    c.LogPrn.Print("Ошибка при загрузке приложения!");
    result = -1;
  }
  Doc.Done();
  // References left pointing nowhere lose nothing when the save writes them back as they were read;
  // one the preparation resolved otherwise (an index list against a list of Orders) does.
  if (result >= 0 && ReferencesToCheck_ && !OrdersWrittenBack(bytes, *AppAt(result)))
    AppAt(result)->DamagedSource = fileName;
  if (result < 0) {
    c.LogPrn.Print("Не удалось загрузить приложение!");
    // A refused identifier has said so already.
    if (!LoadError.empty() && !IdentifierRefused_) c.LogPrn.Print(LoadError);
  }
  return result;
}

bool TZantAppFile::OrdersWrittenBack(std::string_view bytes, TApp &app) {
  std::string saved;
  try {
    saved = AppText(app, false);
  } catch (...) {
    Doc.Done();
    return false;
  }
  Doc.Done();
  TJSONDoc file, own;
  try {
    file.LoadFromText(bytes);
    own.LoadFromText(saved);
  } catch (...) {
    return false;
  }
  return file.Root() != nullptr && own.Root() != nullptr && OrdersKept(*file.Root(), *own.Root());
}

std::string TZantAppFile::RefusalCause() const {
  // Where the reading stood names the element; the processor's name is gone with it after.
  const std::vector<std::string> path = Doc.Path();
  // A fault from below the reader (memory, the library) still reads as an error to the user.
  std::string cause = AsError(CurrentErrorText());
  // A member of the header names the application as its place.
  if (!path.empty() || cause.rfind("Ошибка чтения", 0) == 0) cause += " (" + PlaceText(path, {}) + ")";
  return cause;
}

std::string TZantAppFile::ReadBack(std::string_view text, const std::string &fileName,
                                   std::vector<std::string> &readerLosses) {
  Context &c = ctx();
  // What a load touches beyond its own application goes back as it was: the cursor, the
  // process-wide settings a preparation sets, the colours new processors draw, the sinks.
  const auto cursor =
      std::make_tuple(AppIndex, ProcIndex, PVIndex, ItemIndex, ServerIndex, LinkIndex, WDIndex);
  TApp *const writing = App_;
  const std::int32_t version = ReadVersion_, losses = ReadLosses_;
  std::vector<std::string> lossLines = LoadLosses;
  const std::int32_t fullReset = c.FullElementReset;
  const double samplePeriod = c.SamplePeriod;
  const bool solverReady = c.SolverReady;
  const std::minstd_rand colours = c.SeriesColorEngine;
  std::string cause;
  {
    SinksSilenced quiet;
    // Outside the list of open applications: no identifier is taken, none is refused as loaded.
    auto app = std::make_unique<TApp>();
    AppIndex = -1;
    App_ = app.get();
    ReadLosses_ = 0;
    LoadLosses.clear();
    try {
      Doc.Init();
      if (!Doc.LoadFromText(text)) throw Error(NoDocument);
      ReadAppIdentity(Doc, *app);
      ReadBody(*app, fileName);
      readerLosses.assign(LoadLosses.begin(),
                          LoadLosses.begin() + static_cast<std::ptrdiff_t>(ReaderLossLines_));
    } catch (...) {
      cause = RefusalCause();
    }
    Doc.Done();
    app.reset();
  }
  std::tie(AppIndex, ProcIndex, PVIndex, ItemIndex, ServerIndex, LinkIndex, WDIndex) = cursor;
  App_ = writing;
  ReadVersion_ = version;
  ReadLosses_ = losses;
  LoadLosses = std::move(lossLines);
  c.FullElementReset = fullReset;
  c.SamplePeriod = samplePeriod;
  c.SolverReady = solverReady;
  c.SeriesColorEngine = colours;
  return cause;
}

std::int32_t TZantAppFile::ReadApp(const std::string &fileName) {
  AppIndex = NewApp();
  App_ = AppAt(AppIndex);
  TApp &app = *App_;
  ReadAppIdentity(Doc, app);
  if (const TApp *holder = AppWithID(app.ID, &app)) {
    LoadError = AlreadyOpenText(*holder);
    IdentifierRefused_ = true;
    ctx().LogPrn.Print(LoadError);
    DeleteApp(AppIndex);
    AppIndex = -1;
    App_ = nullptr;
    return -1;
  }
  ReadBody(app, fileName);
  return AppIndex;
}

void TZantAppFile::ReadBody(TApp &app, const std::string &fileName) {
  HighOrders_.clear();
  ReadVersion_ = ReadAppHeader(Doc, app);
  // A counter outside the Orders a load keeps starts again from the Orders read.
  if (app.OrderN < 0 || app.OrderN > MaxReadOrder) app.OrderN = 0;
  ReportDrops({});
  if (Doc.FindArray("Procs")) {
    const std::int32_t count = Doc.ItemCount;
    for (std::int32_t k = 0; k < count; ++k) {
      ProcIndex = k;
      Doc.SelectItem(k);
      ReadProc();
    }
    Doc.LeaveArray();
  }
  ReportDrops({});
  ProcIndex = PVIndex = ItemIndex = ServerIndex = LinkIndex = WDIndex = -1;
  app.filestr = fileName;
  CarryHighOrders(app);
  RepairOrders(app);
  app.PrepareNeeded = true;
  {
    // Preparing the elements also takes their dynamic state from their stored initial texts.
    FullElementResetGuard restart;
    app.PrepareRun();
  }
  // What the reader dropped or changed; a reference found pointing nowhere below is written back as
  // it was read, so it alone leaves nothing of the file to keep.
  const bool fileNotKept = ReadLosses_ > 0;
  ReaderLossLines_ = LoadLosses.size();
  for (const auto &p : app.Processors) {
    p->ResetToStart();
    // A reference the load left pointing nowhere, or a formula it left unable to calculate, was
    // told by the preparation: the load lost what it stood for.
    for (std::string &line : ReferenceFaults(*p)) {
      ++ReadLosses_;
      LoadLosses.push_back(std::move(line));
    }
  }
  // The first save over a file the reader could not keep whole keeps it beside the repaired one.
  app.DamagedSource = fileNotKept ? fileName : std::string();
  ReferencesToCheck_ = !fileNotKept && ReadLosses_ > 0;
  // The preparation's lines first; a load that lost something ends saying so all the same.
  if (!app.MessageText.empty()) ctx().LogPrn.Print(PreparationReport(app.MessageText));
  if (ReadLosses_ > 0)
    ctx().LogPrn.Print("Приложение загружено с ошибками!");
  else if (app.MessageText.empty())
    ctx().LogPrn.Print("Приложение загружено!");
  if (ctx().ExtraChecks) {
    app.SetAllInactive();
    app.RunN = 1;
    PrepareForExtraChecks(app);
  } else {
    app.SetAllActive();
  }
}

template <class Read> bool TZantAppFile::Guarded(const char *message, Read read) {
  const std::int32_t level = Doc.Level;
  try {
    read();
    return true;
  } catch (const Error &e) {
    LastFault_ = {Doc.Path(), e.what()};
    while (Doc.Level > level && Doc.LeaveArray()) {
    }
    ctx().CalcPrn.Print(message);
    return false;
  }
}

std::string TZantAppFile::PlaceText(const std::vector<std::string> &path, const std::string &itemName) const {
  if (path.empty()) return "приложение";
  std::string place;
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0) place += ", ";
    if (k == 0 && App_ != nullptr && ProcIndex >= 0 && ProcIndex < App_->ProcCount()) {
      place += "процессор \"" + App_->Processors[static_cast<std::size_t>(ProcIndex)]->Name + "\"";
      continue;
    }
    place += path[k];
    if (k == 1 && !itemName.empty()) place += " \"" + itemName + "\"";
  }
  return place;
}

void TZantAppFile::ReportLoss(const std::vector<std::string> &path, const std::string &itemName,
                              const std::string &what) {
  ++ReadLosses_;
  LoadLosses.push_back("Ошибка чтения: " + PlaceText(path, itemName) + ": " + what);
  ctx().LogPrn.Print(LoadLosses.back());
}

void TZantAppFile::ReportDrops(const std::string &itemName) {
  for (const TJSONDrop &d : Doc.TakeDrops())
    ReportLoss(d.Path, itemName,
               "ключ \"" + d.Key + "\" не прочитан: значение — " + d.Found + ", а не " + d.Wanted);
}

void TZantAppFile::ReportFault(const std::string &itemName, const std::string &outcome) {
  ReportDrops(itemName);
  ReportLoss(LastFault_.Path, itemName, BareCause(LastFault_.Cause) + "; " + outcome);
}

void TZantAppFile::ReadProc() {
  TApp &app = CurrentApp();
  TProc &p = *app.CreateProcessor();
  if (!Guarded("Ошибка чтения параметров процессора!", [&] { ReadProcessor(Doc, p); }))
    ReportFault({}, "остальные параметры процессора пропущены");
  ReportDrops({});
  Register(app, p);

  // Variables first: everything else refers to them. A failed one is removed again, unregistered.
  ReadItems(
      p, "PVs", ctVar, PVIndex, "Ошибка чтения параметров переменной!",
      [&](TZantComponent &c, bool ok) {
        auto &v = static_cast<TVar &>(c);
        if (ok) {
          Register(app, v);
          return;
        }
        app.ForgetComponent(&v);
        p.Vars.pop_back();
      },
      [&](TZantComponent &c) { ReadVariable(Doc, static_cast<TVar &>(c)); }, false);
  const bool current = ReadVersion_ == FileLayoutVersion;
  ReadItems(
      p, "VarSets", ctVarSet, ItemIndex,
      current ? "Ошибка чтения параметров набора переменных 3!"
              : "Ошибка чтения параметров набора переменных!",
      [&](TZantComponent &c, bool) { Register(app, c); },
      [&](TZantComponent &c) { ReadVarSet(Doc, static_cast<TVarSet &>(c), ReadVersion_); });
  ReadServers(p);
  ReadItems(
      p, "EFs", ctEF, ItemIndex, "Ошибка чтения параметров косвенного измерения!",
      [&](TZantComponent &c, bool) { Register(app, c); },
      [&](TZantComponent &c) { ReadFormula(Doc, static_cast<TEF &>(c), ReadVersion_); });
  TuneElementsMet met;
  ReadItems(
      p, "TUNs", ctTune, ItemIndex, "Ошибка чтения параметров конфигурации!",
      [&](TZantComponent &c, bool) {
        auto &t = static_cast<TTune &>(c);
        // Read or failed, a tune has every element its rows use.
        CompleteTuneElements(t);
        Register(app, c);
        // The keys lost first: an element may be lost through one of them (a flag row).
        ReportDrops(t.Name);
        for (const std::string &what : LostTuneElements(t, met))
          ReportLoss(Doc.Path(), t.Name, what + "; " + Dropped);
      },
      [&](TZantComponent &c) { ReadTune(Doc, static_cast<TTune &>(c), &met); });
  ReadItems(
      p, "RuleSets", ctRuleSet, ItemIndex, "Ошибка чтения параметров набора правил!",
      [&](TZantComponent &c, bool) { Register(app, c); },
      [&](TZantComponent &c) { ReadRuleSet(Doc, static_cast<TRuleSet &>(c)); });
  ReadItems(
      p, "Scripts", ctScript, ItemIndex, "Ошибка чтения параметров скрипта!",
      [&](TZantComponent &c, bool) { Register(app, c); },
      [&](TZantComponent &c) { ReadScript(Doc, static_cast<TScript &>(c), ReadVersion_); });
  ReportDrops({});
}

void TZantAppFile::Register(TApp &app, TZantComponent &c) {
  const TZantComponent *holder = nullptr;
  if (c.Order > MaxReadOrder) {
    // An Order near the counter's top is replaced after reading, so adds never run out; until then
    // the component keeps it, so that what is read later still finds it.
    for (const auto &[high, order] : HighOrders_)
      if (order == c.Order) holder = high;
    if (holder == nullptr) {
      HighOrders_.emplace_back(&c, c.Order);
      return;
    }
  } else if (c.Order > 0) {
    holder = app.ComponentByOrder(c.Order);
  }
  if (holder != nullptr && holder != &c) {
    // The registry gives the Order to the first holder; what refers to it reaches that one only.
    ReportLoss(Doc.Path(), c.Name,
               "порядковый номер " + IntToText(c.Order) + " уже занят (" + holder->Name +
                   "): компоненту дан новый номер, ссылки с этим номером относятся к " + holder->Name);
    c.SetOrder(-1);
    return;
  }
  // Every Order read raises the counter, so the Orders repair hands out later never meet one.
  app.RaiseOrderCounter(c.Order);
  app.RegisterComponent(&c);
}

template <class Done, class Read>
void TZantAppFile::ReadItems(TProc &p, const char *key, TComponentType type, std::int32_t &cursor,
                             const char *message, Done done, Read read, bool keptOnFailure) {
  if (!Doc.FindArray(key)) return;
  const std::int32_t count = Doc.ItemCount;
  for (std::int32_t k = 0; k < count; ++k) {
    cursor = k;
    // An element that is no object fails before anything is made.
    if (!Guarded(message, [&] { Doc.SelectItem(k); })) {
      ReportFault({}, Dropped);
      continue;
    }
    // Outside the handler: a component that cannot be made fails the whole load.
    TZantComponent &c = *p.AddComponent(type);
    const bool ok = Guarded(message, [&] { read(c); });
    // The name as read, before a failed component goes.
    const std::string name = c.Name;
    done(c, ok);
    if (ok)
      ReportDrops(name);
    else
      ReportFault(name, keptOnFailure ? PartlyRead : Dropped);
  }
  Doc.LeaveArray();
}

void TZantAppFile::ReadServers(TProc &p) {
  const bool had = Doc.FindArray("Servers");
  if (had) {
    const std::int32_t count = Doc.ItemCount;
    for (std::int32_t k = 0; k < count; ++k) {
      Doc.SelectItem(k);
      // An unknown kind, or one that cannot be made, fails the whole load.
      const std::uint8_t kind = ReadServerProtocol(Doc);
      if (kind == 0) throw Error("Ошибка: у сервера нет протокола или он неизвестен");
      const std::int32_t s = p.AddServer(kind);
      if (s < 0) throw Error("Ошибка: сервер не создан");
      ServerIndex = s;
      TOPCServer &server = *p.Servers[static_cast<std::size_t>(s)];
      const bool ok = Guarded("Ошибка чтения параметров сервера!", [&] {
        ReadServer(Doc, server);
        if (Doc.FindArray("Links")) {
          for (LinkIndex = 0; LinkIndex < Doc.ItemCount; ++LinkIndex) {
            Doc.SelectItem(LinkIndex);
            ReadOneLink(p, s, server.Alias);
          }
          Doc.LeaveArray();
        }
        if (Doc.FindArray("WatchDogs")) {
          for (WDIndex = 0; WDIndex < Doc.ItemCount; ++WDIndex) {
            Doc.SelectItem(WDIndex);
            p.AddWDLink();
            bool kept = false;
            try {
              kept = ReadWDLink(Doc, *p.WDLinks.back(), s);
            } catch (...) {
              p.WDLinks.pop_back();
              throw;
            }
            if (!kept) {
              p.WDLinks.pop_back();
              ReportLoss(Doc.Path(), server.Alias, "у сторожа нет переменной; " + std::string(Dropped));
            }
          }
          Doc.LeaveArray();
        }
        if (Doc.FindArray("WDProc")) {
          if (Doc.ItemCount > 0) {
            Doc.SelectItem(0);
            ReadWDProc(Doc, p, s);
          }
          Doc.LeaveArray();
        }
      });
      if (ok)
        ReportDrops(server.Alias);
      else
        ReportFault(server.Alias, "элемент пропущен, остаток сервера не прочитан");
    }
    Doc.LeaveArray();
  }
  FinishServers(p, had);
  // A failed cross link fails the whole load (after it is removed).
  if (Doc.FindArray("CrossLinks")) {
    for (LinkIndex = 0; LinkIndex < Doc.ItemCount; ++LinkIndex) {
      Doc.SelectItem(LinkIndex);
      ReadOneLink(p, -1, {});
      ReportDrops({});
    }
    Doc.LeaveArray();
  }
}

void TZantAppFile::ReadOneLink(TProc &p, std::int32_t serverIndex, const std::string &serverName) {
  p.AddLink();
  bool kept = false;
  try {
    kept = ReadLink(Doc, *p.Links.back(), serverIndex);
  } catch (...) {
    p.Links.pop_back();
    throw;
  }
  if (kept) return;
  p.Links.pop_back();
  ReportLoss(Doc.Path(), serverName, "у связи нет компонента; " + std::string(Dropped));
}

void TZantAppFile::CarryHighOrders(TApp &app) {
  // Every Order read lies below the counter by now: the new ones meet none of them.
  for (const auto &[c, old] : HighOrders_) {
    app.RegisterNew(c);
    MoveOrderReferences(app, old, c->Order);
  }
  HighOrders_.clear();
}

void TZantAppFile::RepairOrders(TApp &app) {
  for (const auto &proc : app.Processors) {
    TProc &p = *proc;
    app.RaiseOrderCounter(p.Order);
    RaiseCounter(app, p.VarSets);
    RaiseCounter(app, p.Tunes);
    RaiseCounter(app, p.EFs);
    RaiseCounter(app, p.Mnemos);
    RaiseCounter(app, p.RuleSets);
    RaiseCounter(app, p.Scripts);
    RaiseCounter(app, p.Vars);
    if (p.Order <= 0) app.RegisterNew(&p);
    // The heartbeat belongs to this processor, under whatever Order it ends with.
    p.WDProc->SetProcOrder(p.Order);
    for (const auto &set : p.VarSets) {
      if (set->Order > 0) continue;
      app.RegisterNew(set.get());
      for (const auto &l : p.Links)
        if (l->ComponentType == ctVarSet) l->SetComponentOrder(set->Order);
      // Without a tune there is nothing to bind: the set is repaired all the same.
      if (!p.Tunes.empty()) p.Tunes.front()->AssociatedVSOrder = set->Order;
    }
    RenumberInvalid(app, p.Tunes);
    RenumberInvalid(app, p.EFs);
    RenumberInvalid(app, p.Mnemos);
    RenumberInvalid(app, p.RuleSets);
    RenumberInvalid(app, p.Scripts);
    RenumberInvalid(app, p.Vars);
  }
}

void TZantAppFile::PrepareForExtraChecks(TApp &app) {
  for (const auto &proc : app.Processors) {
    TProc &p = *proc;
    // The period in minutes becomes a count of one-second steps, halves to even.
    const std::int64_t steps = RoundToInt(60.0 * p.procperiod);
    p.procperiodsteps = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        steps, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    p.ProcTimer = p.procperiodsteps;
    p.SetStatus(0);
    auto sleep = [](TZantComponent &c) {
      c.SetActMode(cmInactive);
      c.SetReqMode(cmInactive);
      c.SetStatus(0);
    };
    for (const auto &s : p.VarSets)
      sleep(*s);
    for (const auto &f : p.EFs)
      sleep(*f);
    for (const auto &v : p.Vars) {
      v->SetReqMode(v->Role == vrDV ? cmActive : cmInactive);
      v->SetStatus(0);
    }
    for (const auto &s : p.Scripts) {
      s->ActMode = cmActive;
      s->ReqMode = cmActive;
    }
    p.ResetKpi();
    if (HasNoUsableModel(p)) p.NoModel = true;
  }
}

} // namespace zr
