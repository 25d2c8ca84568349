#include "engine/builtins/builtin_call.h"

#include <cmath>

#include "engine/lang/data/number_text.h"

namespace orba::builtins {
namespace {

const lang::Value& EmptyValue() {
  static const lang::Value empty;
  return empty;
}

const std::u16string& EmptyText() {
  static const std::u16string empty;
  return empty;
}

std::u16string Decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The text form a built-in sees, by the kind of the value: a Boolean gives
// its stored word (TRUE "1", a COM server's true "-1"), NULL one U+0000, an
// object its interface address, an error value "ERROR".
std::u16string ArgumentText(const lang::Value& value) {
  if (value.IsBool()) return Decimal(value.BooleanWordValue());
  if (value.IsNull()) return std::u16string(1, u'\0');
  if (value.IsObjectKind()) {
    const lang::ComObject* object = value.ObjectPointer();
    return Decimal(object ? static_cast<int64_t>(object->Identity()) : 0);
  }
  if (value.IsError()) return u"ERROR";
  return lang::ValueToText(value, lang::TextForm::Plain);
}

}  // namespace

ArgumentFrame::Entry& ArgumentFrame::Add() {
  Entry& entry = count_ < kInline ? inline_[static_cast<size_t>(count_)] : more_.emplace_back();
  ++count_;
  return entry;
}

ArgumentFrame::Entry* ArgumentFrame::At(int i) const {
  if (i < 0 || i >= count_) return nullptr;
  return i < kInline ? &inline_[static_cast<size_t>(i)] : &more_[static_cast<size_t>(i - kInline)];
}

const lang::Value& ArgumentFrame::ValueAt(int i) const {
  const Entry* entry = At(i);
  return entry ? entry->value : EmptyValue();
}

const std::u16string& ArgumentFrame::Text(int i) const {
  Entry* entry = At(i);
  if (!entry) return EmptyText();
  if (entry->textKnown) return entry->text;
  // A text value is its own text form.
  if (entry->value.IsString()) return entry->value.StringText();
  entry->text = ArgumentText(entry->value);
  entry->textKnown = true;
  return entry->text;
}

const ArgumentFrame::Entry& ArgumentFrame::Numeric(int i) const {
  static const Entry none;
  Entry* entry = At(i);
  if (!entry) return none;
  if (entry->numberKnown) return *entry;
  entry->numberKnown = true;
  const lang::Value& value = entry->value;
  if (!entry->textKnown && value.IsDouble()) {
    // A whole number below 10^15 is written in plain digits: its text is a
    // number and reads back as itself.
    const double d = value.DoubleValue();
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
      entry->isNumber = true;
      entry->number = d + 0.0;
      entry->integer = static_cast<int64_t>(d);
      return *entry;
    }
  }
  // The number rules of the language, on the text form.
  const std::u16string& text = Text(i);
  if (!lang::IsNumericText(text, false, true)) return *entry;
  entry->isNumber = true;
  const std::optional<double> number = lang::ParseNumberText(text);
  if (!number) return *entry;  // a failed conversion leaves the forms at 0
  entry->number = *number;
  if (const std::optional<int64_t> whole = lang::TruncateToInt64(*number)) entry->integer = *whole;
  return *entry;
}

}  // namespace orba::builtins
