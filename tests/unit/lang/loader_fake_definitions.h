// A stand-in for the definitions pass in the loader's tests: it only
// collects TEXTBLOCK lines (a block closes on a statement that is exactly
// "ENDTEXTBLOCK") and records what the cutter tells it.
#pragma once

#include <string>
#include <vector>

#include "engine/lang/load/program.h"
#include "engine/lang/load/statement_cutter.h"

namespace orba::lang::testing {

class FakeDefinitions : public StatementListener {
 public:
  explicit FakeDefinitions(Program& program) : program_(program) {}

  void OnStatement(size_t index) override {
    std::u16string& s = program_.statements[index];
    seen.push_back(s);
    if (inTextblock_) {
      if (s == u"ENDTEXTBLOCK") inTextblock_ = false;
      else collected.push_back(s);
      s.clear();
    } else if (s == u"TEXTBLOCK" || s.starts_with(u"TEXTBLOCK ")) {
      inTextblock_ = true;
      s.clear();
    }
  }
  bool InTextblock() const override { return inTextblock_; }
  void NoteResultInFunction() override { ++resultNotes; }
  void Finish() override {
    finished = true;
    kindsAtFinish = program_.kinds.size();
  }

  std::vector<std::u16string> seen;       // every statement as handed over
  std::vector<std::u16string> collected;  // TEXTBLOCK lines
  int resultNotes = 0;
  bool finished = false;
  size_t kindsAtFinish = 0;

 private:
  Program& program_;
  bool inTextblock_ = false;
};

}  // namespace orba::lang::testing
