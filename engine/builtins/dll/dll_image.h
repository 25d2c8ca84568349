// The machine side of one DLL call on Windows x64, as bytes: the argument
// block (one 8-byte slot per argument, the first four of which the call
// also loads into the integer and floating registers), the structure
// images it points to, and every private buffer a pointer argument
// addresses; after the call, the values to write back.
//
// Layout rules of x64, where they differ from a 32-bit argument block:
// - every argument has its own 8-byte slot (a BYTE as much as a DOUBLE);
// - pointers and the handle types HWND and HMENU are 8 bytes wide, in the
//   block and inside structures, and are aligned to 8 in a structure;
// - EXTENDED is a double (x64 compilers have no 10-byte floating type);
// - inside a structure a VAR scalar is stored as the scalar itself (the
//   callee fills the field; it is written back like every field), an
//   inline text is aligned as its characters (1 or 2), and a structure
//   holds its fields with natural alignment unless PACK is given.
//
// Pure functions on bytes: nothing here calls the operating system, so the
// layouts are tested natively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/builtins/dll/dll_signature.h"
#include "engine/lang/data/value.h"

namespace orba::builtins::dll {

inline constexpr size_t kImageBytes = 2048;       // one structure at most
inline constexpr int kMaxStructures = 7;          // per call, nested ones included
inline constexpr size_t kMaxArguments = 40;       // positions with private storage
inline constexpr size_t kMaxArrayArguments = 20;  // positions that may be arrays

// One argument as the call hands it over.
struct DllArgument {
  std::u16string source;              // as written, trimmed ("" when missing)
  lang::Value value = lang::Value::Number(0);  // evaluated (number 0 when missing)
  std::vector<lang::Value> elements;  // an array parameter's elements, in order

  // NULL: the value NULL or the text "NULL".
  bool IsNull() const;
};

// What a VARIANT or SAFEARRAY parameter needs from COM (Windows only; the
// calls fail with the type message where it is missing).
class VariantBridge {
 public:
  virtual ~VariantBridge() = default;
  // Fills the 16-byte variant with a copy of `value` (texts as COM strings);
  // false when the value cannot be converted.
  virtual bool ToVariant(const lang::Value& value, void* variant) = 0;
  virtual lang::Value FromVariant(const void* variant) = 0;
  virtual void Clear(void* variant) = 0;
  // The safe-array descriptor that holds an array value's elements (shared
  // with the value while it lives); null when the value is no array.
  virtual void* SafeArrayOf(const lang::Value& value) = 0;
  // An array value holding the safe array's elements (a copy).
  virtual lang::Value FromSafeArray(void* safeArray) = 0;
  // Destroys a safe array that SafeArrayOf made.
  virtual void FreeSafeArray(void* safeArray) = 0;
};

enum class BuildError {
  kNone,
  kArgumentType,       // "DLL:Does not fit the type of the argument"
  kNoRule,             // a type word without a marshalling rule: "Error"
  kUnclosedStructure,  // "SyntaxError-60"
  kStructureText,      // an inline text passes the end of a structure image
};

// What the call writes back into one argument.
struct WriteBack {
  size_t argument = 0;
  bool isArray = false;
  lang::Value value;                  // scalars, texts, fields
  std::vector<lang::Value> elements;  // arrays: every element, in order
};

class DllCallImage {
 public:
  DllCallImage();
  DllCallImage(const DllCallImage&) = delete;
  DllCallImage& operator=(const DllCallImage&) = delete;
  ~DllCallImage();

  // Builds the argument block for `signature` from `arguments` (at least
  // signature.parameterCount of them). `variants` may be null.
  BuildError Build(const DllSignature& signature, const std::vector<DllArgument>& arguments,
                   VariantBridge* variants);

  // The argument block: one 8-byte slot per argument.
  std::span<const uint64_t> Slots() const;
  // A structure image (1 .. kMaxStructures) and the bytes it uses, for
  // tests and for the write-back.
  const uint8_t* Image(int index) const { return images_[static_cast<size_t>(index)].data(); }
  size_t ImageSize(int index) const { return sizes_[static_cast<size_t>(index)]; }
  // Where parameter `parameter` (0-based, brackets not counted) was placed:
  // image and byte offset.
  struct Placement {
    size_t argument = 0;
    DllParameter parameter;
    int image = 0;
    size_t offset = 0;
    size_t inlineBytes = 0;  // an inline text inside a structure
    bool isNull = false;
  };
  const std::vector<Placement>& Placements() const { return placements_; }

  // After the call: the values to write back, in parameter order.
  std::vector<WriteBack> ReadBack(const std::vector<DllArgument>& arguments) const;

 private:
  struct Storage;
  struct Level {
    int image = 0;
    size_t offset = 0;
  };

  bool Place(Level& level, size_t width, size_t alignment, Placement& placement);
  BuildError MarshalParameter(const DllParameter& parameter, const DllArgument& argument, size_t index,
                              Level& level);
  BuildError MarshalArray(const DllParameter& parameter, const DllArgument& argument, Storage& storage,
                          uint8_t (&bytes)[8]);

  bool packed_ = false;
  VariantBridge* variants_ = nullptr;
  std::array<std::array<uint8_t, kImageBytes>, kMaxStructures + 1> images_{};
  std::array<size_t, kMaxStructures + 1> sizes_{};
  int imagesUsed_ = 1;
  std::vector<std::unique_ptr<Storage>> storage_;
  std::vector<Placement> placements_;
};

// The bytes a value of `type` takes outside the argument block: in a
// structure field, a typed array element or a VAR buffer (x64 widths).
size_t ScalarWidth(int type, bool isHandle);

// Converts machine bytes of `type` (a field, a VAR buffer, an array
// element) to a script value by the return-type rules: INT signed 32-bit,
// WORD and BYTE their kinds, DWORD and the handles numbers, LONGLONG
// 64-bit, FLOAT / DOUBLE / EXTENDED numbers, CHAR a one-byte byte text,
// WCHAR a one-unit text.
lang::Value DecodeScalar(int type, bool isHandle, const uint8_t* bytes);

// The function's result from the integer and floating result registers.
// STRING and WSTRING results read the zero-terminated text the register
// points to (NULL for a null pointer).
lang::Value DecodeResult(int type, bool isHandle, uint64_t integerRegister, uint64_t floatingRegister);

}  // namespace orba::builtins::dll
