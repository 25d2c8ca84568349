// Our image search and OpenCV's matchTemplate, side by side, on the same
// full-HD pictures in memory (no screen): needles of 16x16, 64x64 and
// 200x150 pixels; found and not found; exact and with a tolerance; first hit
// and all hits. Prints one table: the median milliseconds of each, their
// ratio, and whether both found the same positions.
//
// What "the same work" means here: both get the same haystack and needle
// (OpenCV as the 3-channel picture it works on; neither conversion is
// timed) and answer the same question, the first hit or all hits in scan
// order. Times are the CPU time of the one thread doing the work (the
// machine is shared), the median of several runs. matchTemplate answers it the way its users do: a squared-difference
// map over every position (TM_SQDIFF), then the positions under a
// threshold, taken in scan order with the same no-overlap rule in a row.
// Exact: under 800 (FP noise of the map stays far below the 1600 of one
// channel off by 40, the change that makes the "not found" needles). With a
// tolerance t per channel: under w*h*3*t*t, a looser test than ours (it
// bounds the sum, ours every channel), so its hits may be a superset. Both
// run on one thread.
//   image_search_bench [RUNS]   (RUNS of our search, default 21; a third of
//                                them, at least 3, of matchTemplate)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/images/image_search.h"

namespace {

using orba::images::Bitmap;
using orba::images::Hit;
using orba::images::Rgb;

constexpr int kWidth = 1920, kHeight = 1080;

void Fill(Bitmap& b, int x, int y, int w, int h, uint32_t colour) {
  for (int v = std::max(y, 0); v < std::min(y + h, b.height); ++v)
    for (int u = std::max(x, 0); u < std::min(x + w, b.width); ++u) b.at(u, v) = colour;
}

// A desktop as a screen shows it: a photo-like wallpaper, windows with
// title-bar gradients, white client areas full of dark "text" strokes with
// grey edges, and a grid of colourful icons.
Bitmap Screen() {
  std::mt19937 random(42);
  Bitmap b(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double s = std::sin(x * 0.013) + std::sin(y * 0.021 + x * 0.004) + std::sin((x + y) * 0.007);
      const int noise = static_cast<int>(random() % 5);
      b.at(x, y) = Rgb(60 + static_cast<int>(30 * s) + noise, 110 + static_cast<int>(25 * s), 150 + noise);
    }
  for (int i = 0; i < 40; ++i)  // icons
    for (int v = 0; v < 40; ++v)
      for (int u = 0; u < 40; ++u) b.at(20 + u, 20 + 60 * (i % 17) + v) = Rgb(i * 37 + u * 5, i * 11 + v * 6, 200 - u - v);
  struct Window {
    int x, y, w, h;
  };
  const Window windows[] = {{300, 60, 900, 620}, {700, 400, 1100, 640}, {150, 700, 700, 360}};
  for (const Window& w : windows) {
    for (int u = 0; u < w.w; ++u) Fill(b, w.x + u, w.y, 1, 30, Rgb(0, 60 + u * 120 / w.w, 215));
    Fill(b, w.x, w.y + 30, w.w, w.h - 30, Rgb(255, 255, 255));
    for (int line = w.y + 44; line + 14 < w.y + w.h; line += 18)
      for (int u = w.x + 10; u < w.x + w.w - 14; u += 7 + static_cast<int>(random() % 3)) {
        if (random() % 9 == 0) {
          u += 12;
          continue;
        }
        const int stroke = 3 + static_cast<int>(random() % 10);
        Fill(b, u, line + 12 - stroke, 2, stroke, Rgb(30, 30, 30));
        Fill(b, u + 2, line + 12 - stroke, 1, stroke, Rgb(150, 150, 150));  // anti-aliased edge
        if (random() % 2) Fill(b, u, line + 11, 5, 1, Rgb(30, 30, 30));
      }
  }
  return b;
}

void Paste(Bitmap& onto, const Bitmap& p, int x, int y) {
  for (int v = 0; v < p.height; ++v)
    for (int u = 0; u < p.width; ++u) onto.at(x + u, y + v) = p.at(u, v);
}

cv::Mat ToMat(const Bitmap& b) {
  cv::Mat m(b.height, b.width, CV_8UC3);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint32_t p = b.at(x, y);
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16));
    }
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU time of this thread: the machine is shared, and time spent waiting
// for a core is nobody's work.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double TimeMs(const std::function<void()>& work, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = ThreadCpuMs();
    work();
    times.push_back(ThreadCpuMs() - start);
  }
  return Median(times);
}

