/*
 * Implements QSORT. The first argument is the key array, the second an order code, and any further
 * arguments are companion arrays reordered the same way. QuickSortArrays resolves and reads each
 * array through ArrayReference, sorts a permutation of key positions with QuickSortOrder, then
 * applies that permutation to every copy and writes each one back. Only keys up to the last
 * non-EMPTY one take part, and elements past that point keep their places.
 */
#include "engine/builtins/arrays/qsort.h"

#include <algorithm>
#include <exception>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/arrays/natural_order.h"
#include "engine/common/message_language.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/data/text_compare.h"

namespace orba::builtins {
namespace {

using lang::Value;

// The limit counts the key array and the order code too, leaving room for eight companions.
constexpr int kMaxQsortArguments = 10;

std::u16string QsortErrorMessage() { return Msg(u"QSORT: 設定エラー", u"QSORT: Error"); }

}  // namespace

// Sorts positions rather than values. compare receives original positions, so the keys never move
// and one order can be applied to several arrays. The partitioning is not stable, so equal keys
// may change their relative order.
std::vector<size_t> QuickSortOrder(size_t count, const std::function<int(size_t, size_t)>& compare) {
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  if (count < 2) return order;
  // Ranges still to sort; the smaller side of each partition is handled
  // first, so the list never holds more than about log2(count) ranges.
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending{{0, static_cast<std::ptrdiff_t>(count) - 1}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    while (lo < hi) {
      // The pivot is a key position held by value, so the swaps below do not change what it refers
      // to.
      const size_t pivot = order[static_cast<size_t>((lo + hi) / 2)];
      std::ptrdiff_t i = lo, j = hi;
      do {
        while (i <= hi && compare(order[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (j >= lo && compare(order[static_cast<size_t>(j)], pivot) > 0) --j;
        if (i <= j) {
          std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
          ++i;
          --j;
        }
      } while (i <= j);
      // Continue with the larger side, keep the smaller for later.
      if (j - lo < hi - i) {
        if (i < hi) pending.emplace_back(i, hi);
        hi = j;
      } else {
        if (lo < j) pending.emplace_back(lo, j);
        lo = i;
      }
    }
  }
  return order;
}

void QuickSortArrays(BuiltinCall& call) {
  if (call.args.Count() > kMaxQsortArguments) {
    call.Error(Msg(u"QSORT：引数が多すぎます", u"QSORT: Too many arguments"));
    return;
  }
  try {
    // Zero-based argument 1 is the order code. Codes 2 and 3 compare texts by locale, 4 and 5
    // compare them naturally, and any other code uses the script's value comparison; 1, 3 and 5
    // sort descending.
    const int64_t orderCode = call.args.Integer(1);
    // The arrays: argument 1 and arguments 3 to 10.
    std::vector<ArrayReference> references;
    std::vector<std::vector<Value>> vectors;
    for (int i = 0; i < call.args.Count(); ++i) {
      if (i == 1) continue;
      // The key array is always resolved, while a companion with empty source text is skipped.
      if (i > 1 && ArgumentSource(call, i).empty()) continue;  // an omitted companion
      ArrayReference reference;
      switch (ResolveArrayReference(call, ArgumentSource(call, i), reference)) {
        case Resolved::Ok: break;
        case Resolved::Failed: return;
        case Resolved::Unusable: call.Error(QsortErrorMessage()); return;
      }
      std::vector<Value> elements;
      if (!ReadElements(call, reference, elements)) {
        call.Error(QsortErrorMessage());
        return;
      }
      references.push_back(std::move(reference));
      vectors.push_back(std::move(elements));
    }
    if (vectors.empty()) return;
    // keys refers into vectors, which is not appended to after this point, so the reference stays
    // valid.
    std::vector<Value>& keys = vectors[0];
    // Trailing EMPTY keys are left out, so {3, 1, EMPTY, EMPTY} sorts only the first two.
    size_t n = keys.size();
    while (n > 0 && keys[n - 1].IsEmpty()) --n;
    // With fewer than two keys nothing is sorted or written back.
    if (n < 2) return;
    // A companion shorter than the sorted part is lengthened with EMPTY,
    // and written back longer, so that none of its elements is lost; one
    // that cannot grow (a part of a larger array) is refused.
    std::vector<bool> grown(vectors.size(), false);
    for (size_t v = 1; v < vectors.size(); ++v) {
      if (vectors[v].size() >= n) continue;
      if (!CanGrow(call, references[v])) {
        call.Error(QsortErrorMessage());
        return;
      }
      // The EMPTY padding reaches the array because the grown flag makes WriteElements lengthen
      // it.
      vectors[v].resize(n);
      grown[v] = true;
    }

    std::function<int(size_t, size_t)> compare;
    std::vector<std::u16string> texts;
    const bool textOrder = orderCode >= 2 && orderCode <= 5;
    if (textOrder) {
      texts.reserve(n);
      // Texts are built once, so comparisons do not convert the keys again.
      for (size_t i = 0; i < n; ++i) texts.push_back(lang::ValueToText(keys[i], lang::TextForm::Plain));
    }
    if (orderCode == 2 || orderCode == 3) {
      compare = [&](size_t a, size_t b) { return lang::CompareTextsLocale(texts[a], texts[b]); };
    } else if (orderCode == 4 || orderCode == 5) {
      compare = [&](size_t a, size_t b) { return CompareNatural(texts[a], texts[b]); };
    } else {
      const lang::ScriptOptions& options = call.context.hooks.Options();
      compare = [&](size_t a, size_t b) {
        using lang::CompareOperator;
        // A comparison that yields no result counts as neither less nor greater, so the pair is
        // treated as equal.
        if (lang::CompareValues(CompareOperator::Less, keys[a], false, keys[b], false, options).value_or(false))
          return -1;
        if (lang::CompareValues(CompareOperator::Greater, keys[a], false, keys[b], false, options).value_or(false))
          return 1;
        return 0;
      };
    }
    std::vector<size_t> order = QuickSortOrder(n, compare);
    // Descending orders reverse the ascending permutation, which also reverses the order of equal
    // keys.
    if (orderCode == 1 || orderCode == 3 || orderCode == 5) std::reverse(order.begin(), order.end());

    for (size_t v = 0; v < vectors.size(); ++v) {
      std::vector<Value>& vector = vectors[v];
      std::vector<Value> sorted(n);
      // Only the first n elements are permuted; any beyond n keep their places.
      for (size_t k = 0; k < n; ++k) sorted[k] = vector[order[k]];
      std::move(sorted.begin(), sorted.end(), vector.begin());
      WriteElements(call, references[v], vector, grown[v]);
    }
  } catch (const std::exception&) {
    // Any std::exception raised while reading arguments or sorting is reported as the general
    // QSORT error.
    call.Error(QsortErrorMessage());
  }
}

}  // namespace orba::builtins
