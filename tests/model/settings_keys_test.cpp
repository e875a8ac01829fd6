// Every row of a shipped settings file must name a parameter key of its component kind, or be one
// of the few rows that the kind keeps for display only. Keys without a row are allowed.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/TestFolders.h"

namespace {

// The parameter keys each component kind answers, lower-cased.
// clang-format off
const std::set<std::string> kVarKeys = {
    "name", "unitstr", "comment", "order", "io", "role", "eventtype", "hidden", "value", "valuestatus",
    "procvalue", "calcvalue", "oldvalue", "corrvalue", "ssvalue", "sv", "ev", "limitmin", "limitmax",
    "softdeltamin", "softdeltamax", "limited", "trendmin", "trendmax", "controlmin", "controlmax",
    "controll", "controlh", "validhl", "validll", "move", "maxmoveup", "maxmovedown", "minmove",
    "movecontrol", "timelimit", "timelimitleft", "optimizationdirect", "penalty", "predictionvalue",
    "predictionerror", "predictionraw", "innovation", "innovationrate", "bias", "predictioncontrol",
    "calibrationhilimitaction", "calibrationlolimitaction", "calibrationhilimit", "calibrationlolimit",
    "maxinnovationsize", "average", "averagetime", "alarmh", "alarml", "actmode", "reqmode", "priority",
    "prioritycv", "xfactor", "tr", "deviationhi", "deviationlow", "validatetime", "labmode", "labperiod",
    "lableft", "lablastvalue", "labtime", "calibrationmaxlimit", "kalman", "kalmanspeed",
    "calibrationstatus", "averagecontrol", "hlcontrol", "llcontrol", "limitstatus", "wdstatus",
    "healthstatus", "mvoutput", "outputerror", "outputerroraction", "varstatus", "status", "timefilter",
    "labhilimit", "lablolimit", "labvalue", "labupdatestatus", "calibrationcontrol", "servicemode",
    "labvalidationstatus", "labupdaterequest", "flaglimitdev", "labupdatetime", "oldcorrvalue",
    "procaverage", "calcaverage", "corraverage", "oldprocaverage", "oldcalcaverage", "oldcorraverage",
    "ssdetected", "initvalue", "signalsimtype", "signalsima", "signalsimt1", "signalsimt2", "signalsima0",
    "ssedge", "testopcvalue", "predictionssvalue", "predictiont", "x", "y", "wdaction", "dborder",
    "timerfreze", "timeracceleration", "labcalibrationoldval"
};
// Keys of the kind checked against p2vs.ini. Like the other sets it is written in lower case,
// because every row key passes through Fold before the lookup.
const std::set<std::string> kVarSetKeys = {
    "name", "comment", "order", "actmode", "reqmode", "status", "varn", "cvn", "mvn", "dvn", "povn",
    "uvn", "kpivs", "vsessential"
};
// Keys of the kind checked against p2proc.ini.
const std::set<std::string> kProcKeys = {
    "name", "comment", "order", "actmode", "reqmode", "status", "procid", "goproc", "procperiod",
    "procperiodsteps", "efn", "vsn", "tunn", "rsn", "mnemon", "scriptn", "pvn", "initinnotozero", "vescv",
    "penalty", "kpipr", "recalcon", "servern", "linkn", "wdnum", "opcmode", "opcrefresh", "isalivetag",
    "itisalivetag", "isalive", "heisalive", "alivetime", "wdserverid", "controlmode", "vsid", "vsorder"
};
// Keys of the kind checked against p2ef.ini. "order" is absent here, which is why that file lists
// it as a display row.
const std::set<std::string> kFormulaKeys = {
    "name", "comment", "optimizationdirect", "optimizationactive", "pvnum", "c", "output", "outputid",
    "outputorder", "typ", "eftyp", "status", "actmode", "reqmode", "expression", "pvid", "pvorder",
    "ctrl", "k", "tau"
};
// Keys of the kind checked against p2rs.ini. That case lists no display rows, so each of its rows
// must be one of these seven.
const std::set<std::string> kRuleSetKeys = {
    "name", "comment", "order", "active", "actmode", "reqmode", "nrule"
};
// clang-format on

std::string Fold(std::string text) {
  // Lower-cases only the ASCII letters A to Z, one byte at a time. Every other byte, including the
  // bytes of multi-byte UTF-8 letters, passes unchanged, so "ActMode" becomes "actmode".
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Returns the folded key of each row of a settings file, in file order with repeats kept. The key
// is the text before the first '|', or the whole line when it has none, so "Value|x|0|ra" gives
// "value".
std::vector<std::string> RowKeys(const std::string &fileName) {
  // Binary mode leaves line ends untranslated. The '\r' of a CRLF end stays in the line, after the
  // first '|' of a row.
  std::ifstream in(std::string(ZR_SETTINGS_DIR) + "/" + fileName, std::ios::binary);
  // A missing file records a failure, but the function goes on and returns an empty list, which
  // the caller flags once more.
  EXPECT_TRUE(in) << fileName;
  std::vector<std::string> keys;
  // Empty lines and every line starting with '/', such as the leading comment, are not rows.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '/') keys.push_back(Fold(line.substr(0, line.find('|'))));
  return keys;
}

// For each file, every row key must be a key of its kind or a listed display row. The listed
// display rows must also be exactly the keyless rows found.
TEST(SettingsKeys, EveryRowIsAKeyOfItsKindOrAListedDisplayRow) {
  struct Case {
    std::string file;
    // Refers to one of the namespace-level sets rather than holding a copy.
    const std::set<std::string> &keys;
    // Rows the kind keeps for display only. They are matched exactly, so a listed name that gains
    // a key or leaves the file fails the test.
    std::set<std::string> rowsWithoutKey;
  };
  const Case cases[] = {
      {"p2var.ini", kVarKeys, {"fv", "trajectory", "oldprocvalue", "oldcalcvalue"}},
      {"p2vs.ini", kVarSetKeys, {"dborder", "timerwaitingvs"}},
      {"p2proc.ini",
       kProcKeys,
       {"pvordern", "curalivetime", "timestep", "controllimout", "optdirectchanged", "dborder", "proctimer",
        "timerwaitingactivevs", "lasttimecalc"}},
      {"p2ef.ini", kFormulaKeys, {"order", "dborder", "outputdbid"}},
      {"p2rs.ini", kRuleSetKeys, {}},
  };
  for (const auto &c : cases) {
    // Tags every failure of this pass with the file name.
    SCOPED_TRACE(c.file);
    const auto rows = RowKeys(c.file);
    EXPECT_FALSE(rows.empty());
    // Distinct keyless rows; a key repeated in the file counts once.
    std::set<std::string> keyless;
    for (const auto &key : rows) {
      if (c.keys.count(key)) continue;
      // An unlisted keyless row fails here with its name and is still collected, so the exact
      // comparison below reports it too.
      EXPECT_TRUE(c.rowsWithoutKey.count(key)) << "row without a key: " << key;
      keyless.insert(key);
    }
    // The exceptions stay exact: each is a row of the file and really has no key.
    EXPECT_EQ(keyless, c.rowsWithoutKey);
  }
}

} // namespace