// matchTemplate's answer: the map, then positions under the threshold in
// scan order, no overlap within a row; stops after `wanted` (0: all).
std::vector<Hit> MatchTemplateHits(const cv::Mat& screen, const cv::Mat& needle, double threshold, size_t wanted) {
  cv::Mat map;
  cv::matchTemplate(screen, needle, map, cv::TM_SQDIFF);
  std::vector<Hit> hits;
  for (int y = 0; y < map.rows; ++y) {
    const float* row = map.ptr<float>(y);
    for (int x = 0; x < map.cols;) {
      if (row[x] < threshold) {
        hits.push_back({x, y});
        if (wanted && hits.size() >= wanted) return hits;
        x += needle.cols;
      } else {
        ++x;
      }
    }
  }
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  cv::setNumThreads(1);
  const Bitmap base = Screen();
  std::printf("Haystack %dx%d (screen-like); thread CPU ms, median of %d runs (ours) and %d (matchTemplate, TM_SQDIFF, 1 thread)\n\n",
              kWidth, kHeight, runs, std::max(3, runs / 3));
  std::printf("%-9s %-9s %-9s %-5s | %9s %9s %8s | %5s %5s %s\n", "needle", "found", "compare", "hits", "ours ms",
              "cv ms", "ratio", "ours", "cv", "same");
  struct Size {
    int w, h, x, y;  // where the needle is cut from: text, a title bar, a picture
  };
  const Size sizes[] = {{16, 16, 930, 702}, {64, 64, 1300, 690}, {200, 150, 760, 560}};
  double worstExact = 0, worstTolerant = 0, worstRatio = 1e9;
  for (const Size& s : sizes) {
    Bitmap screen = base;
    const Bitmap needle = orba::images::CopyArea(base, s.x, s.y, s.w, s.h);
    // Two more copies later in the scan, so that "all hits" finds three.
    Paste(screen, needle, 1650, 880);
    Paste(screen, needle, 40, 920);
    for (bool found : {true, false}) {
      for (bool tolerant : {false, true}) {
        Bitmap sought = needle;
        if (tolerant) {  // every channel off by up to 3: found only with the tolerance
          std::mt19937 random(9);
          for (uint32_t& p : sought.pixels) {
            auto off = [&](int c) { return std::clamp(c + static_cast<int>(random() % 7) - 3, 0, 255); };
            p = Rgb(off(orba::images::RedOf(p)), off(orba::images::GreenOf(p)), off(orba::images::BlueOf(p)));
          }
        }
        if (!found) {  // one pixel in the middle off by 40 in blue
          uint32_t& p = sought.at(s.w / 2, s.h / 2);
          p = (p & 0xFFFFFF00) | static_cast<uint32_t>((orba::images::BlueOf(p) + 40) % 256);
        }
        const cv::Mat screenMat = ToMat(screen), soughtMat = ToMat(sought);
        const int t = tolerant ? 7 : 0;  // IMG_MSK_BGR3
        const double threshold = tolerant ? double(s.w) * s.h * 3 * t * t : 800.0;
        for (bool all : {false, true}) {
          orba::images::SearchRequest request;
          request.tolerance = tolerant ? 0x070707 : 0;
          request.wanted = all ? 0 : 1;
          orba::images::SearchResult ours;
          const double oursMs = TimeMs([&] { ours = orba::images::FindImage(screen, sought, request); }, runs);
          std::vector<Hit> theirs;
          const double cvMs =
              TimeMs([&] { theirs = MatchTemplateHits(screenMat, soughtMat, threshold, all ? 0 : 1); },
                     std::max(3, runs / 3));
          const double ratio = cvMs / oursMs;
          std::printf("%3dx%-5d %-9s %-9s %-5s | %9.3f %9.1f %7.0fx | %5zu %5zu %s\n", s.w, s.h,
                      found ? "found" : "not found", tolerant ? "tolerant" : "exact", all ? "all" : "first", oursMs,
                      cvMs, ratio, ours.hits.size(), theirs.size(), ours.hits == theirs ? "yes" : "no");
          (tolerant ? worstTolerant : worstExact) = std::max(tolerant ? worstTolerant : worstExact, oursMs);
          worstRatio = std::min(worstRatio, ratio);
        }
      }
    }
  }
  std::printf("\nslowest exact search %.3f ms (target < 5), slowest tolerant %.3f ms (target < 50), "
              "smallest speed-up %.0fx (target >= 30)\n",
              worstExact, worstTolerant, worstRatio);
  return 0;
}
