#include "kestrel/window/toolbar_images.h"

#include <cstdint>
#include <initializer_list>

#include "kestrel/window/tfoya.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;

constexpr int kSize = 16;
constexpr COLORREF kKey = RGB(255, 0, 255);  // background, made transparent

// Pens and brushes of one colour pair, selected for the drawing's time.
class Ink {
 public:
  Ink(HDC dc, COLORREF line, COLORREF fill, int width = 1)
      : dc_(dc), pen_(CreatePen(PS_SOLID, width, line)), brush_(CreateSolidBrush(fill)) {
    oldPen_ = SelectObject(dc_, pen_);
    oldBrush_ = SelectObject(dc_, brush_);
  }
  ~Ink() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }
  Ink(const Ink&) = delete;
  Ink& operator=(const Ink&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

void Shape(HDC dc, std::initializer_list<POINT> points) {
  Polygon(dc, points.begin(), static_cast<int>(points.size()));
}

const COLORREF kBlue = RGB(40, 90, 175), kDarkBlue = RGB(20, 50, 110);

void DrawLoad(HDC dc) {  // an open folder
  {
    Ink ink(dc, RGB(150, 105, 15), RGB(225, 175, 40));
    Shape(dc, {{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}});
  }
  Ink ink(dc, RGB(150, 105, 15), RGB(252, 212, 95));
  Shape(dc, {{1, 13}, {4, 7}, {15, 7}, {12, 13}});
}

void DrawSave(HDC dc) {  // a disk
  {
    Ink ink(dc, kDarkBlue, kBlue);
    Shape(dc, {{2, 2}, {13, 2}, {14, 3}, {14, 14}, {2, 14}});
  }
  {
    Ink ink(dc, RGB(255, 255, 255), RGB(255, 255, 255));
    Rectangle(dc, 4, 3, 12, 8);
  }
  Ink ink(dc, RGB(120, 120, 120), RGB(200, 200, 200));
  Rectangle(dc, 5, 10, 11, 15);
}

void DrawRun(HDC dc) {  // a triangle pointing right
  Ink ink(dc, RGB(20, 105, 35), RGB(45, 170, 65));
  Shape(dc, {{4, 2}, {13, 8}, {4, 14}});
}

void DrawPause(HDC dc) {  // two bars
  Ink ink(dc, kDarkBlue, kBlue);
  Rectangle(dc, 3, 3, 7, 14);
  Rectangle(dc, 9, 3, 13, 14);
}

void DrawStop(HDC dc) {  // a square
  Ink ink(dc, RGB(130, 20, 20), RGB(210, 45, 45));
  Rectangle(dc, 3, 3, 14, 14);
}

// The statement a step lands on: a dot on the bottom line.
void DrawStatement(HDC dc) {
  Ink ink(dc, RGB(60, 60, 60), RGB(60, 60, 60));
  Ellipse(dc, 6, 12, 11, 16);
}

void DrawStepIn(HDC dc) {  // an arrow down into the statement
  {
    Ink ink(dc, kBlue, kBlue);
    Rectangle(dc, 7, 1, 10, 8);
    Shape(dc, {{4, 7}, {12, 7}, {8, 11}});
  }
  DrawStatement(dc);
}

void DrawStepOver(HDC dc) {  // an arc over the statement to the next one
  {
    Ink ink(dc, kBlue, kBlue, 2);
    Arc(dc, 2, 2, 14, 16, 14, 9, 2, 9);
  }
  {
    Ink ink(dc, kBlue, kBlue);
    Shape(dc, {{10, 8}, {15, 8}, {13, 12}});
  }
  DrawStatement(dc);
}

}  // namespace

HICON MakeRunButtonImage(WORD buttonId) {
  void (*draw)(HDC) = nullptr;
  switch (buttonId) {
    case kBtnLoad: draw = DrawLoad; break;
    case kBtnSave: draw = DrawSave; break;
    case kBtnRun: draw = DrawRun; break;
    case kBtnPause: draw = DrawPause; break;
    case kBtnStop: draw = DrawStop; break;
    case kBtnStepIn: draw = DrawStepIn; break;
    case kBtnStepOver: draw = DrawStepOver; break;
    default: return nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kSize;
  info.bmiHeader.biHeight = -kSize;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  RECT all{0, 0, kSize, kSize};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(dc, &all, key);
  DeleteObject(key);
  draw(dc);
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  // GDI leaves the alpha byte alone: the background becomes transparent,
  // everything drawn opaque.
  // The mask says the same for drawings without alpha (set bits are
  // transparent; a row of 16 pixels is two bytes).
  auto* pixel = static_cast<uint32_t*>(bits);
  const uint32_t keyPixel = 0x00FF00FF;
  uint8_t maskBits[kSize * 2] = {};
  for (int i = 0; i < kSize * kSize; ++i) {
    const bool clear = (pixel[i] & 0x00FFFFFF) == keyPixel;
    pixel[i] = clear ? 0 : (pixel[i] | 0xFF000000);
    if (clear) maskBits[(i / kSize) * 2 + (i % kSize) / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, maskBits);
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = colour;
  icon.hbmMask = mask;
  HICON made = CreateIconIndirect(&icon);
  DeleteObject(colour);
  DeleteObject(mask);
  return made;
}

}  // namespace orba::kestrel
