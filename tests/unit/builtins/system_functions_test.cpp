// The system built-ins' pure parts: DOSCMD's and POWERSHELL's command lines
// and output texts, KINDOFOS's OS number, and POFF's choice of system call,
// watched on a recording double so that no test shuts anything down. Under
// Wine also the processor load's source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/system/command_text.h"
#include "engine/builtins/system/os_number.h"
#include "engine/builtins/system/power_command.h"
#include "engine/common/utf.h"
#include "engine/platform/system_info.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orba::builtins::system {
namespace {

// DosCommandText trims outer blanks, drops empty lines and joins the rest with " & ". A result
// holding a blank or a parenthesis is wrapped in quotes, while "dir" needs none and empty input
// stays empty. The Program Files case already starts and ends with a quote and comes back
// unchanged.
TEST(DosCommand, LinesAreJoinedAndTextsWithBlanksQuoted) {
  struct Case {
    std::u16string command;
    std::u16string text;
  };
  const Case cases[] = {
      {u"dir", u"dir"},
      {u"  dir /b  ", u"\"dir /b\""},
      {u"echo one\r\n\r\n  echo two  \r\n", u"\"echo one & echo two\""},
      {u"a\nb", u"\"a & b\""},
      {u"(x)", u"\"(x)\""},
      {u"\"\"C:\\Program Files\\x.exe\" arg\"", u"\"\"C:\\Program Files\\x.exe\" arg\""},
      {u"echo \"a b\" & echo c|sort", u"\"echo \"a b\" & echo c|sort\""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCommandText(c.command), c.text) << Utf16ToUtf8(c.command);
  // DosCommandLine quotes the interpreter path, then adds /C and the text as DosCommandText forms
  // it. kDosUnicode puts /U before /C, and "dir /w" is quoted for its blank.
  EXPECT_EQ(DosCommandLine(u"C:\\W\\cmd.exe", u"dir", 0), u"\"C:\\W\\cmd.exe\" /C dir");
  EXPECT_EQ(DosCommandLine(u"C:\\W\\cmd.exe", u"dir /w", kDosUnicode | kDosExitCode),
            u"\"C:\\W\\cmd.exe\" /U/C \"dir /w\"");
}

TEST(DosCommand, OutputInUtf16OrTheCodePageWithNulsAsBlanks) {
  const std::string utf16le("\x65\x00\xE5\x65\x00\x00\x0A\x00\x21", 9);  // "e日", NUL, LF, half a unit
  // With the UTF-16 flag the bytes are read as UTF-16LE. The NUL unit becomes a blank, and the odd
  // last byte, half a unit, is dropped.
  EXPECT_EQ(DosOutputText(utf16le, true, 0), u"e日 \n");
  // Read through a code page, the NUL byte also becomes a blank.
  EXPECT_EQ(DosOutputText(std::string("a\0b", 3), false, 65001), u"a b");
}

// Each three bytes make four characters. One leftover byte gives two characters and "==", and two
// give three characters and "=". The bytes FF FE 00 check the "/" character for high bits and that
// a zero byte still encodes.
TEST(Base64, EncodesAsTheStandardAlphabetWithPadding) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""}, {"f", u"Zg=="}, {"fo", u"Zm8="}, {"foo", u"Zm9v"}, {"foobar", u"Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), u"//4A"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text);
}

// By default the command becomes UTF-16LE bytes, Base64-encoded after -EncodedCommand.
// kPowerShellAsWritten passes the text unchanged. kPowerShellUtf8 then adds kPowerShellUtf8Prefix
// in front only when the last argument is true, which is the capturing case the test name refers
// to.
TEST(PowerShellCommand, EncodedUnlessAsWrittenAndTheUtf8PrefixOnlyWhenCapturing) {
  // "dir" as UTF-16LE: 64 00 69 00 72 00.
  EXPECT_EQ(PowerShellArguments(u"dir", 0, true), u"-EncodedCommand ZABpAHIA");
  EXPECT_EQ(PowerShellArguments(u"dir", kPowerShellAsWritten, true), u"dir");
  EXPECT_EQ(PowerShellArguments(u"dir", kPowerShellAsWritten | kPowerShellUtf8, true),
            std::u16string(kPowerShellUtf8Prefix) + u"dir");
  EXPECT_EQ(PowerShellArguments(u"dir", kPowerShellAsWritten | kPowerShellUtf8, false), u"dir");
}

TEST(PowerShellCommand, OutputTextLosesThePrefixTheMarkAndLoneLineFeeds) {
  const std::string utf8 = "\xEF\xBB\xBF" "received: [Console]::OutputEncoding=[Text.Encoding]::UTF8;x\n"
                           "Gr\xC3\xBC\xC3\x9F" "e\r\nend\n";
  // The byte order mark goes, and so does the echoed prefix, even in the middle of the line after
  // "received: ". Each lone line feed becomes CR LF, and a CR LF already there is not doubled.
  EXPECT_EQ(PowerShellOutputText(utf8, kPowerShellUtf8), u"received: x\r\nGrüße\r\nend\r\n");
  // Without option 2 the prefix stays; bytes that are no UTF-8 are ANSI.
  EXPECT_EQ(PowerShellOutputText("[Console]::OutputEncoding=[Text.Encoding]::UTF8;\n", 0),
            u"[Console]::OutputEncoding=[Text.Encoding]::UTF8;\r\n");
  // A NUL byte becomes a blank here, as in DOS output.
  EXPECT_EQ(PowerShellOutputText(std::string("a\0\n", 3), 0), u"a \r\n");
  // Only the first two characters are checked, since how byte FF reads depends on the ANSI code
  // page in force.
  EXPECT_EQ(PowerShellOutputText("ab\xFF", 0).substr(0, 2), u"ab");
}

// Each row gives the major and minor version, the workstation flag, and the number OsNumber must
// return. The flag matters for 6.0, 6.1, 6.2 and 10.0 but not for 6.3. Some rows share a number:
// 6.1 server and 6.0 server both give 21, and 10.0 server and 10.1 both give 31.
TEST(OsNumber, EveryWindowsGeneration) {
  struct Case {
    uint32_t major, minor;
    bool workstation;
    uint32_t number;
  };
  const Case cases[] = {
      {4, 0, true, 11},  {5, 0, true, 12},  {5, 1, true, 13},  {5, 2, false, 14}, {6, 0, true, 20},
      {6, 0, false, 21}, {6, 1, true, 22},  {6, 1, false, 21}, {6, 2, true, 23},  {6, 2, false, 24},
      {6, 3, true, 25},  {6, 3, false, 25}, {6, 4, true, 26},  {10, 0, true, 30}, {10, 0, false, 31},
      {10, 1, true, 31}, {11, 0, true, 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsNumber(c.major, c.minor, c.workstation), c.number) << c.major << "." << c.minor << " " << c.workstation;
}

// Records every call POFF makes.
class RecordingPower final : public platform::PowerControl, public PowerHost {
 public:
  // Every call except pumping and sleeping, in the order made. One object serves as both
  // interfaces, so calls to either one interleave in this single list.
  std::vector<std::string> calls;
  // Counted rather than recorded, so the expected call lists hold no pump or sleep entries.
  int pumps = 0;
  // The sum of all milliseconds asked for, not the number of sleeps.
  int slept = 0;

  // Every fake here that returns a result returns true, so the tables cover only the success
  // paths.
  bool EnableShutdownPrivilege() override {
    calls.push_back("privilege");
    return true;
  }
  bool SetSuspendState(bool hibernate, bool force) override {
    calls.push_back(std::string(hibernate ? "hibernate" : "sleep") + (force ? " forced" : ""));
    return true;
  }
  void BroadcastSystemCommand(unsigned command, intptr_t parameter) override {
    calls.push_back("broadcast " + std::to_string(command) + " " + std::to_string(parameter));
  }
  void RequireDisplay() override { calls.push_back("display"); }
  bool EndSession(unsigned flags) override {
    calls.push_back("end session " + std::to_string(flags));
    return true;
  }
  void PumpMessages() override { ++pumps; }
  void SleepMs(int milliseconds) override { slept += milliseconds; }
  void StopScript() override { calls.push_back("stop"); }
  void RequestRerun() override { calls.push_back("rerun"); }
};

// The same double is passed as both the PowerControl and the PowerHost, and every row starts with
// the privilege. Hibernate, sleep, monitor and screen-saver bits record no stop. Rerun, power off,
// shutdown, reboot and log off stop the script first. "rerun" follows only for the rerun bit with
// rerun true; kPowerOff ignores that flag. The force bit turns log off's 0 into 4.
TEST(PowerCommand, EachBitChoosesItsCallAfterThePrivilege) {
  struct Case {
    int64_t command;
    bool rerun;
    std::vector<std::string> calls;
  };
  // Monitor bits broadcast this command with 1 for low, 2 for off and -1 for on. Turning the
  // monitor on also asks for the display afterwards.
  const std::string monitor = "broadcast " + std::to_string(platform::kSysCommandMonitorPower);
  const Case cases[] = {
      {kPowerHibernate, false, {"privilege", "hibernate"}},
      {kPowerHibernate | kPowerForce, false, {"privilege", "hibernate forced"}},
      {kPowerSleep | kPowerForce, false, {"privilege", "sleep forced"}},
      {kPowerHibernate | kPowerSleep, false, {"privilege", "hibernate"}},  // the first rule wins
      {kPowerMonitorLow, false, {"privilege", monitor + " 1"}},
      {kPowerMonitorOff, false, {"privilege", monitor + " 2"}},
      {kPowerMonitorOn, false, {"privilege", monitor + " -1", "display"}},
      {kPowerScreenSaver, false, {"privilege", "broadcast " + std::to_string(platform::kSysCommandScreenSave) + " 0"}},
      {kPowerRerunScript, false, {"privilege", "stop"}},
      {kPowerRerunScript, true, {"privilege", "stop", "rerun"}},
      {0, false, {"privilege", "stop", "end session 9"}},  // 0 is P_POWEROFF
      {kPowerOff, true, {"privilege", "stop", "end session 9"}},
      {kPowerShutdown, false, {"privilege", "stop", "end session 1"}},
      {kPowerReboot | kPowerForce, false, {"privilege", "stop", "end session 6"}},
      {kPowerLogOff, false, {"privilege", "stop", "end session 0"}},
      {kPowerLogOff | kPowerForce, false, {"privilege", "stop", "end session 4"}},
      {int64_t{1} << 20, false, {"privilege", "stop", "end session 0"}},  // a higher bit logs off
  };
  for (const Case& c : cases) {
    // A fresh double per case, so no call list carries over to the next case.
    RecordingPower power;
    RunPowerCommand(c.command, c.rerun, power, power);
    EXPECT_EQ(power.calls, c.calls) << c.command;
  }
  // Around a suspend: messages before, six rounds of 20 ms after.
  RecordingPower power;
  RunPowerCommand(kPowerSleep, false, power, power);
  // The expected total is 50 pumps plus 120 more, and 120 ms slept in all, which is six times 20
  // ms.
  EXPECT_EQ(power.pumps, 50 + 6 * 20);
  EXPECT_EQ(power.slept, 120);
}

#ifdef _WIN32
// Wine's ntdll exports wine_get_version and Windows' does not, so finding the export tells the two
// apart.
bool RunsOnWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(ProcessorLoad, MeasuresBetweenTwoSamples) {
  std::unique_ptr<platform::ProcessorLoad> load = platform::OpenProcessorLoad();
  // Percent stays negative until two samples exist.
  EXPECT_LT(load->Percent(), 0);  // one sample is not enough
  ASSERT_TRUE(load->Sample());
  // The 300 ms between samples gives the load a span to measure, and the result must lie between 0
  // and 100.
  Sleep(300);
  ASSERT_TRUE(load->Sample());
  const double percent = load->Percent();
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  // Wine's performance counter holds only zeros: the processor times answer.
  if (RunsOnWine()) EXPECT_STREQ(load->Source(), "processor times");
}
#endif

}  // namespace
}  // namespace orba::builtins::system
