#pragma once
// The processor page's tabs "Сторож MV" and "Сторож процессора": the MV watchdog grid with its
// count, the processor watchdog grid and their commands.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/logic/DialogState.h"
#include "ui/logic/WatchdogDialogs.h"

namespace zr::ui {

class U1intf;

class WatchdogPages {
public:
  WatchdogPages(U1intf &state, FormPort &forms);

  // Plugs RefreshWatchdogs into the window's page refresh and the server commands.
  void Bind();

  WDDialog WD;
  ProcWDDialog ProcWD;
  std::string WDCountText;
  // The window shows the grids and the count again after every refresh.
  std::function<void()> Repaint;

  void RefreshWatchdogs();
  void ShowAddWatchdog();
  void ShowEditWatchdog();
  void AskDeleteWatchdog();
  void ShowProcessorWatchdog();
  // Prepares and shows the MV watchdog dialog for the pending action.
  void ShowWatchdogDialog();

private:
  U1intf &S;
  FormPort &Forms;
};

} // namespace zr::ui
