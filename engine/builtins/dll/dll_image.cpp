/*
 * Turns the script arguments of one DEF_DLL call into the bytes of a Windows x64 call, and turns
 * the bytes back into script values after the call. Build walks the signature's items in order. An
 * open bracket starts a new structure image, and a close bracket places that image's address in
 * the enclosing level. Each value item goes through MarshalParameter, which either encodes a
 * scalar in place or copies the value into per-argument Storage and places its address. Every
 * placed value leaves a Placement, and ReadBack later walks those placements to decode fields,
 * buffers and arrays. The destructor releases variants and safe arrays through the same
 * VariantBridge.
 */
#include "engine/builtins/dll/dll_image.h"

#include <algorithm>
#include <cstring>

#include "engine/lang/data/number_text.h"
#include "engine/platform/platform.h"

namespace orba::builtins::dll {
namespace {

using lang::Value;

// The width of an address, both in the argument block and in a structure field; ScalarWidth
// returns it for every non-scalar type.
constexpr size_t kPointerBytes = 8;

// STRING and PCHAR are passed as ANSI bytes; WSTRING and PWCHAR as UTF-16 (see IsWideText).
bool IsText(int type) {
  return type == lang::kDllString || type == lang::kDllPChar || type == lang::kDllWString ||
         type == lang::kDllPWChar;
}
bool IsWideText(int type) { return type == lang::kDllWString || type == lang::kDllPWChar; }

// A value with no text form converts as an empty text, so the result is then an empty byte string.
std::string AnsiBytes(const Value& value) {
  std::string bytes;
  platform::Utf16ToAnsi(lang::ToText(value).value_or(std::u16string()), bytes);
  return bytes;
}

// memcpy lets Put and Get work at any byte offset, including the unaligned offsets of a packed
// structure image.
template <typename T>
void Put(uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof(T));
}
template <typename T>
T Get(const uint8_t* in) {
  T value;
  std::memcpy(&value, in, sizeof(T));
  return value;
}

// Unlike RoundedNumber, this does no rounding: it yields nullopt whenever the language's 64-bit
// integer conversion refuses the value.
std::optional<int64_t> AsInt64(const Value& value) {
  const std::optional<Value> converted = lang::ConvertToType(value, lang::vt::kI8);
  if (!converted) return std::nullopt;
  return converted->IntegerValue();
}

// Any value with a numeric reading is rounded to a 64-bit integer by RoundToInt64.
std::optional<int64_t> RoundedNumber(const Value& value) {
  const std::optional<double> number = lang::ToDouble(value);
  if (!number) return std::nullopt;
  return lang::RoundToInt64(*number);
}

// Encodes a scalar that is no pointer (width ScalarWidth). False when the
// value does not convert to the type.
bool EncodeScalar(int type, bool isHandle, const Value& value, bool byRef, uint8_t* out) {
  // `out` must hold at least ScalarWidth(type, isHandle) bytes; `byRef` only changes how INT
  // treats values that the 32-bit conversion refuses.
  switch (type) {
    case lang::kDllInt: {
      if (const std::optional<Value> i = lang::ConvertToType(value, lang::vt::kI4)) {
        Put(out, static_cast<int32_t>(i->IntegerValue()));
        return true;
      }
      // VAR INT takes what the integer conversion refuses as a rounded number.
      const std::optional<int64_t> rounded = byRef ? RoundedNumber(value) : std::nullopt;
      if (!rounded) return false;
      // Only the low 32 bits are kept: for example, a rounded 4294967296 (2^32) is stored as 0.
      Put(out, static_cast<uint32_t>(static_cast<uint64_t>(*rounded)));
      return true;
    }
    case lang::kDllFloat: {
      const std::optional<double> number = lang::ToDouble(value);
      if (!number) return false;
      Put(out, static_cast<float>(*number));
      return true;
    }
    case lang::kDllDouble:
    case lang::kDllExtended: {
      const std::optional<double> number = lang::ToDouble(value);
      if (!number) return false;
      Put(out, *number);
      return true;
    }
    case lang::kDllWord:
    case lang::kDllByte:
    case lang::kDllLongLong: {
      const std::optional<int64_t> number = AsInt64(value);
      if (!number) return false;
      // WORD and BYTE keep only their low bits: 65537 becomes WORD 1, and 300 becomes BYTE 44.
      if (type == lang::kDllWord) Put(out, static_cast<uint16_t>(*number));
      else if (type == lang::kDllByte) Put(out, static_cast<uint8_t>(*number));
      else Put(out, *number);
      return true;
    }
    case lang::kDllDword: {
      // A null DWORD zeroes a full 8 bytes, which also covers the pointer-wide width of a handle.
      if (value.IsNull()) {
        Put(out, uint64_t{0});
        return true;
      }
      const std::optional<int64_t> rounded = RoundedNumber(value);
      if (!rounded) return false;
      // A handle keeps all 64 bits of the rounded number; a plain DWORD writes only its low 32
      // bits.
      if (isHandle) Put(out, static_cast<uint64_t>(*rounded));
      else Put(out, static_cast<uint32_t>(static_cast<uint64_t>(*rounded)));
      return true;
    }
    case lang::kDllChar: {
      // CHAR takes the first byte of the value's ANSI text, or 0 for null or empty text; WCHAR
      // below does the same with the first UTF-16 unit.
      const std::string bytes = value.IsNull() ? std::string() : AnsiBytes(value);
      Put(out, static_cast<uint8_t>(bytes.empty() ? 0 : bytes[0]));
      return true;
    }
    case lang::kDllWChar: {
      const std::u16string text = value.IsNull() ? std::u16string() : lang::ToText(value).value_or(u"");
      Put(out, static_cast<uint16_t>(text.empty() ? 0 : text[0]));
      return true;
    }
    default:
      return false;
  }
}

// The types EncodeScalar can encode. Texts, variants and safe arrays take their own branches in
// MarshalParameter, and any other type gives kNoRule.
bool IsScalar(int type) {
  switch (type) {
    case lang::kDllInt: case lang::kDllFloat: case lang::kDllDouble: case lang::kDllWord:
    case lang::kDllDword: case lang::kDllByte: case lang::kDllChar: case lang::kDllWChar:
    case lang::kDllLongLong: case lang::kDllExtended:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Checking the source as well means an argument written as NULL counts as null whatever it
// evaluated to.
bool DllArgument::IsNull() const { return value.IsNull() || source == u"NULL"; }

// Handles widen DWORD from 4 to 8 bytes. For example, an HWND field takes 8 bytes, while a plain
// DWORD field takes 4.
size_t ScalarWidth(int type, bool isHandle) {
  switch (type) {
    case lang::kDllInt: case lang::kDllFloat: return 4;
    case lang::kDllDouble: case lang::kDllExtended: case lang::kDllLongLong: return 8;
    case lang::kDllWord: case lang::kDllWChar: return 2;
    case lang::kDllDword: return isHandle ? 8 : 4;
    case lang::kDllByte: case lang::kDllChar: return 1;
    default: return kPointerBytes;
  }
}

// Types without a rule here decode as the number 0.
Value DecodeScalar(int type, bool isHandle, const uint8_t* bytes) {
  switch (type) {
    case lang::kDllInt: return Value::Int32(Get<int32_t>(bytes));
    case lang::kDllFloat: return Value::Number(static_cast<double>(Get<float>(bytes)));
    case lang::kDllDouble: case lang::kDllExtended: return Value::Number(Get<double>(bytes));
    case lang::kDllWord: return Value::Integer(lang::vt::kUI2, Get<uint16_t>(bytes));
    case lang::kDllDword:
      // A handle is a 32-bit value even in a 64-bit process.
      return Value::Number(static_cast<double>(Get<uint32_t>(bytes)));
    case lang::kDllByte: return Value::Integer(lang::vt::kUI1, Get<uint8_t>(bytes));
    case lang::kDllChar:
      return Value::AnsiString(platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), 1)));
    case lang::kDllWChar: return Value::String(std::u16string(1, static_cast<char16_t>(Get<uint16_t>(bytes))));
    case lang::kDllLongLong: return Value::Int64(Get<int64_t>(bytes));
    default: return Value::Number(0);
  }
  (void)isHandle;
}

