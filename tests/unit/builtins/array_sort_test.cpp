// The orders of QSORT and GETDIR: the natural order of texts and the
// quicksort that places the elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/builtins/arrays/natural_order.h"
#include "engine/builtins/arrays/qsort.h"
#include "engine/common/utf.h"

namespace orba::builtins {
namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(NaturalOrder, ComparesDigitRunsByValueAndLettersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"file2", "file10", -1},
      {"file10", "file9", 1},
      {"a", "B", -1},
      {"abc", "ABD", -1},
      {"x100y", "x20y", 1},
      {"x20y2", "x20y10", -1},
      {"file", "file1", -1},         // a prefix first
      {"a_b", "a1", -1},             // punctuation before digits
      {"a1", "ab", -1},              // digits before letters
      {"1", "01", -1},               // equal values: fewer zeros first
      {"a", "A", -1},                // equal without case: lower case first
      {"", "", 0},
      {"same10", "same10", 0},
      {"99999999999999999999999", "100000000000000000000000", -1},  // longer than 64 bits
      {"0000", "0", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareNatural(U16(c.a), U16(c.b))), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareNatural(U16(c.b), U16(c.a))), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, IsATotalOrderOnAMixedSample) {
  const std::vector<std::u16string> names = {u"a10", u"A2", u"a02", u"a2", u"b", u"_x", u"1", u"01", u"10",
                                             u"a", u"A", u"a-1", u"ä", u"Z9z", u"z10Z"};
  for (const auto& x : names)
    for (const auto& y : names)
      for (const auto& z : names) {
        if (CompareNatural(x, y) < 0 && CompareNatural(y, z) < 0) {
          EXPECT_LT(CompareNatural(x, z), 0);
        }
      }
}

// Sorting positions with QuickSortOrder puts the keys in order.
std::vector<int> SortedBy(const std::vector<int>& keys) {
  const std::vector<size_t> order =
      QuickSortOrder(keys.size(), [&](size_t a, size_t b) { return keys[a] < keys[b] ? -1 : (keys[a] > keys[b]); });
  std::vector<int> out;
  for (size_t i : order) out.push_back(keys[i]);
  return out;
}

TEST(QuickSortOrder, SortsEveryShape) {
  std::mt19937 random(7);
  std::vector<std::vector<int>> inputs = {{}, {1}, {2, 1}, {1, 1, 1}, {3, 1, 2, 3, 1, 2}};
  std::vector<int> ascending(1000), descending(1000), organ(1000), randomKeys(5000);
  for (int i = 0; i < 1000; ++i) {
    ascending[static_cast<size_t>(i)] = i;
    descending[static_cast<size_t>(i)] = -i;
    organ[static_cast<size_t>(i)] = i < 500 ? i : 1000 - i;
  }
  for (int& k : randomKeys) k = static_cast<int>(random() % 100);
  inputs.push_back(ascending);
  inputs.push_back(descending);
  inputs.push_back(organ);
  inputs.push_back(randomKeys);
  for (const auto& keys : inputs) {
    std::vector<int> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedBy(keys), expected);
  }
}

TEST(QuickSortOrder, StaysInRangeWithAnInconsistentComparison) {
  // A comparison that is no order at all (as mixed kinds can give) must
  // still give a permutation of the positions.
  std::mt19937 random(3);
  const size_t count = 500;
  std::vector<int> noise(count * count);
  for (int& n : noise) n = static_cast<int>(random() % 3) - 1;
  const std::vector<size_t> order =
      QuickSortOrder(count, [&](size_t a, size_t b) { return a == b ? 0 : noise[a * count + b]; });
  std::vector<size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(sorted[i], i);
}

}  // namespace
}  // namespace orba::builtins
