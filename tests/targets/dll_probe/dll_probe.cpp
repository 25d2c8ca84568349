// DllProbe.dll: reports what each call received and changes what the
// pointers address (see README.md).
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Text of the last reporting probe call, handed out by ProbeReport. Each reporting probe clears
// and rebuilds it, so a pointer from ProbeReport stays valid only until the next such call.
// ProbeNull and the ProbeReturn functions leave it untouched.
std::wstring g_report;

// Appends "label=text", with one space before it when the report already holds something. Each
// byte of text is widened on its own, so ASCII reads as is and a byte such as 0xE9 becomes U+00E9;
// iterating unsigned char keeps high bytes from turning negative.
void Add(const char* label, const std::string& text) {
  if (!g_report.empty()) g_report += L' ';
  for (const char* p = label; *p; ++p) g_report += static_cast<wchar_t>(*p);
  g_report += L'=';
  for (const unsigned char c : text) g_report += static_cast<wchar_t>(c);
}
// Writes the label with an empty value through Add, then appends the wide text unchanged, so a
// null pointer gives "ws=(null)".
void AddWide(const char* label, const wchar_t* text) {
  Add(label, "");
  g_report += text ? text : L"(null)";
}
std::string Num(long long v) { return std::to_string(v); }
std::string Unsigned(unsigned long long v) { return std::to_string(v); }
// %g keeps six significant digits and drops trailing zeros: 2.5 gives "2.5" and 1.0/3.0 gives
// "0.333333".
std::string Real(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
std::string Ansi(const char* text) { return text ? std::string(text) : std::string("(null)"); }

// With MSVC's default alignment, three padding bytes follow b so that c is 8-aligned, making
// sizeof 16; Packed below has no padding and is 13. ProbeMixed and ProbePacked return these sizes
// so a caller can compare them with its own layout.
struct Mixed {
  int a;
  BYTE b;
  double c;
};

#pragma pack(push, 1)
struct Packed {
  int a;
  BYTE b;
  double c;
};
#pragma pack(pop)

struct Inner {
  int x;
  int y;
};

struct WithPointers {
  BYTE kind;
  HWND window;
  int* numbers;
  Inner* inner;
  WORD tail;
};

// name holds exactly 8 chars and wide 4 wchar_t, neither with a guaranteed terminator, so
// ProbeNamed reads both at their fixed lengths.
struct Named {
  BYTE kind;
  char name[8];
  wchar_t wide[4];
  int after;
};

// Members of 2, 1, 2, 8, 4 and 4 bytes in this order put padding between several of them;
// ProbeSizes returns sizeof for the caller to check.
struct Sizes {
  WORD w;
  char c;
  wchar_t wc;
  long long ll;
  float f;
  DWORD dw;
};

}  // namespace