// Result types are split by register: floating types come from the floating register, and all
// other types come from the integer register. The register is copied into an 8-byte buffer and
// decoded by DecodeScalar, so an INT result reads the low 4 bytes of the integer register.
Value DecodeResult(int type, bool isHandle, uint64_t integerRegister, uint64_t floatingRegister) {
  uint8_t bytes[8];
  switch (type) {
    case lang::kDllVoid: return Value::Number(0);
    case lang::kDllString:
    case lang::kDllPChar: {
      // A null pointer becomes Null without dereferencing it; otherwise the text is read up to its
      // terminating zero.
      if (integerRegister == 0) return Value::Null();
      const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(integerRegister));
      return Value::AnsiString(platform::AnsiToUtf16(text));
    }
    case lang::kDllWString:
    case lang::kDllPWChar: {
      if (integerRegister == 0) return Value::Null();
      const char16_t* text = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(integerRegister));
      return Value::String(std::u16string(text));
    }
    case lang::kDllFloat:
    case lang::kDllDouble:
    case lang::kDllExtended:
      Put(bytes, floatingRegister);
      return DecodeScalar(type, isHandle, bytes);
    default:
      Put(bytes, integerRegister);
      return DecodeScalar(type, isHandle, bytes);
  }
}

// ---- DllCallImage ------------------------------------------------------------------------------

