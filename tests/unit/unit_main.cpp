// Entry point of the unit-test program. Besides GoogleTest's own flags it
// takes --source=TEXT: run only the tests defined in source files whose path
// contains TEXT. ctest runs the program once per area folder that way (once
// per file for the window tests), so that no single run comes near ctest's
// time limit on a loaded machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The GoogleTest filter that selects exactly the tests of the matching files
// (empty when there are none).
std::string FilterForSource(const std::string& source) {
  std::string filter;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (std::string(test.file()).find(source) == std::string::npos) continue;
      if (!filter.empty()) filter += ':';
      filter += std::string(suite.name()) + "." + test.name();
    }
  }
  return filter;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* const option = "--source=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], option, std::strlen(option)) != 0) continue;
    const std::string source = argv[i] + std::strlen(option);
    const std::string filter = FilterForSource(source);
    if (filter.empty()) {
      std::fprintf(stderr, "no tests are defined in a source file whose path contains \"%s\"\n", source.c_str());
      return 1;
    }
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}