extern "C" {

__declspec(dllexport) const wchar_t* ProbeReport() { return g_report.c_str(); }

// Twelve scalars: four in registers, eight on the stack.
__declspec(dllexport) int ProbeScalars(int i, float f, double d, WORD w, DWORD dw, BYTE b, char c, wchar_t wc,
                                       long long ll, double ext, HWND h, BOOL flag) {
  g_report.clear();
  Add("i", Num(i));
  Add("f", Real(f));
  Add("d", Real(d));
  Add("w", Num(w));
  Add("dw", Unsigned(dw));
  Add("b", Num(b));
  Add("c", std::string(1, c));
  const wchar_t wide[2] = {wc, 0};
  AddWide("wc", wide);
  Add("ll", Num(ll));
  Add("ext", Real(ext));
  // The handle is reported as its unsigned integer value.
  Add("h", Unsigned(reinterpret_cast<uintptr_t>(h)));
  Add("flag", Num(flag));
  return 12;
}

// Floating arguments in every register position and on the stack.
__declspec(dllexport) double ProbeFloats(float a, double b, int skip, float c, double d, float e) {
  g_report.clear();
  Add("a", Real(a));
  Add("b", Real(b));
  // Under the x64 convention each of the first four arguments takes the slot of its position: a
  // and b go to the first two floating registers, skip to the third integer register, and c to the
  // fourth floating register. d and e go to the stack.
  Add("skip", Num(skip));
  Add("c", Real(c));
  Add("d", Real(d));
  Add("e", Real(e));
  // a, c and e are widened to double for the sum, so the result keeps double precision.
  return a + b + c + d + e;
}

__declspec(dllexport) int ProbeTexts(const char* s, const wchar_t* ws, const char* maybe) {
  g_report.clear();
  Add("s", Ansi(s));
  AddWide("ws", ws);
  Add("maybe", Ansi(maybe));
  // A null s returns -1 instead of a length.
  return s ? static_cast<int>(std::strlen(s)) : -1;
}

// Changes every value it is given a pointer to.
__declspec(dllexport) void ProbeVars(int* i, double* d, char* s, wchar_t* ws, long long* ll, WORD* w, BYTE* b,
                                     float* f, DWORD* dw) {
  g_report.clear();
  // Values are logged before the writes below, so the report shows what the caller sent.
  Add("i", i ? Num(*i) : "(null)");
  Add("s", Ansi(s));
  AddWide("ws", ws);
  if (i) *i = *i * 2 + 1;
  if (d) *d = -*d;
  // A non-empty s becomes "X": its first char is replaced and, when there is a second, the string
  // is cut there, so "hello" and "h" both become "X". The text never grows, so the caller's buffer
  // needs no extra room.
  if (s && s[0]) {
    s[0] = 'X';
    if (s[1]) s[1] = '\0';
  }
  // Only a wide string of at least three characters is rewritten, to "ok" plus a terminator, which
  // fits in those three places. "abc" becomes "ok", while "ab" is left alone.
  if (ws && ws[0] && ws[1] && ws[2]) {
    ws[0] = L'o';
    ws[1] = L'k';
    ws[2] = 0;
  }
  // 5 becomes 5000000. The WORD and BYTE increments wrap, so 65535 and 255 both become 0.
  if (ll) *ll = *ll * 1000000;
  if (w) *w = static_cast<WORD>(*w + 1);
  if (b) *b = static_cast<BYTE>(*b + 1);
  if (f) *f = *f / 4;
  // XOR with all ones flips every bit: 0 becomes 4294967295.
  if (dw) *dw = *dw ^ 0xFFFFFFFFu;
}

// m is dereferenced without a check, so it must not be null. This applies to every struct probe
// below.
__declspec(dllexport) int ProbeMixed(Mixed* m) {
  g_report.clear();
  Add("a", Num(m->a));
  Add("b", Num(m->b));
  Add("c", Real(m->c));
  m->a += 10;
  m->b += 1;
  m->c *= 2;
  return static_cast<int>(sizeof(Mixed));
}

__declspec(dllexport) int ProbePacked(Packed* p) {
  g_report.clear();
  Add("a", Num(p->a));
  Add("b", Num(p->b));
  Add("c", Real(p->c));
  p->a -= 1;
  p->c += 0.5;
  return static_cast<int>(sizeof(Packed));
}

__declspec(dllexport) int ProbeNested(WithPointers* p) {
  g_report.clear();
  Add("kind", Num(p->kind));
  Add("window", Unsigned(reinterpret_cast<uintptr_t>(p->window)));
  // When numbers is not null, it must point to at least three ints.
  Add("numbers", p->numbers ? Num(p->numbers[0]) + "," + Num(p->numbers[1]) + "," + Num(p->numbers[2]) : "(null)");
  Add("inner", p->inner ? Num(p->inner->x) + "," + Num(p->inner->y) : "(null)");
  Add("tail", Num(p->tail));
  if (p->numbers) p->numbers[1] = 222;
  if (p->inner) p->inner->y = -7;
  p->tail = 4242;
  return 1;
}

__declspec(dllexport) int ProbeNamed(Named* n) {
  g_report.clear();
  Add("kind", Num(n->kind));
  // Exactly 8 bytes are reported, embedded zeros included, so a short name shows its padding.
  Add("name", std::string(n->name, 8));
  // The fifth element stays zero, so the four copied characters always end in a terminator.
  wchar_t wide[5] = {};
  std::memcpy(wide, n->wide, sizeof n->wide);
  AddWide("wide", wide);
  Add("after", Num(n->after));
  // Writes "ABC" and zero-fills the remaining five bytes.
  std::memcpy(n->name, "ABC\0\0\0\0\0", 8);
  n->wide[0] = L'Z';
  n->after = 99;
  return 1;
}

__declspec(dllexport) int ProbeSizes(Sizes* s) {
  g_report.clear();
  Add("w", Num(s->w));
  Add("c", std::string(1, s->c));
  const wchar_t wide[2] = {s->wc, 0};
  AddWide("wc", wide);
  Add("ll", Num(s->ll));
  Add("f", Real(s->f));
  Add("dw", Unsigned(s->dw));
  s->w = 7;
  s->c = 'q';
  // A non-ASCII wide char and a DWORD above the signed 32-bit range check that the caller reads
  // back full 16-bit and unsigned values.
  s->wc = L'語';
  s->ll = -5;
  s->f = 0.25f;
  s->dw = 3000000000u;
  return static_cast<int>(sizeof(Sizes));
}

// Arrays of every element type: reports the sums, then negates (or, for the
// unsigned types, increments) every element.
__declspec(dllexport) int ProbeArrays(int* ints, float* floats, double* doubles, WORD* words, DWORD* dwords,
                                      BYTE* bytes, long long* longs, double* extendeds, int n) {
  g_report.clear();
  // Integer sums use long long, so DWORD elements such as 4000000000 add up without wrapping.
  long long si = 0, sw = 0, sd = 0, sb = 0, sl = 0;
  double sf = 0, sx = 0, sdouble = 0;
  // All eight arrays must hold at least n elements. An n of zero or less touches nothing and
  // reports zero sums.
  for (int k = 0; k < n; ++k) {
    si += ints[k];
    sf += floats[k];
    sdouble += doubles[k];
    sw += words[k];
    sd += dwords[k];
    sb += bytes[k];
    sl += longs[k];
    sx += extendeds[k];
    ints[k] = -ints[k];
    floats[k] = -floats[k];
    doubles[k] = -doubles[k];
    // WORD and BYTE increments wrap: 65535 becomes 0.
    words[k] = static_cast<WORD>(words[k] + 1);
    dwords[k] = dwords[k] + 1;
    bytes[k] = static_cast<BYTE>(bytes[k] + 1);
    longs[k] = -longs[k];
    extendeds[k] = -extendeds[k];
  }
  Add("ints", Num(si));
  Add("floats", Real(sf));
  Add("doubles", Real(sdouble));
  Add("words", Num(sw));
  Add("dwords", Num(sd));
  Add("bytes", Num(sb));
  Add("longs", Num(sl));
  Add("extendeds", Real(sx));
  return n;
}

// Which pointers arrived as NULL: 1 for the first, 2 the second, 4 the third.
__declspec(dllexport) int ProbeNull(int* p, const char* s, int* values) {
  // Each null pointer sets its own bit, so three nulls give 7 and a null p alone gives 1.
  return (p ? 0 : 1) | (s ? 0 : 2) | (values ? 0 : 4);
}

// One integer array: reports its elements and reverses their order.
__declspec(dllexport) int ProbeIntArray(int* values, int n) {
  g_report.clear();
  std::string list;
  // Elements are joined by commas without spaces: {1,2,3} gives "values=1,2,3".
  for (int k = 0; k < n; ++k) list += (k ? "," : "") + Num(values[k]);
  Add("values", list);
  // Swaps pairs from both ends toward the middle. With n of 5 the middle element stays put:
  // 1,2,3,4,5 becomes 5,4,3,2,1.
  for (int k = 0; k < n / 2; ++k) std::swap(values[k], values[n - 1 - k]);
  return n;
}

// The results are fixed: 65535 is the top of WORD, 4000000000 lies above the signed 32-bit range,
// and the wide string and char are outside ASCII. A caller can check its conversion of each return
// type against a known value.
__declspec(dllexport) float ProbeReturnFloat() { return -2.5f; }
__declspec(dllexport) double ProbeReturnDouble() { return 1.0 / 3.0; }
// String literals have static storage, so the returned pointers stay valid.
__declspec(dllexport) const char* ProbeReturnString() { return "from the probe"; }
__declspec(dllexport) const char* ProbeReturnNull() { return nullptr; }
__declspec(dllexport) const wchar_t* ProbeReturnWString() { return L"日本語"; }
__declspec(dllexport) WORD ProbeReturnWord() { return 65535; }
__declspec(dllexport) BYTE ProbeReturnByte() { return 200; }
__declspec(dllexport) long long ProbeReturnLongLong() { return -1234567890123LL; }
__declspec(dllexport) DWORD ProbeReturnDword() { return 4000000000u; }
__declspec(dllexport) int ProbeReturnInt() { return -42; }
__declspec(dllexport) char ProbeReturnChar() { return 'K'; }
__declspec(dllexport) wchar_t ProbeReturnWChar() { return L'字'; }

// A variant's kind and text; the second one (by reference) becomes a text.
__declspec(dllexport) int ProbeVariant(VARIANT* value, VARIANT* changed) {
  g_report.clear();
  // A vt of -1 marks a null value, both in the report and in the return value.
  Add("vt", Num(value ? value->vt : -1));
  VARIANT text;
  VariantInit(&text);
  // The value is converted into a separate BSTR, so value itself is unchanged. A type with no text
  // form leaves "text" out of the report.
  if (value && SUCCEEDED(VariantChangeType(&text, value, 0, VT_BSTR))) AddWide("text", text.bstrVal);
  VariantClear(&text);
  if (changed) {
    Add("was", Num(changed->vt));
    // The old content is freed before the new BSTR is stored. The caller then owns that string and
    // frees it with VariantClear.
    VariantClear(changed);
    changed->vt = VT_BSTR;
    changed->bstrVal = SysAllocString(L"changed");
  }
  return value ? value->vt : -1;
}

// A safe array of variants or of 4-byte integers: reports its bounds and
// the sum, then multiplies every element by 10.
__declspec(dllexport) int ProbeSafeArray(SAFEARRAY* array) {
  g_report.clear();
  if (!array) return -1;
  VARTYPE type = VT_EMPTY;
  SafeArrayGetVartype(array, &type);
  // high starts one below low, so a failed upper-bound call leaves the range empty and the
  // returned count 0.
  LONG low = 0, high = -1;
  // Only the first dimension is walked, whatever dims reports.
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  Add("dims", Num(SafeArrayGetDim(array)));
  Add("bounds", Num(low) + ".." + Num(high));
  double sum = 0;
  for (LONG k = low; k <= high; ++k) {
    if (type == VT_VARIANT) {
      VARIANT element, number;
      VariantInit(&element);
      VariantInit(&number);
      SafeArrayGetElement(array, &k, &element);
      // Elements with no numeric form are skipped and left unchanged. Converted elements are
      // stored back as VT_R8 even if they were integers: a VT_I4 3 returns as the double 30.
      if (SUCCEEDED(VariantChangeType(&number, &element, 0, VT_R8))) {
        sum += number.dblVal;
        number.dblVal *= 10;
        SafeArrayPutElement(array, &k, &number);
      }
      VariantClear(&element);
    } else if (type == VT_I4) {
      LONG element = 0;
      SafeArrayGetElement(array, &k, &element);
      sum += element;
      element *= 10;
      SafeArrayPutElement(array, &k, &element);
    }
  }
  Add("sum", Real(sum));
  return static_cast<int>(high - low + 1);
}

// The caller owns the BSTR inside the returned variant.
__declspec(dllexport) VARIANT ProbeReturnVariant() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"variant result");
  return v;
}

__declspec(dllexport) VARIANT ProbeReturnArray() {
  VARIANT v;
  VariantInit(&v);
  // Builds a zero-based vector holding 11, 22 and 33, which the caller owns through the variant.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 3);
  for (LONG k = 0; k < 3; ++k) {
    LONG element = (k + 1) * 11;
    SafeArrayPutElement(array, &k, &element);
  }
  v.vt = VT_ARRAY | VT_I4;
  v.parray = array;
  return v;
}

// 0: a write through a null pointer; 1: a raised exception; 2: an integer
// division by zero. Any other kind returns normally.
__declspec(dllexport) int ProbeCrash(int kind) {
  // volatile makes the write and the division happen at run time, so kinds 0 and 2 actually fault.
  if (kind == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (kind == 1) {
    // Flags of 0 and no arguments: a continuable software exception.
    RaiseException(0xE0001234u, 0, 0, nullptr);
  } else if (kind == 2) {
    volatile int zero = 0;
    return 10 / zero;
  }
  return kind;
}

}  // extern "C"