struct DllCallImage::Storage {
  std::string ansi;        // a text's ANSI copy, zero-terminated
  size_t ansiLength = 0;   // its length before the call (without the zero)
  std::u16string wide;     // a text's UTF-16 copy, zero-terminated
  size_t wideLength = 0;
  uint64_t scalar = 0;     // a VAR scalar
  std::vector<uint64_t> array;  // a typed array (8-byte aligned)
  alignas(8) uint8_t variant[24] = {};
  // Set only after ToVariant has filled `variant`, so the destructor clears only variants that
  // were actually made.
  bool variantUsed = false;
  // Comes from SafeArrayOf and is released by the destructor through FreeSafeArray.
  void* safeArray = nullptr;
};

DllCallImage::DllCallImage() = default;

DllCallImage::~DllCallImage() {
  // Variants and safe arrays are only made through a bridge, so without one there is nothing to
  // release.
  if (!variants_) return;
  for (auto& storage : storage_) {
    if (!storage) continue;
    if (storage->variantUsed) variants_->Clear(storage->variant);
    if (storage->safeArray) variants_->FreeSafeArray(storage->safeArray);
  }
}

// Image 0 seen as 64-bit slots, one for each placed argument or structure address: three arguments
// give sizes_[0] = 24 and so 3 slots.
std::span<const uint64_t> DllCallImage::Slots() const {
  return std::span<const uint64_t>(reinterpret_cast<const uint64_t*>(images_[0].data()), sizes_[0] / 8);
}

// The argument block gets one 8-byte slot per call, in order, whatever the width; a structure
// field is aligned first unless the signature is packed. Place returns false when the value would
// pass kImageBytes, which limits the block to 256 slots.
bool DllCallImage::Place(Level& level, size_t width, size_t alignment, Placement& placement) {
  if (level.image == 0) {
    // The argument block: one 8-byte slot each.
    if (level.offset + 8 > kImageBytes) return false;
    placement.image = 0;
    placement.offset = level.offset;
    level.offset += 8;
    sizes_[0] = level.offset;
    return true;
  }
  size_t offset = level.offset;
  // For example, offset 5 with alignment 4 becomes (5 + 3) / 4 * 4 = 8; in a packed structure it
  // stays 5.
  if (!packed_ && alignment > 1) offset = (offset + alignment - 1) / alignment * alignment;
  if (offset + width > kImageBytes) return false;
  placement.image = level.image;
  placement.offset = offset;
  level.offset = offset + width;
  // The image size is the end of its furthest field, which is what ImageSize reports.
  sizes_[static_cast<size_t>(level.image)] = std::max(sizes_[static_cast<size_t>(level.image)], level.offset);
  return true;
}

