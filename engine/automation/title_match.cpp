#include "engine/automation/title_match.h"

#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

// The search title with its half-width form, and the candidates' half-width
// titles, computed once per search.
class Matcher {
 public:
  Matcher(const std::vector<Candidate>& candidates, std::u16string_view title)
      : candidates_(candidates), title_(title), halfTitle_(HalfWidth(title)) {
    halfTitles_.reserve(candidates.size());
    for (const Candidate& c : candidates) halfTitles_.push_back(HalfWidth(c.title));
  }

  bool Exact(size_t i) const { return candidates_[i].title == title_ || halfTitles_[i] == halfTitle_; }
  bool Partial(size_t i) const {
    if (title_.empty()) return false;
    return candidates_[i].title.find(title_) != std::u16string::npos ||
           halfTitles_[i].find(halfTitle_) != std::u16string::npos;
  }

 private:
  const std::vector<Candidate>& candidates_;
  std::u16string title_;
  std::u16string halfTitle_;
  std::vector<std::u16string> halfTitles_;
};

bool ClassOk(const Candidate& c, std::u16string_view classPrefix) {
  return classPrefix.empty() || std::u16string_view(c.cls).substr(0, classPrefix.size()) == classPrefix;
}

enum class Visibility { Foreground, Visible, Any };

template <typename Test>
WindowHandle FirstWhere(const std::vector<Candidate>& candidates, WindowHandle foreground, Visibility which,
                        Test test) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (which == Visibility::Foreground && (c.handle != foreground || !c.visible)) continue;
    if (which == Visibility::Visible && !c.visible) continue;
    if (test(i)) return c.handle;
  }
  return 0;
}

}  // namespace

WindowHandle SelectTopWindow(const std::vector<Candidate>& candidates, WindowHandle foreground,
                             std::u16string_view title, std::u16string_view classPrefix) {
  Matcher m(candidates, title);
  auto exact = [&](size_t i) { return ClassOk(candidates[i], classPrefix) && m.Exact(i); };
  auto partial = [&](size_t i) { return ClassOk(candidates[i], classPrefix) && m.Partial(i); };
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Foreground, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Visible, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Foreground, partial)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Visible, partial)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Any, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Any, partial)) return w;
  if (classPrefix.empty()) return 0;
  if (title == kNoTitle) {
    return FirstWhere(candidates, foreground, Visibility::Any,
                      [&](size_t i) { return candidates[i].title.empty() && ClassOk(candidates[i], classPrefix); });
  }
  if (title.empty()) {
    return FirstWhere(candidates, foreground, Visibility::Any,
                      [&](size_t i) { return ClassOk(candidates[i], classPrefix); });
  }
  return 0;
}

WindowHandle SelectChildWindow(const std::vector<Candidate>& candidates, WindowHandle foreground,
                               std::u16string_view title) {
  Matcher m(candidates, title);
  auto exact = [&](size_t i) { return m.Exact(i); };
  auto partial = [&](size_t i) { return m.Partial(i); };
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Foreground, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Visible, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Any, exact)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Foreground, partial)) return w;
  if (WindowHandle w = FirstWhere(candidates, foreground, Visibility::Visible, partial)) return w;
  return FirstWhere(candidates, foreground, Visibility::Any, partial);
}

WindowHandle SelectProcessWindow(const std::vector<Candidate>& candidates, uint32_t processId) {
  for (const Candidate& c : candidates)
    if (c.processId == processId && c.visible && !c.rectEmpty) return c.handle;
  for (const Candidate& c : candidates)
    if (c.processId == processId && !c.rectEmpty) return c.handle;
  for (const Candidate& c : candidates)
    if (c.processId == processId) return c.handle;
  return 0;
}

}  // namespace orba::automation
