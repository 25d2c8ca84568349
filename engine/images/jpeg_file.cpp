#include "engine/images/jpeg_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orba::images {
namespace {

// The order in which a block's coefficients are written (zigzag position ->
// index in the 8 x 8 block, row after row).
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard's example quantisation tables (row after row) for quality 50.
constexpr std::array<uint8_t, 64> kLumaTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint8_t, 64> kChromaTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as the file holds it: how many codes of each length 1 to
// 16, then the symbols in code order.
struct HuffmanSpec {
  std::array<uint8_t, 16> counts;
  const uint8_t* symbols;
};

constexpr uint8_t kDcSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kLumaAcSymbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kChromaAcSymbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
static_assert(sizeof kLumaAcSymbols == 162 && sizeof kChromaAcSymbols == 162);

constexpr HuffmanSpec kLumaDc{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kDcSymbols};
constexpr HuffmanSpec kChromaDc{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, kDcSymbols};
constexpr HuffmanSpec kLumaAc{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, kLumaAcSymbols};
constexpr HuffmanSpec kChromaAc{{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, kChromaAcSymbols};

// Code and length of every symbol of a table.
struct HuffmanCodes {
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> length{};
};

HuffmanCodes BuildCodes(const HuffmanSpec& spec) {
  HuffmanCodes codes;
  uint16_t code = 0;
  size_t next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < spec.counts[length - 1]; ++i, ++next, ++code) {
      codes.code[spec.symbols[next]] = code;
      codes.length[spec.symbols[next]] = static_cast<uint8_t>(length);
    }
    code = static_cast<uint16_t>(code << 1);
  }
  return codes;
}

// The quantisation table for `quality` (row after row), scaled the way
// common encoders do, so that a quality means what users know it to mean.
std::array<uint8_t, 64> ScaledTable(const std::array<uint8_t, 64>& base, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<uint8_t, 64> table{};
  for (size_t i = 0; i < 64; ++i) table[i] = static_cast<uint8_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
  return table;
}

// Writes the entropy-coded data: bits packed from the most significant
// end, a zero byte stuffed after every 0xFF.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(uint32_t bits, int count) {
    buffer_ = (buffer_ << count) | (bits & ((1u << count) - 1));
    filled_ += count;
    while (filled_ >= 8) {
      const auto byte = static_cast<uint8_t>(buffer_ >> (filled_ - 8));
      out_ += static_cast<char>(byte);
      if (byte == 0xFF) out_ += '\0';
      filled_ -= 8;
    }
  }
  void Flush() {
    if (filled_ > 0) Put(0x7F, 8 - filled_);  // padded with one bits
  }

 private:
  std::string& out_;
  uint32_t buffer_ = 0;
  int filled_ = 0;
};

// The forward DCT of one block (level-shifted samples), orthonormal.
class Transform {
 public:
  Transform() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        basis_[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
  }
  void Apply(const float* in, float* out) const {
    float rows[64];
    for (int y = 0; y < 8; ++y)
      for (int u = 0; u < 8; ++u) {
        double sum = 0;
        for (int x = 0; x < 8; ++x) sum += basis_[u][x] * in[y * 8 + x];
        rows[y * 8 + u] = static_cast<float>(sum);
      }
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) {
        double sum = 0;
        for (int y = 0; y < 8; ++y) sum += basis_[v][y] * rows[y * 8 + u];
        out[v * 8 + u] = static_cast<float>(sum);
      }
  }

 private:
  double basis_[8][8];
};