// Elements are encoded back to back at the element width into a buffer of 8-byte words, with at
// least one word so that even an empty array has an address. For example, five WORD elements take
// 10 bytes and so 2 words.
BuildError DllCallImage::MarshalArray(const DllParameter& parameter, const DllArgument& argument, Storage& storage,
                                      uint8_t (&bytes)[8]) {
  const size_t width = ScalarWidth(parameter.type, parameter.isHandle);
  const size_t count = argument.elements.size();
  storage.array.assign(std::max<size_t>(1, (count * width + 7) / 8), 0);
  uint8_t* data = reinterpret_cast<uint8_t*>(storage.array.data());
  for (size_t i = 0; i < count; ++i) {
    const Value& element = argument.elements[i];
    // An element's text cannot stand for an address in a typed array.
    if (parameter.type == lang::kDllDword && element.IsString()) return BuildError::kArgumentType;
    // Passing false for byRef means INT elements are never rounded; a value the 32-bit conversion
    // refuses fails the whole array.
    if (!EncodeScalar(parameter.type, parameter.isHandle, element, false, data + i * width))
      return BuildError::kArgumentType;
  }
  // The address stays valid until this Storage's array is assigned again.
  Put(bytes, reinterpret_cast<uint64_t>(data));
  return BuildError::kNone;
}

// Starts with a pointer's width and alignment. Each branch fills `bytes` with either an encoded
// scalar or the address of a private copy, and the common code at the end places it. Only inline
// structure texts place themselves and return early.
BuildError DllCallImage::MarshalParameter(const DllParameter& parameter, const DllArgument& argument, size_t index,
                                          Level& level) {
  Placement placement;
  placement.argument = index;
  placement.parameter = parameter;
  // A null argument is placed with address 0, and ReadBack writes nothing back for it.
  placement.isNull = argument.IsNull();
  // Each argument position gets one Storage. It is created on first use, and the unique_ptr keeps
  // its buffers at fixed addresses when the vector grows.
  if (storage_.size() <= index) storage_.resize(index + 1);
  if (!storage_[index]) storage_[index] = std::make_unique<Storage>();
  Storage& storage = *storage_[index];
  // Level image 0 is the argument block; any other image is a structure.
  const bool inStructure = level.image != 0;
  const int type = parameter.type;

  // Zeroed so that a null pointer argument passes 0.
  uint8_t bytes[8] = {};
  size_t width = kPointerBytes;
  size_t alignment = kPointerBytes;

  if (parameter.isArray) {
    if (!placement.isNull) {
      if (const BuildError e = MarshalArray(parameter, argument, storage, bytes); e != BuildError::kNone) return e;
    }
  } else if (IsText(type)) {
    const bool wide = IsWideText(type);
    if (!placement.isNull) {
      if (wide) {
        storage.wide = lang::ToText(argument.value).value_or(std::u16string());
        storage.wideLength = storage.wide.size();
      } else {
        storage.ansi = AnsiBytes(argument.value);
        storage.ansiLength = storage.ansi.size();
      }
    }
    if (inStructure) {
      // Copied into the structure, without a terminating zero (the image is
      // zero-filled).
      const size_t count = wide ? storage.wideLength * 2 : storage.ansiLength;
      if (!Place(level, count, wide ? 2 : 1, placement)) return BuildError::kStructureText;
      placement.inlineBytes = count;
      uint8_t* out = images_[static_cast<size_t>(placement.image)].data() + placement.offset;
      if (wide) std::memcpy(out, storage.wide.data(), count);
      else std::memcpy(out, storage.ansi.data(), count);
      placements_.push_back(placement);
      return BuildError::kNone;
    }
    // A private, zero-terminated copy that the callee may write into.
    if (!placement.isNull) {
      if (wide) {
        storage.wide.push_back(u'\0');
        Put(bytes, reinterpret_cast<uint64_t>(storage.wide.data()));
      } else {
        storage.ansi.push_back('\0');
        Put(bytes, reinterpret_cast<uint64_t>(storage.ansi.data()));
      }
    }
  } else if (type == lang::kDllVariant) {
    if (!placement.isNull) {
      // Without a bridge, a VARIANT argument fails with kArgumentType.
      if (!variants_ || !variants_->ToVariant(argument.value, storage.variant)) return BuildError::kArgumentType;
      storage.variantUsed = true;
      Put(bytes, reinterpret_cast<uint64_t>(storage.variant));
    }
  } else if (type == lang::kDllSafeArray) {
    if (!placement.isNull) {
      storage.safeArray = variants_ ? variants_->SafeArrayOf(argument.value) : nullptr;
      if (!storage.safeArray) return BuildError::kArgumentType;
      Put(bytes, reinterpret_cast<uint64_t>(storage.safeArray));
    }
  } else if (IsScalar(type)) {
    // Only a by-value DWORD given a text takes this path. Its slot or field keeps the pointer
    // width set above.
    const bool textAddress = type == lang::kDllDword && !parameter.byRef && argument.value.IsString();
    if (textAddress) {
      // A text passed as DWORD stands for its address: it needs a slot or a
      // field as wide as a pointer.
      if (inStructure && !parameter.isHandle) return BuildError::kArgumentType;
      storage.ansi = AnsiBytes(argument.value);
      storage.ansiLength = storage.ansi.size();
      storage.ansi.push_back('\0');
      Put(bytes, reinterpret_cast<uint64_t>(storage.ansi.data()));
    } else if (parameter.byRef && !inStructure) {
      if (!placement.isNull) {
        if (!EncodeScalar(type, parameter.isHandle, argument.value, true,
                          reinterpret_cast<uint8_t*>(&storage.scalar)))
          return BuildError::kArgumentType;
        Put(bytes, reinterpret_cast<uint64_t>(&storage.scalar));
      }
    } else {
      // The value is placed at its own width and natural alignment. In the block it still takes a
      // full slot, so a BYTE 7 becomes a slot holding 7 with zeros in the higher bytes.
      width = ScalarWidth(type, parameter.isHandle);
      alignment = width;
      if (!EncodeScalar(type, parameter.isHandle, argument.value, parameter.byRef, bytes))
        return BuildError::kArgumentType;
    }
  } else {
    return BuildError::kNoRule;
  }

  if (!Place(level, width, alignment, placement)) return BuildError::kArgumentType;
  std::memcpy(images_[static_cast<size_t>(placement.image)].data() + placement.offset, bytes,
              level.image == 0 ? 8 : width);
  placements_.push_back(placement);
  return BuildError::kNone;
}

