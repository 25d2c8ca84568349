// DEF_DLL declarations read for a call and the x64 argument block built
// from them: slots, structure layouts with and without PACK, inline texts,
// the limits, and the write-back after a callee changed what the pointers
// address (the "callee" here is the test writing through those pointers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/dll/dll_image.h"
#include "engine/builtins/dll/dll_signature.h"

namespace orba::builtins::dll {
namespace {

using lang::Value;

// Wraps each value as an argument whose source text is the same "V", so only the value decides how
// it is laid out. The NULL test below overrides one source to show that the source text by itself
// can also give a zero pointer.
std::vector<DllArgument> Args(std::vector<Value> values) {
  std::vector<DllArgument> out;
  for (Value& v : values) {
    DllArgument a;
    a.source = u"V";
    a.value = std::move(v);
    out.push_back(std::move(a));
  }
  return out;
}

// Reads a T at any byte offset through memcpy, so fields at unaligned offsets, such as an INT at 5
// in a packed image, are read without an alignment fault or a type-punning cast.
template <typename T>
T At(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

// Slots hold addresses as plain 64-bit integers; this turns one back into a typed pointer, so the
// test can read or write the memory the callee would see.
template <typename T>
T* Pointer(uint64_t slot) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(slot));
}

// Collects each placement's offset in order, so that a whole structure layout can be compared with
// one vector.
std::vector<size_t> Offsets(const DllCallImage& image) {
  std::vector<size_t> offsets;
  for (const auto& p : image.Placements()) offsets.push_back(p.offset);
  return offsets;
}

TEST(DllSignature, ReadsTheReturnPartInEveryForm) {
  struct Case {
    std::u16string declaration;
    size_t parameters;
    std::u16string returnWord;
    std::u16string file;
    bool packed;
  };
  // The part after ")" is read in several forms. One word alone is the DLL file and the return
  // type is VOID. Return words and file names come back upper-cased. ";" works as a separator like
  // ":". PACK may follow the file after a space or after a colon. Parameter names such as "count"
  // do not add to the parameter count.
  const Case cases[] = {
      {u"HWND, WSTRING, WSTRING, UINT): INT: USER32.DLL", 4, u"INT", u"USER32.DLL", false},
      {u"INT): user32", 1, u"VOID", u"USER32", false},  // a lone word is the DLL file
      {u")", 0, u"VOID", u"", false},
      {u"): dword ;kernel32.dll", 0, u"DWORD", u"KERNEL32.DLL", false},
      {u"{INT, BYTE, DOUBLE}): VOID: probe.dll pack", 3, u"VOID", u"PROBE.DLL", true},
      {u"{INT}): probe.dll:PACK", 1, u"VOID", u"PROBE.DLL", true},
      {u"INT count, VAR LONG[] values): BOOL: C:\\Some Folder\\x.dll", 2, u"BOOL", u"C:\\SOME FOLDER\\X.DLL", false},
  };
  for (const Case& c : cases) {
    const DllSignature s = ReadDllSignature(c.declaration);
    EXPECT_EQ(s.parameterCount, c.parameters);
    EXPECT_EQ(s.returnWord, c.returnWord);
    EXPECT_EQ(s.dllFile, c.file);
    EXPECT_EQ(s.packed, c.packed);
  }
  // Structure braces are items of their own: "var int[]", "Hwnd", "VAR WSTRING", "{", "LONG", "}"
  // make six items from four parameters, so items[3] is the opening brace.
  const DllSignature s = ReadDllSignature(u"var int[], Hwnd, VAR WSTRING, {LONG}): var int: x");
  ASSERT_EQ(s.items.size(), 6u);
  EXPECT_TRUE(s.items[0].byRef && s.items[0].isArray);
  EXPECT_EQ(s.items[0].type, lang::kDllInt);
  EXPECT_TRUE(s.items[1].isHandle);
  EXPECT_EQ(s.items[3].kind, DllParameter::Kind::kOpen);
  EXPECT_EQ(s.returnType, lang::kDllUnknown);  // "VAR" is no return type
  EXPECT_EQ(ReadDllSignature(u"): INT[]: x").returnType, lang::kDllUnknown);
  EXPECT_EQ(ReadDllSignature(u"MYSTERY): x").items[0].type, lang::kDllUnknown);
  EXPECT_EQ(ExportNameOf(u"MODULE.GetTickCount"), u"GetTickCount");
}

TEST(DllCallImage, EveryArgumentHasItsOwnEightByteSlot) {
  DllCallImage image;
  const DllSignature s = ReadDllSignature(u"BYTE, INT, FLOAT, DOUBLE, WORD, LONGLONG, HWND, DWORD): x");
  // Each value is given a width that it overflows or fills: 0x1FF for BYTE, 70000 for WORD, 2^40
  // for LONGLONG and 4294967295 for DWORD, so the slots show truncation and zero-extension.
  ASSERT_EQ(image.Build(s, Args({Value::Number(0x1FF), Value::Number(-2), Value::Number(1.5), Value::Number(2.25),
                                 Value::Number(70000), Value::Int64(int64_t{1} << 40), Value::Number(0x12345678),
                                 Value::Number(4294967295.0)}),
                        nullptr),
            BuildError::kNone);
  const auto slots = image.Slots();
  ASSERT_EQ(slots.size(), 8u);
  EXPECT_EQ(slots[0], 0xFFu);  // the low byte only, the rest of the slot zero
  EXPECT_EQ(static_cast<int32_t>(slots[1]), -2);
  EXPECT_EQ(slots[1] >> 32, 0u);
  float f;
  std::memcpy(&f, &slots[2], 4);
  EXPECT_EQ(f, 1.5f);
  double d;
  std::memcpy(&d, &slots[3], 8);
  EXPECT_EQ(d, 2.25);
  // WORD keeps only the low 16 bits: 70000 & 0xFFFF is 4464.
  EXPECT_EQ(slots[4], 70000u & 0xFFFF);
  EXPECT_EQ(slots[5], uint64_t{1} << 40);
  EXPECT_EQ(slots[6], 0x12345678u);
  // 4294967295 is exactly the largest DWORD, so it arrives whole and unsigned, not as -1 spread
  // over 64 bits.
  EXPECT_EQ(slots[7], 0xFFFFFFFFu);
}

TEST(DllCallImage, StructuresUseNaturalAlignmentOrNoneWithPack) {
  struct Case {
    std::u16string declaration;
    std::vector<Value> values;
    std::vector<size_t> offsets;
    size_t size;
  };
  // The first case is INT at 0 and BYTE at 4, then DOUBLE rounded up to 8, ending at 16. With PACK
  // the DOUBLE follows the BYTE at 5, ending at 13. In the CHAR case, WCHAR rounds 1 up to 2, WORD
  // sits at 4 and LONGLONG at 8. In the text case, "ab" fills bytes 1 and 2, WSTRING rounds 3 up
  // to 4, "xy" fills 4 to 7, and INT lands at 8, for a size of 12.
  const Case cases[] = {
      {u"{INT, BYTE, DOUBLE}): x", {Value::Number(1), Value::Number(2), Value::Number(3)}, {0, 4, 8}, 16},
      {u"{INT, BYTE, DOUBLE}): x PACK", {Value::Number(1), Value::Number(2), Value::Number(3)}, {0, 4, 5}, 13},
      // Handles are pointer-wide, DWORD is not.
      {u"{BYTE, HWND, BYTE, DWORD}): x", {Value::Number(1), Value::Number(2), Value::Number(3), Value::Number(4)},
       {0, 8, 16, 20}, 24},
      {u"{CHAR, WCHAR, WORD, LONGLONG}): x", {Value::String(u"A"), Value::String(u"B"), Value::Number(3),
                                              Value::Number(4)}, {0, 2, 4, 8}, 16},
      // Inline texts: ANSI bytes aligned as bytes, UTF-16 as 2-byte units.
      {u"{BYTE, STRING, WSTRING, INT}): x", {Value::Number(9), Value::String(u"ab"), Value::String(u"xy"),
                                             Value::Number(7)}, {0, 1, 4, 8}, 12},
  };
  for (const Case& c : cases) {
    DllCallImage image;
    ASSERT_EQ(image.Build(ReadDllSignature(c.declaration), Args(c.values), nullptr), BuildError::kNone)
        << std::string(c.declaration.begin(), c.declaration.end());
    EXPECT_EQ(Offsets(image), c.offsets);
    // Image 1 is the first structure's image.
    EXPECT_EQ(image.ImageSize(1), c.size);
    // The structure is passed as one pointer to its image.
    ASSERT_EQ(image.Slots().size(), 1u);
    EXPECT_EQ(Pointer<const uint8_t>(image.Slots()[0]), image.Image(1));
  }
  // Rebuilds the inline-text case to check the bytes themselves, not just their offsets.
  DllCallImage image;
  ASSERT_EQ(image.Build(ReadDllSignature(u"{BYTE, STRING, WSTRING, INT}): x"),
                        Args({Value::Number(9), Value::String(u"ab"), Value::String(u"xy"), Value::Number(7)}), nullptr),
            BuildError::kNone);
  EXPECT_EQ(std::memcmp(image.Image(1) + 1, "ab", 2), 0);
  EXPECT_EQ(At<char16_t>(image.Image(1), 4), u'x');
  EXPECT_EQ(At<char16_t>(image.Image(1), 6), u'y');
  EXPECT_EQ(At<int32_t>(image.Image(1), 8), 7);
}

TEST(DllCallImage, NestedStructuresArePointersInTheirParent) {
  DllCallImage image;
  // The six values fill the fields in declaration order. 1 goes to the first INT slot, 2 to the
  // outer BYTE, 3 and 4 to the inner INTs, 5 to the second outer BYTE and 6 to the last INT. The
  // three slots are INT, a pointer to the outer image and INT.
  ASSERT_EQ(image.Build(ReadDllSignature(u"INT, {BYTE, {INT, INT}, BYTE}, INT): x"),
                        Args({Value::Number(1), Value::Number(2), Value::Number(3), Value::Number(4), Value::Number(5),
                              Value::Number(6)}),
                        nullptr),
            BuildError::kNone);
  ASSERT_EQ(image.Slots().size(), 3u);
  EXPECT_EQ(Pointer<const uint8_t>(image.Slots()[1]), image.Image(1));
  // Outer: BYTE at 0, the inner structure's address at 8, BYTE at 16.
  EXPECT_EQ(At<uint64_t>(image.Image(1), 8), reinterpret_cast<uint64_t>(image.Image(2)));
  EXPECT_EQ(image.Image(1)[16], 5);
  // The inner structure is image 2, and its second INT at offset 4 holds the fourth value.
  EXPECT_EQ(At<int32_t>(image.Image(2), 4), 4);
  EXPECT_EQ(static_cast<int32_t>(image.Slots()[2]), 6);
}

TEST(DllCallImage, LimitsGiveTheirErrorsWithoutWritingPastAnImage) {
  auto build = [](std::u16string declaration, size_t count, Value value = Value::Number(1)) {
    DllCallImage image;
    std::vector<DllArgument> arguments = Args(std::vector<Value>(count, value));
    return image.Build(ReadDllSignature(declaration), arguments, nullptr);
  };
  std::u16string seven, eight;
  for (int i = 0; i < 7; ++i) seven += u"{INT}, ";
  eight = seven + u"{INT}, ";
  // Seven one-field structures and an INT build, but an eighth structure makes the build fail with
  // kArgumentType.
  EXPECT_EQ(build(seven + u"INT): x", 8), BuildError::kNone);
  EXPECT_EQ(build(eight + u"INT): x", 9), BuildError::kArgumentType);

  // Only an inline text can make a structure pass 2048 bytes.
  for (const size_t length : {size_t{2044}, size_t{2045}}) {
    DllCallImage image;
    const DllSignature s = ReadDllSignature(u"{INT, STRING}): x");
    // INT takes 4 bytes, so 2044 inline characters make exactly 2048 and build. 2045 would need
    // 2049, which gives kStructureText.
    const BuildError e = image.Build(s, Args({Value::Number(1), Value::String(std::u16string(length, u'a'))}), nullptr);
    EXPECT_EQ(e, length == 2044 ? BuildError::kNone : BuildError::kStructureText);
    // Even the refused build leaves the image size within kImageBytes, so nothing was written past
    // its end.
    EXPECT_LE(image.ImageSize(1), kImageBytes);
  }

  std::u16string ints, arrays;
  for (int i = 0; i < 40; ++i) ints += u"INT, ";
  // Forty INT parameters build and a forty-first is refused.
  EXPECT_EQ(build(ints + u"): x", 40), BuildError::kNone);
  EXPECT_EQ(build(ints + u"INT): x", 41), BuildError::kArgumentType);
  for (int i = 0; i < 20; ++i) arrays += u"INT, ";
  // Twenty INTs followed by an array parameter are refused with the same kArgumentType.
  EXPECT_EQ(build(arrays + u"INT[]): x", 21), BuildError::kArgumentType);
  // A brace opened without a close, or closed without an open, is kUnclosedStructure.
  EXPECT_EQ(build(u"{INT): x", 1), BuildError::kUnclosedStructure);
  EXPECT_EQ(build(u"INT}): x", 1), BuildError::kUnclosedStructure);
  // An unknown type word, and VOID used as a parameter, have no rule for placing a value.
  EXPECT_EQ(build(u"MYSTERY): x", 1), BuildError::kNoRule);
  EXPECT_EQ(build(u"VOID): x", 1), BuildError::kNoRule);
  // A text that cannot be read as a number is refused for an INT slot.
  EXPECT_EQ(build(u"INT): x", 1, Value::String(u"abc")), BuildError::kArgumentType);
  EXPECT_EQ(build(u"VARIANT): x", 1), BuildError::kArgumentType);  // no COM in this build
}

TEST(DllCallImage, NullGivesAZeroPointerAndNothingIsWrittenBack) {
  std::vector<DllArgument> arguments = Args({Value::Null(), Value::Number(5), Value::String(u"x")});
  // The second argument holds 5 but its source text is NULL, and it still gets a zero pointer.
  arguments[1].source = u"NULL";
  DllCallImage image;
  ASSERT_EQ(image.Build(ReadDllSignature(u"VAR INT, VAR INT, STRING): x"), arguments, nullptr), BuildError::kNone);
  EXPECT_EQ(image.Slots()[0], 0u);
  EXPECT_EQ(image.Slots()[1], 0u);
  EXPECT_NE(image.Slots()[2], 0u);
  // Neither zero pointer is read back, and the STRING is not VAR, so there is nothing to write
  // back.
  EXPECT_TRUE(image.ReadBack(arguments).empty());
}

TEST(DllCallImage, WritesBackWhatTheCalleeLeft) {
  std::vector<DllArgument> arguments =
      Args({Value::Number(20), Value::String(u"abcdef"), Value::String(u"abcdef"), Value::String(u"wxyz"),
            Value::Number(2.5), Value::Number(7), Value::Number(8), Value::Number(100)});
  arguments[7].elements = {Value::Number(1), Value::Number(2), Value::Number(3)};
  DllCallImage image;
  ASSERT_EQ(image.Build(ReadDllSignature(u"VAR INT, VAR STRING, VAR PCHAR, VAR WSTRING, VAR DOUBLE, "
                                         u"{VAR LONG, LONG}, INT[]): x"),
                        arguments, nullptr),
            BuildError::kNone);
  const auto slots = image.Slots();
  // The callee: doubles the INT, puts a zero into both ANSI texts, cuts the
  // wide text, halves the DOUBLE, fills the structure, negates the array.
  *Pointer<int32_t>(slots[0]) *= 2;
  Pointer<char>(slots[1])[2] = '\0';
  Pointer<char>(slots[2])[2] = '\0';
  Pointer<char16_t>(slots[3])[1] = u'\0';
  *Pointer<double>(slots[4]) /= 2;
  // The structure takes a single slot for its two fields, so the array is in slots[6] although it
  // is the eighth argument.
  int32_t* point = Pointer<int32_t>(slots[5]);
  point[0] = 640;
  point[1] = -480;
  int32_t* numbers = Pointer<int32_t>(slots[6]);
  for (int i = 0; i < 3; ++i) numbers[i] = -numbers[i];

  const std::vector<WriteBack> backs = image.ReadBack(arguments);
  // There is one write-back per argument, the structure's two fields included, in argument order.
  ASSERT_EQ(backs.size(), 8u);
  EXPECT_TRUE(lang::SameValue(backs[0].value, Value::Int32(40)));
  EXPECT_TRUE(lang::SameValue(backs[1].value, Value::AnsiString(u"ab")));  // STRING ends at the zero
  EXPECT_TRUE(lang::SameValue(backs[2].value, Value::AnsiString(std::u16string(u"ab\0def", 6))));  // PCHAR keeps it
  // The zero written at index 1 cuts "wxyz" to "w".
  EXPECT_TRUE(lang::SameValue(backs[3].value, Value::String(u"w")));
  EXPECT_TRUE(lang::SameValue(backs[4].value, Value::Number(1.25)));
  EXPECT_TRUE(lang::SameValue(backs[5].value, Value::Int32(640)));  // structure fields, VAR or not
  EXPECT_TRUE(lang::SameValue(backs[6].value, Value::Int32(-480)));
  ASSERT_TRUE(backs[7].isArray);
  ASSERT_EQ(backs[7].elements.size(), 3u);
  EXPECT_TRUE(lang::SameValue(backs[7].elements[2], Value::Int32(-3)));
}

TEST(DllCallImage, ArraysOfEveryTypeKeepTheirElementWidths) {
  struct Case {
    std::u16string declaration;
    size_t width;
    Value written;   // what element 1 holds after the round trip
  };
  const Case cases[] = {
      {u"INT[]): x", 4, Value::Int32(2)},
      {u"FLOAT[]): x", 4, Value::Number(2)},
      {u"DOUBLE[]): x", 8, Value::Number(2)},
      {u"WORD[]): x", 2, Value::Integer(lang::vt::kUI2, 2)},
      {u"DWORD[]): x", 4, Value::Number(2)},
      {u"HWND[]): x", 8, Value::Number(2)},
      {u"BYTE[]): x", 1, Value::Integer(lang::vt::kUI1, 2)},
      {u"LONGLONG[]): x", 8, Value::Int64(2)},
      {u"EXTENDED[]): x", 8, Value::Number(2)},
  };
  for (const Case& c : cases) {
    // An empty value whose elements carry the data: 1, 2, 3.
    std::vector<DllArgument> arguments = Args({Value()});
    arguments[0].elements = {Value::Number(1), Value::Number(2), Value::Number(3)};
    DllCallImage image;
    ASSERT_EQ(image.Build(ReadDllSignature(c.declaration), arguments, nullptr), BuildError::kNone);
    const uint8_t* data = Pointer<const uint8_t>(image.Slots()[0]);
    const DllParameter& parameter = image.Placements()[0].parameter;
    EXPECT_EQ(ScalarWidth(parameter.type, parameter.isHandle), c.width);
    // Element 1 starts one width into the typed array.
    EXPECT_TRUE(lang::SameValue(DecodeScalar(parameter.type, parameter.isHandle, data + c.width), c.written));
    const std::vector<WriteBack> backs = image.ReadBack(arguments);
    ASSERT_EQ(backs.size(), 1u);
    EXPECT_TRUE(lang::SameValue(backs[0].elements[1], c.written)) << std::string(c.declaration.begin(), c.declaration.end());
  }
}

TEST(DllCallImage, TextsAndAddressesInSlotsAndFields) {
  DllCallImage image;
  // STRING gets a pointer to the ANSI bytes of "text", and 3e9 is too large for a signed 32-bit
  // INT.
  std::vector<DllArgument> arguments = Args({Value::String(u"text"), Value::String(u"addr"), Value::Number(3e9)});
  ASSERT_EQ(image.Build(ReadDllSignature(u"STRING, DWORD, VAR INT): x"), arguments, nullptr), BuildError::kNone);
  EXPECT_STREQ(Pointer<const char>(image.Slots()[0]), "text");
  EXPECT_STREQ(Pointer<const char>(image.Slots()[1]), "addr");  // a text given as DWORD is its address
  // VAR INT takes what the integer conversion refuses as a rounded number.
  EXPECT_EQ(*Pointer<uint32_t>(image.Slots()[2]), 3000000000u);

  // In a 4-byte field there is no room for an address.
  DllCallImage field;
  EXPECT_EQ(field.Build(ReadDllSignature(u"{DWORD}): x"), Args({Value::String(u"addr")}), nullptr),
            BuildError::kArgumentType);
}

TEST(DllResult, EveryReturnTypeFromTheRegisters) {
  const char ansi[] = "back";
  const char16_t wide[] = u"日本";
  double d = 0.5;
  float f = -1.25f;
  // Both start at zero, so the four bytes of the float leave the upper half of fBits clear, as in
  // xmm0.
  uint64_t dBits = 0, fBits = 0;
  std::memcpy(&dBits, &d, 8);
  std::memcpy(&fBits, &f, 4);
  const auto address = [](const void* p) { return reinterpret_cast<uint64_t>(p); };
  struct Case {
    int type;
    uint64_t rax;
    uint64_t xmm0;
    Value expected;
  };
  // INT keeps the low 32 bits with their sign, so ...FFFE gives -2. WORD and BYTE mask 0x12345 to
  // 0x2345 and 0x1FF to 0xFF. The floating types read xmm0 and ignore rax. STRING and WSTRING read
  // text at the address in rax, and PCHAR at address 0 gives Null. CHAR and WCHAR make a
  // one-character text. VOID gives 0 whatever rax holds.
  const Case cases[] = {
      {lang::kDllInt, 0xFFFFFFFFFFFFFFFEull, 0, Value::Int32(-2)},
      {lang::kDllDword, 0xFFFFFFFFull, 0, Value::Number(4294967295.0)},
      {lang::kDllWord, 0x12345, 0, Value::Integer(lang::vt::kUI2, 0x2345)},
      {lang::kDllByte, 0x1FF, 0, Value::Integer(lang::vt::kUI1, 0xFF)},
      {lang::kDllLongLong, 0x8000000000000000ull, 0, Value::Int64(INT64_MIN)},
      {lang::kDllDouble, 0, dBits, Value::Number(0.5)},
      {lang::kDllExtended, 0, dBits, Value::Number(0.5)},
      {lang::kDllFloat, 0, fBits, Value::Number(-1.25)},
      {lang::kDllString, address(ansi), 0, Value::AnsiString(u"back")},
      {lang::kDllPChar, 0, 0, Value::Null()},
      {lang::kDllWString, address(wide), 0, Value::String(u"日本")},
      {lang::kDllChar, 'Q', 0, Value::AnsiString(u"Q")},
      {lang::kDllWChar, 0x65E5, 0, Value::String(u"日")},
      {lang::kDllVoid, 77, 0, Value::Number(0)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(lang::SameValue(DecodeResult(c.type, false, c.rax, c.xmm0), c.expected)) << c.type;
}

}  // namespace
}  // namespace orba::builtins::dll