// The number of bits of |value| (the JPEG "category").
int Category(int value) {
  int magnitude = value < 0 ? -value : value, bits = 0;
  while (magnitude) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

class BlockCoder {
 public:
  BlockCoder(BitWriter& bits, const Transform& transform) : bits_(bits), transform_(transform) {}

  // One block of samples (0 .. 255, row after row) with its component's
  // table and codes; `previousDc` is the component's last DC value.
  void Code(const float* samples, const std::array<uint8_t, 64>& table, const HuffmanCodes& dc, const HuffmanCodes& ac,
            int& previousDc) {
    float shifted[64], coefficients[64];
    for (int i = 0; i < 64; ++i) shifted[i] = samples[i] - 128.0f;
    transform_.Apply(shifted, coefficients);
    int quantised[64];
    for (int k = 0; k < 64; ++k) {
      const int i = kZigzag[k];
      quantised[k] = std::clamp(static_cast<int>(std::lround(coefficients[i] / table[i])), -1023, 1023);
    }
    const int difference = quantised[0] - previousDc;
    previousDc = quantised[0];
    PutValue(dc, 0, difference);
    int zeros = 0;
    for (int k = 1; k < 64; ++k) {
      if (quantised[k] == 0) {
        ++zeros;
        continue;
      }
      for (; zeros >= 16; zeros -= 16) bits_.Put(ac.code[0xF0], ac.length[0xF0]);
      PutValue(ac, zeros, quantised[k]);
      zeros = 0;
    }
    if (zeros > 0) bits_.Put(ac.code[0x00], ac.length[0x00]);  // end of block
  }

 private:
  // The symbol (zero run, category) and then the value's bits (a negative
  // value as value - 1 in that many bits).
  void PutValue(const HuffmanCodes& codes, int run, int value) {
    const int category = Category(value);
    const int symbol = (run << 4) | category;
    bits_.Put(codes.code[symbol], codes.length[symbol]);
    if (category) bits_.Put(static_cast<uint32_t>(value < 0 ? value - 1 : value), category);
  }

  BitWriter& bits_;
  const Transform& transform_;
};

void PutU16(std::string& out, int v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void PutMarker(std::string& out, uint8_t marker, int length) {
  out += '\xFF';
  out += static_cast<char>(marker);
  PutU16(out, length);
}

void PutHuffmanTable(std::string& out, int tableClassAndId, const HuffmanSpec& spec, size_t symbols) {
  out += static_cast<char>(tableClassAndId);
  for (uint8_t count : spec.counts) out += static_cast<char>(count);
  out.append(reinterpret_cast<const char*>(spec.symbols), symbols);
}

}  // namespace

std::string EncodeJpeg(const Bitmap& picture, int quality) {
  if (picture.empty() || picture.width > 65535 || picture.height > 65535) return {};
  quality = std::clamp(quality, 1, 100);
  const std::array<uint8_t, 64> luma = ScaledTable(kLumaTable, quality), chroma = ScaledTable(kChromaTable, quality);

  std::string out = "\xFF\xD8";
  PutMarker(out, 0xE0, 16);  // JFIF 1.01, no units, square pixels, no thumbnail
  out.append("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  PutMarker(out, 0xDB, 2 + 2 * 65);
  for (int id = 0; id < 2; ++id) {
    out += static_cast<char>(id);
    for (uint8_t i : kZigzag) out += static_cast<char>((id ? chroma : luma)[i]);
  }
  PutMarker(out, 0xC0, 17);  // baseline frame: three components, Y at twice the resolution
  out += '\x08';
  PutU16(out, picture.height);
  PutU16(out, picture.width);
  out.append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  PutMarker(out, 0xC4, 2 + 4 * 17 + 12 + 12 + 162 + 162);
  PutHuffmanTable(out, 0x00, kLumaDc, 12);
  PutHuffmanTable(out, 0x10, kLumaAc, 162);
  PutHuffmanTable(out, 0x01, kChromaDc, 12);
  PutHuffmanTable(out, 0x11, kChromaAc, 162);
  PutMarker(out, 0xDA, 12);  // one scan of all three components
  out.append("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10);

  const HuffmanCodes lumaDc = BuildCodes(kLumaDc), lumaAc = BuildCodes(kLumaAc);
  const HuffmanCodes chromaDc = BuildCodes(kChromaDc), chromaAc = BuildCodes(kChromaAc);
  const Transform transform;
  BitWriter bits(out);
  BlockCoder coder(bits, transform);
  int dcY = 0, dcCb = 0, dcCr = 0;
  // 16 x 16 pixels at a time: four Y blocks, one Cb and one Cr block of
  // 2 x 2 averages. Pixels beyond the edge repeat the last row and column.
  float y[4][64], cb[64], cr[64];
  for (int top = 0; top < picture.height; top += 16) {
    for (int left = 0; left < picture.width; left += 16) {
      std::fill(std::begin(cb), std::end(cb), 0.0f);
      std::fill(std::begin(cr), std::end(cr), 0.0f);
      for (int v = 0; v < 16; ++v) {
        const uint32_t* row = picture.row(std::min(top + v, picture.height - 1));
        for (int u = 0; u < 16; ++u) {
          const uint32_t p = row[std::min(left + u, picture.width - 1)];
          const float r = static_cast<float>(RedOf(p)), g = static_cast<float>(GreenOf(p)), b = static_cast<float>(BlueOf(p));
          y[(v / 8) * 2 + u / 8][(v % 8) * 8 + u % 8] = 0.299f * r + 0.587f * g + 0.114f * b;
          cb[(v / 2) * 8 + u / 2] += 0.25f * (-0.168736f * r - 0.331264f * g + 0.5f * b + 128.0f);
          cr[(v / 2) * 8 + u / 2] += 0.25f * (0.5f * r - 0.418688f * g - 0.081312f * b + 128.0f);
        }
      }
      for (const float* block : y) coder.Code(block, luma, lumaDc, lumaAc, dcY);
      coder.Code(cb, chroma, chromaDc, chromaAc, dcCb);
      coder.Code(cr, chroma, chromaDc, chromaAc, dcCr);
    }
  }
  bits.Flush();
  out += "\xFF\xD9";
  return out;
}

}  // namespace orba::images