// Structure levels are kept on a stack. `position` counts only value items, so brackets use no
// argument. For example, INT,{INT,WORD},DWORD gives three slots (INT, the address of image 1,
// DWORD), and image 1 holds INT at offset 0 and WORD at offset 4, with size 6.
BuildError DllCallImage::Build(const DllSignature& signature, const std::vector<DllArgument>& arguments,
                               VariantBridge* variants) {
  packed_ = signature.packed;
  variants_ = variants;
  std::vector<Level> enclosing;
  Level level;
  size_t position = 0;
  for (const DllParameter& item : signature.items) {
    switch (item.kind) {
      case DllParameter::Kind::kOpen:
        // Image 0 is the block, so at most kMaxStructures structure images can be opened.
        if (imagesUsed_ > kMaxStructures) return BuildError::kArgumentType;
        enclosing.push_back(level);
        level = Level{imagesUsed_++, 0};
        break;
      case DllParameter::Kind::kClose: {
        if (enclosing.empty()) return BuildError::kUnclosedStructure;
        const int structure = level.image;
        level = enclosing.back();
        enclosing.pop_back();
        // The structure is passed by its address.
        Placement placement;
        if (!Place(level, kPointerBytes, kPointerBytes, placement)) return BuildError::kArgumentType;
        // The structure's address gets no Placement; its fields are written back through their own
        // placements.
        Put(images_[static_cast<size_t>(placement.image)].data() + placement.offset,
            reinterpret_cast<uint64_t>(images_[static_cast<size_t>(structure)].data()));
        break;
      }
      case DllParameter::Kind::kValue: {
        // A parameter whose type word has no code fails here with kNoRule.
        if (item.type == lang::kDllUnknown) return BuildError::kNoRule;
        if (position >= kMaxArguments || (item.isArray && position >= kMaxArrayArguments))
          return BuildError::kArgumentType;
        // Fewer arguments than value parameters is a type error.
        if (position >= arguments.size()) return BuildError::kArgumentType;
        if (const BuildError e = MarshalParameter(item, arguments[position], position, level);
            e != BuildError::kNone)
          return e;
        ++position;
        break;
      }
    }
  }
  // An open bracket that is never closed leaves a level on the stack.
  if (!enclosing.empty()) return BuildError::kUnclosedStructure;
  return BuildError::kNone;
}

