// orba / ORBA.exe: runs an ORBA script from the command line.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kVersion = "0.1.0";

void PrintUsage() {
  std::puts("Usage: orba SCRIPT.OBX [ARGS...]\n"
            "       orba --help | --version\n"
            "Runs an ORBA script. ARGS become PARAM_STR.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("ORBA %s\n", kVersion);
    return 0;
  }
  std::fprintf(stderr, "orba: the interpreter is not built yet\n");
  return 2;
}
