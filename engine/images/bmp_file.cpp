/*
 * Parses a BMP file's header into size, depth, compression, palette and masks, checks that the
 * bytes can hold what the header claims, then fills a top-down Bitmap either from run-length codes
 * (DecodeRle gives palette indices, rows from the bottom) or straight from padded rows. EncodeBmp
 * goes the other way: it always writes a 40-byte header, uncompressed and bottom-up, with a full
 * palette for 1, 4 and 8 bits taken from colour_reduction and each pixel reduced through the
 * matching index function. Fail records a reason only when the caller passed somewhere to put one.
 */
#include "engine/images/bmp_file.h"

#include <array>
#include <cstring>

#include "engine/images/colour_reduction.h"

namespace orba::images {
namespace {

// Little-endian reads with no bounds test of their own; every caller checks the size of `b` first.
uint32_t U16At(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32At(std::string_view b, size_t at) { return U16At(b, at) | U16At(b, at + 2) << 16; }

// Returns false so that each refusal in the decoders is a single return statement.
bool Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Values of the header's compression field that this reader knows.
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// A channel given by a bit mask (16- and 32-bit files), scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // The shift is the count of zero bits below the mask and max is the mask moved down, so 0x7C00
  // gives shift 10 and max 31. A zero mask leaves max at 0, and Of then yields 0 for every pixel.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  // Scales the field to 0..255: with max 31, a field of 31 gives 255 and a field of 16 gives 4080
  // / 31 = 131, truncated.
  int Of(uint32_t value) const { return max ? static_cast<int>(((value & mask) >> shift) * 255 / max) : 0; }
};

// The palette indices of a run-length encoded file, one byte a pixel, rows
// from the bottom. Pixels the codes skip keep index 0.
bool DecodeRle(std::string_view data, int width, int height, bool four, std::vector<uint8_t>& indices,
               std::string* why) {
  // Every pixel starts at index 0, so skipped or missing parts take palette entry 0.
  indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  int x = 0, y = 0;
  size_t i = 0;
  // Writes at the cursor only when it lies inside the picture but always advances, so a run past
  // the right edge is dropped, not wrapped into the next row.
  auto put = [&](uint8_t index) {
    if (x < width && y < height) indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
    ++x;
  };
  // Codes come in byte pairs; a lone trailing byte is ignored.
  while (i + 1 < data.size()) {
    const uint8_t count = static_cast<uint8_t>(data[i]), value = static_cast<uint8_t>(data[i + 1]);
    i += 2;
    if (count > 0) {
      // An encoded run repeats `value`; at 4 bits its two nibbles alternate, high first, so count
      // 5 with 0x12 gives 1, 2, 1, 2, 1.
      for (int n = 0; n < count; ++n) put(four ? ((n & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move
      // A move shifts the cursor right and down the index rows; both offset bytes must be present,
      // or decoding ends with what was drawn.
      if (i + 1 >= data.size()) break;
      x += static_cast<uint8_t>(data[i]);
      y += static_cast<uint8_t>(data[i + 1]);
      i += 2;
    } else {  // literal run of `value` pixels, padded to a word
      // A literal run of 5 pixels at 4 bits takes 3 bytes, then one pad byte keeps the next code
      // on an even offset; at 8 bits 5 pixels take 5 bytes plus one.
      const size_t bytes = four ? (value + 1u) / 2u : value;
      if (i + bytes > data.size()) return Fail(why, "run-length data ends inside a literal run");
      for (int n = 0; n < value; ++n) {
        const uint8_t b = static_cast<uint8_t>(data[i + (four ? static_cast<size_t>(n / 2) : static_cast<size_t>(n))]);
        put(four ? ((n & 1) ? b & 0x0F : b >> 4) : b);
      }
      i += bytes + (bytes & 1);
    }
    // Once the cursor is past the last row no later pixel can land, so decoding stops.
    if (y > height) break;
  }
  return true;  // a file without an end code keeps what it drew
}

}  // namespace

bool DecodeBmp(std::string_view b, Bitmap& out, std::string* why) {
  // 26 bytes cover the signature, the two offsets and every field the short header reads below.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return Fail(why, "no BMP signature");
  const uint32_t dataOffset = U32At(b, 10);
  const uint32_t headerSize = U32At(b, 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRgb, coloursUsed = 0;
  // The palette follows the header; for a 40-byte header with masks it moves past them.
  size_t paletteAt = 14 + static_cast<size_t>(headerSize);
  size_t paletteEntry = 4;
  std::array<uint32_t, 4> masks{};
  // The 12-byte header has 16-bit size fields and 3-byte palette entries; its height is read as
  // signed too, so a negative one still marks top-down rows.
  if (headerSize == 12) {  // the old short header
    width = U16At(b, 18);
    height = static_cast<int16_t>(U16At(b, 20));
    bits = U16At(b, 24);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    if (b.size() < 14 + static_cast<size_t>(headerSize)) return Fail(why, "header cut short");
    width = static_cast<int32_t>(U32At(b, 18));
    height = static_cast<int32_t>(U32At(b, 22));
    bits = U16At(b, 28);
    compression = U32At(b, 30);
    coloursUsed = U32At(b, 46);
    // The masks sit at offset 54 in both cases: right after a 40-byte header, or inside a longer
    // one.
    if (compression == kBitFields || compression == kAlphaBitFields) {
      const size_t maskCount = compression == kAlphaBitFields ? 4 : 3;
      size_t at = 54;
      if (headerSize == 40) {  // the masks follow the header
        if (b.size() < at + maskCount * 4) return Fail(why, "colour masks cut short");
        paletteAt += maskCount * 4;
      }
      // A mask lying beyond the bytes stays 0, and its channel then reads as 0.
      for (size_t m = 0; m < maskCount && at + 4 * m + 4 <= b.size(); ++m) masks[m] = U32At(b, at + 4 * m);
    }
  } else {
    return Fail(why, "unknown header size");
  }

  // A negative height means rows stored from the top; the sign comes off before the size checks.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return Fail(why, "no pixels");
  // Checked in 64 bits before any allocation: 10000 x 10000 is 100,000,000 pixels, over the
  // 33,554,432 allowed.
  if (width * height > kMaxDecodedPixels) return Fail(why, "too many pixels");
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  if (!paletted && bits != 16 && bits != 24 && bits != 32) return Fail(why, "unknown pixel depth");
  const bool rle = compression == kRle8 || compression == kRle4;
  // Run-length 8 needs 8 bits, run-length 4 needs 4 bits and masks need 16 or 32 bits; every other
  // compression is refused, and run-length data must be bottom-up.
  if (rle && !((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4)))
    return Fail(why, "run-length code does not fit the depth");
  if (!rle && compression != kRgb && !((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32)))
    return Fail(why, "unknown compression");
  if (rle && topDown) return Fail(why, "run-length files are bottom-up");

  std::vector<uint32_t> palette;
  if (paletted) {
    // A colour count of zero means a full palette: 2, 16 or 256 entries.
    size_t count = coloursUsed ? coloursUsed : (size_t{1} << bits);
    if (count > 256) return Fail(why, "palette too large");
    if (paletteAt + count * paletteEntry > b.size()) return Fail(why, "palette cut short");
    for (size_t i = 0; i < count; ++i) {
      const size_t at = paletteAt + i * paletteEntry;
      // Entries are stored blue, green, red.
      palette.push_back(Rgb(static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]), static_cast<uint8_t>(b[at])));
    }
  }
  if (dataOffset >= b.size()) return Fail(why, "no pixel data");
  const std::string_view data = b.substr(dataOffset);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits use 30 bytes, so the stride is
  // 32.
  const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  // Only the used bytes of the last row must be present, not its padding: 10 pixels at 24 bits in
  // 3 rows need 2 * 32 + 30 = 94 bytes. Run-length data is checked as it is decoded instead.
  if (!rle && data.size() < stride * static_cast<size_t>(h - 1) + (static_cast<size_t>(w) * bits + 7) / 8)
    return Fail(why, "pixel data cut short");

  // An index past the palette gives black instead of reading out of range.
  auto paletteColour = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0u; };
  Bitmap bitmap(w, h);
  if (rle) {
    std::vector<uint8_t> indices;
    if (!DecodeRle(data, w, h, compression == kRle4, indices, why)) return false;
    for (int y = 0; y < h; ++y) {
      // Index rows run from the bottom, so index row y fills bitmap row h - 1 - y.
      uint32_t* row = bitmap.row(h - 1 - y);
      for (int x = 0; x < w; ++x) row[x] = paletteColour(indices[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    }
    out = std::move(bitmap);
    return true;
  }

  const bool masked = compression == kBitFields || compression == kAlphaBitFields;
  // Without masks, 16 bits are 5-5-5 and 32 bits hold one byte a channel; the same Channel code
  // reads both layouts.
  Channel red(masked ? masks[0] : bits == 16 ? 0x7C00 : 0xFF0000);
  Channel green(masked ? masks[1] : bits == 16 ? 0x03E0 : 0x00FF00);
  Channel blue(masked ? masks[2] : bits == 16 ? 0x001F : 0x0000FF);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = reinterpret_cast<const uint8_t*>(data.data()) + stride * static_cast<size_t>(y);
    // Bottom-up files fill the bitmap from its last row.
    uint32_t* row = bitmap.row(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        // At 1 bit the high bit of each byte is the leftmost pixel; at 4 bits the high nibble is.
        case 1: row[x] = paletteColour((src[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: row[x] = paletteColour((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4); break;
        case 8: row[x] = paletteColour(src[x]); break;
        case 24: row[x] = Rgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        case 16: {
          const uint32_t v = src[2 * x] | static_cast<uint32_t>(src[2 * x + 1]) << 8;
          row[x] = Rgb(red.Of(v), green.Of(v), blue.Of(v));
          break;
        }
        default: {
          uint32_t v;
          // memcpy reads the pixel without assuming the row is 4-byte aligned.
          std::memcpy(&v, src + 4 * x, 4);
          row[x] = Rgb(red.Of(v), green.Of(v), blue.Of(v));
        }
      }
    }
  }
  out = std::move(bitmap);
  return true;
}

std::string EncodeBmp(const Bitmap& bitmap, int bits) {
  // Any depth other than 1, 4, 8, 16 or 32 is written as 24.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32) bits = 24;
  const size_t w = static_cast<size_t>(bitmap.width), h = static_cast<size_t>(bitmap.height);
  const size_t stride = ((w * static_cast<size_t>(bits) + 31) / 32) * 4;
  // Only 1, 4 and 8 bits get a palette, always at full size: 2, 16 or 256 entries of 4 bytes.
  const size_t paletteCount = bits <= 8 ? (size_t{1} << bits) : 0;
  const size_t dataOffset = 14 + 40 + paletteCount * 4;
  // The buffer starts zeroed, so header fields never set (compression 0) stay zero, row padding
  // stays zero, and 1- and 4-bit pixels can be ORed in.
  std::string out(dataOffset + stride * h, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, static_cast<uint32_t>(dataOffset));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height marks the rows as bottom-up, which is the order the loop below writes.
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, static_cast<uint32_t>(bits));
  put32(34, static_cast<uint32_t>(stride * h));
  put32(38, 3780);  // 96 dots an inch
  put32(42, 3780);
  put32(46, static_cast<uint32_t>(paletteCount));
  for (size_t i = 0; i < paletteCount; ++i) {
    // 8 bits use the cube palette, 4 bits the VGA colours, and 1 bit black then white.
    const uint32_t c = bits == 8 ? CubePalette()[i] : bits == 4 ? VgaPalette()[i] : (i ? Rgb(255, 255, 255) : 0);
    put32(54 + 4 * i, c & kColourBits);
  }
  for (size_t y = 0; y < h; ++y) {
    const uint32_t* row = bitmap.row(static_cast<int>(h - 1 - y));
    char* dst = out.data() + dataOffset + stride * y;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      switch (bits) {
        case 1:
          // Only light pixels set a bit, dark ones keep the buffer's zero; pixel 0 of each byte
          // goes to bit 0x80.
          if (MonoIndex(p)) dst[x >> 3] = static_cast<char>(static_cast<uint8_t>(dst[x >> 3]) | (0x80 >> (x & 7)));
          break;
        case 4:
          // The even pixel takes the high nibble.
          dst[x >> 1] = static_cast<char>(static_cast<uint8_t>(dst[x >> 1]) | (VgaIndex(p) << ((x & 1) ? 0 : 4)));
          break;
        case 8: dst[x] = static_cast<char>(CubeIndex(p)); break;
        case 16: {
          // Each channel keeps its top five bits in the 5-5-5 layout: red 200 becomes 200 >> 3 =
          // 25 at bits 10 to 14.
          const uint32_t v = static_cast<uint32_t>(RedOf(p) >> 3) << 10 | static_cast<uint32_t>(GreenOf(p) >> 3) << 5 |
                             static_cast<uint32_t>(BlueOf(p) >> 3);
          dst[2 * x] = static_cast<char>(v & 0xFF);
          dst[2 * x + 1] = static_cast<char>(v >> 8);
          break;
        }
        case 24:
          dst[3 * x] = static_cast<char>(BlueOf(p));
          dst[3 * x + 1] = static_cast<char>(GreenOf(p));
          dst[3 * x + 2] = static_cast<char>(RedOf(p));
          break;
        default: {
          // The unused byte is written as zero.
          const uint32_t v = p & kColourBits;
          std::memcpy(dst + 4 * x, &v, 4);
        }
      }
    }
  }
  return out;
}

}  // namespace orba::images