// `arguments` must be the vector given to Build, since array lengths and the DWORD text case are
// read from it again. Results follow placement order, which is parameter order. Null arguments,
// and by-value texts, variants and scalars in the argument block, give no WriteBack.
std::vector<WriteBack> DllCallImage::ReadBack(const std::vector<DllArgument>& arguments) const {
  std::vector<WriteBack> out;
  for (const Placement& placement : placements_) {
    if (placement.isNull) continue;
    const DllParameter& parameter = placement.parameter;
    const Storage& storage = *storage_[placement.argument];
    const int type = parameter.type;
    const bool inStructure = placement.image != 0;
    const uint8_t* field = images_[static_cast<size_t>(placement.image)].data() + placement.offset;
    WriteBack back;
    back.argument = placement.argument;

    if (parameter.isArray) {
      const size_t width = ScalarWidth(type, parameter.isHandle);
      const uint8_t* data = reinterpret_cast<const uint8_t*>(storage.array.data());
      back.isArray = true;
      // The element count is the one marshalled, so only the buffer Build filled is read.
      for (size_t i = 0; i < arguments[placement.argument].elements.size(); ++i)
        back.elements.push_back(DecodeScalar(type, parameter.isHandle, data + i * width));
    } else if (IsText(type)) {
      const bool wide = IsWideText(type);
      // STRING and WSTRING end at the first zero; PCHAR and PWCHAR keep the
      // length they had before the call, zeros included.
      const bool cutAtZero = type == lang::kDllString || type == lang::kDllWString;
      if (inStructure) {
        if (wide) {
          std::u16string text(placement.inlineBytes / 2, u'\0');
          std::memcpy(text.data(), field, placement.inlineBytes);
          // For example, if a field held "abc" and the callee wrote "x", zero, "c", then STRING
          // gives "x" and PCHAR gives all three units. When no zero is found, min keeps the full
          // length.
          if (cutAtZero) text.resize(std::min(text.size(), text.find(u'\0')));
          back.value = Value::String(std::move(text));
        } else {
          std::string bytes(reinterpret_cast<const char*>(field), placement.inlineBytes);
          if (cutAtZero) bytes.resize(std::min(bytes.size(), bytes.find('\0')));
          back.value = Value::AnsiString(platform::AnsiToUtf16(bytes));
        }
      } else if (parameter.byRef) {
        if (wide) {
          // Only the length from before the call is read back from the private copy.
          std::u16string_view text(storage.wide.data(), storage.wideLength);
          if (cutAtZero) text = text.substr(0, text.find(u'\0'));
          back.value = Value::String(std::u16string(text));
        } else {
          std::string_view bytes(storage.ansi.data(), storage.ansiLength);
          if (cutAtZero) bytes = bytes.substr(0, bytes.find('\0'));
          back.value = Value::AnsiString(platform::AnsiToUtf16(bytes));
        }
      } else {
        // A by-value text in the argument block is not written back.
        continue;
      }
    } else if (type == lang::kDllVariant) {
      if (!inStructure && !parameter.byRef) continue;
      // A structure VARIANT field holds the address of storage.variant, so both cases read that
      // buffer.
      back.value = variants_->FromVariant(storage.variant);
    } else if (type == lang::kDllSafeArray) {
      // The callee may change the elements, or put another array in a field.
      void* array = inStructure ? reinterpret_cast<void*>(Get<uint64_t>(field)) : storage.safeArray;
      if (!array) continue;
      back.value = variants_->FromSafeArray(array);
    } else if (inStructure) {
      // A field that holds a text's address is not written back as a number.
      if (type == lang::kDllDword && !parameter.byRef && arguments[placement.argument].value.IsString()) continue;
      back.value = DecodeScalar(type, parameter.isHandle, field);
    } else if (parameter.byRef) {
      // A VAR scalar outside a structure is read from the buffer whose address was passed.
      back.value = DecodeScalar(type, parameter.isHandle, reinterpret_cast<const uint8_t*>(&storage.scalar));
    } else {
      continue;
    }
    out.push_back(std::move(back));
  }
  return out;
}

}  // namespace orba::builtins::dll
