// The OPTION switches of a run. Reset at the start of every run; set by the
// precompiler from the script's OPTION statements.
#pragma once

#include <string>

namespace orba::lang {

struct ScriptOptions {
  bool explicitDeclarations = false;  // EXPLICIT
  bool sameStr = false;            // SAMESTR: CASE and comparisons keep case
  bool optPublic = false;             // OPTPUBLIC: redefining a PUBLIC is an error
  bool optFinally = false;            // OPTFINALLY: FINALLY runs also when stopped
  bool specialChar = false;           // SPECIALCHAR: "<#...>" in run-time texts stay
  bool shortCircuit = false;          // SHORTCIRCUIT
  bool onlySapi = false;              // ONLYSAPI
  bool roundValue = false;            // ROUNDVALUE: results keep all digits
  bool dialogNoForm = false;          // DLGNOFORM
  bool fixBalloon = false;            // FIXBALLOON
  std::u16string dialogTitle;         // DLGTITLE=
  int logMode = 0;                    // LOGFILE=
  bool clearLogBuffer = false;        // LOGFILE with bit 4, or LOGPATH
  std::u16string logPath;             // LOGPATH= (resolved)
  int logLines = -1;                  // LOGLINES= (-1: the setting applies)
  std::u16string defaultFontName;     // DEFAULTFONT="name,size"
  int defaultFontSize = 0;
  bool positionSet = false;           // POSITION=x,y
  int positionX = 0;
  int positionY = 0;
};

}  // namespace orba::lang
