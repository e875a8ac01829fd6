#pragma once
// The one application-file object: saves an application to its ".json" file after the pre-save
// check, and loads one into a new application at the end of the list of open applications.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/uJSON.h"
#include "model/znComponent.h"

namespace zr {

class TApp;
class TProc;
class TZantComponent;

// The name a save writes: ".json" in place of another extension of the file's own name, or
// appended when it has none.
std::string AppFileName(const std::string &name);
// The line that opens what a save tells when a load of its file would lose something.
std::string SavedWithLossesText(const std::string &appName);

class TZantAppFile {
public:
  TZantAppFile();
  virtual ~TZantAppFile();
  TZantAppFile(const TZantAppFile &) = delete;
  TZantAppFile &operator=(const TZantAppFile &) = delete;

  // Runs the pre-save check, then writes the application at appIndex to AppFileName(fileName).
  // False, with the old file intact and the application unchanged, when the save failed.
  bool SaveApp(std::int32_t appIndex, const std::string &fileName);
  // The check of the application at AppIndex: what an online run lacks, printed once on LogPrn.
  // True when every processor passed; never raises.
  bool PreSaveCheck();
  // The saved text of an application: identifiers drawn as a save draws them, or, without
  // drawIdentifiers, the text a save would write with the identifiers the application holds. A
  // number this program wrote to a file other than target is not drawn again.
  std::string AppText(TApp &app, bool drawIdentifiers = true, const std::string &target = {});
  // The arrays of the processor at ProcIndex of the application at AppIndex.
  virtual void WriteProcArrays();

  // Reads the file into a new application at the end of the list: its index, -1 on failure (then
  // nothing of it is left behind).
  std::int32_t LoadApp(const std::string &fileName);
  // The same from the file's bytes; fileName becomes the application's file name.
  std::int32_t LoadAppFromText(std::string_view bytes, const std::string &fileName);
  // One element of "Procs" (selected, ProcIndex set) into a new processor of the application.
  virtual void ReadProc();

  // Why the last load refused the file (for the window's box); empty after a load that succeeded.
  std::string LoadError;
  // The "Ошибка чтения" lines of the last load, in order: what it dropped or read in part.
  std::vector<std::string> LoadLosses;
  // What a load of the file the last save wrote would drop or read in part, as that load would
  // report it; empty after a save that loads back whole and after a failed save.
  std::vector<std::string> SaveLosses;

  // The document every save and load works through.
  TJSONDoc Doc;
  // Cursor of the save or load under way: which application, processor and item.
  std::int32_t AppIndex = 0;
  std::int32_t ProcIndex = 0;
  std::int32_t PVIndex = 0;
  std::int32_t ItemIndex = 0;
  std::int32_t ServerIndex = 0;
  std::int32_t LinkIndex = 0;
  std::int32_t WDIndex = 0;

private:
  // A reading failure caught inside a component: where the document stood and what was raised.
  struct ReadFault {
    std::vector<std::string> Path;
    std::string Cause;
  };
  // Runs read; a reading failure prints message on the component sink, is kept in LastFault_ and
  // leaves the document at the level it had. Anything else goes on to the load's own guard.
  template <class Read> bool Guarded(const char *message, Read read);
  // "процессор "P1", PVs[2] "FI101"": a place in the document, with the names known for it.
  std::string PlaceText(const std::vector<std::string> &path, const std::string &itemName) const;
  // One "Ошибка чтения" line on the log for each member read as missing since the last report.
  void ReportDrops(const std::string &itemName);
  // One "Ошибка чтения" line for a component dropped or read in part (outcome says which).
  void ReportFault(const std::string &itemName, const std::string &outcome);
  void ReportLoss(const std::vector<std::string> &path, const std::string &itemName, const std::string &what);
  void KeepDamagedOriginal(TApp &app, const std::string &target);
  TApp &CurrentApp() const;
  TProc &CurrentProc() const;
  std::int32_t ReadApp(const std::string &fileName);
  // Everything after the identity: header, processors, Order repair, preparation, modes.
  void ReadBody(TApp &app, const std::string &fileName);
  // Reads a saved text as a load would, into an application outside the list, silently and with
  // no effect on the open ones: the reason it would be refused, empty when it loads. readerLosses gets
  // what the reader would drop or read in part (not the references found pointing nowhere, which
  // a save writes back as they were).
  std::string ReadBack(std::string_view text, const std::string &fileName,
                       std::vector<std::string> &readerLosses);
  // Inside a catch block: the refusal text of the fault that ended a load, "Ошибка..." and where
  // the reading stood.
  std::string RefusalCause() const;
  // Whether a save of the application just loaded from bytes writes back every Order they hold.
  bool OrdersWrittenBack(std::string_view bytes, TApp &app);
  void Register(TApp &app, TZantComponent &c);
  // keptOnFailure: a component that fails half way stays, as read so far; otherwise done removes it.
  template <class Done, class Read>
  void ReadItems(TProc &p, const char *key, TComponentType type, std::int32_t &cursor, const char *message,
                 Done done, Read read, bool keptOnFailure = true);
  void ReadServers(TProc &p);
  void ReadOneLink(TProc &p, std::int32_t serverIndex, const std::string &serverName);
  // Gives each component read with an Order above the limit a new one, and its references with it.
  void CarryHighOrders(TApp &app);
  void RepairOrders(TApp &app);
  void PrepareForExtraChecks(TApp &app);

  // The application being written or read (also one outside the list, for AppText).
  TApp *App_ = nullptr;
  std::int32_t ReadVersion_ = 3;
  // What the load under way dropped or read in part, and the last fault its guard caught.
  std::int32_t ReadLosses_ = 0;
  // How many of LoadLosses the reader itself reported, before the references the preparation found.
  std::size_t ReaderLossLines_ = 0;
  // Each identifier a save of this program has written, with the file it was written to.
  std::unordered_map<std::int32_t, std::string> DrawnFor_;
  // The load under way left references pointing nowhere and lost nothing else: whether the file
  // lost something is told by what a save would write back.
  bool ReferencesToCheck_ = false;
  // The load under way was refused for an identifier another open application holds.
  bool IdentifierRefused_ = false;
  ReadFault LastFault_;
  // The components of the load under way read with an Order above the limit, each with that Order,
  // the first holder of each such Order only: they keep it, unregistered, until CarryHighOrders.
  std::vector<std::pair<TZantComponent *, std::int32_t>> HighOrders_;
};

} // namespace zr
