// The object layer behind the language's member accesses
// (lang::ObjectMembers): each text is cut and its expressions compiled once
// (CompiledMember), kept for the later runs of the same text, and run in
// the calling frame.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/com/member_access.h"
#include "engine/lang/run/object_members.h"

namespace orba::com {

class MemberRunner final : public lang::ObjectMembers {
 public:
  Outcome Run(Form form, std::u16string_view text, const lang::Value* assigned, lang::EvalContext& context) override;
  Outcome Items(const lang::Value& object, std::vector<lang::Value>& items) override;
  std::optional<std::u16string> Check(Form form, std::u16string_view text,
                                      std::vector<std::u16string>& expressions) override;

 private:
  std::shared_ptr<const CompiledMember> Compiled(Form form, std::u16string_view text);

  std::mutex lock_;
  // By form and text. Texts come from the script (and from EVAL), so the
  // table is emptied when it grows past kMaxKept.
  std::unordered_map<std::u16string, std::shared_ptr<const CompiledMember>> compiled_[3];
  static constexpr size_t kMaxKept = 20000;
};

}  // namespace orba::com
