#pragma once
// The window host's geometry, free of SDL so that tests can check it: where the picture lies
// in the window's drawable (fit or integer scale, letterbox), and the mapping between window
// points, drawable pixels and the mouse driver's coordinates.
//
// Two ways to show the screen:
// - fit (the default): the largest rectangle of the monitor's 4:3 shape that the drawable
//   holds, drawn "sharp bilinear": the frame is first scaled up by whole factors with
//   nearest neighbour to at least that size (every source row becomes the same number of
//   rows), then once down to the rectangle with linear filtering, so edges stay crisp and
//   rows stay even at any window size;
// - integer: exactly N drawable pixels per display pixel (N given, or the largest that
//   fits), nearest neighbour only.

#include <algorithm>

#include "host/input_policy.h"

namespace mirl::host {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;        // in drawable pixels
  int scale = 1;                         // drawable pixels per display pixel; 0 when fitted
  int display_w = 640, display_h = 480;  // the picture's size before scaling (the mouse's)
  int frame_w = 640, frame_h = 480;      // the screen's own pixels
  int prescale_x = 1, prescale_y = 1;    // fit: the whole-factor step before the linear one
};

// The largest integer factor at which `display_w` x `display_h` fits into `room_w` x
// `room_h` (at least 1).
inline int FittingScale(int room_w, int room_h, int display_w, int display_h) {
  if (display_w <= 0 || display_h <= 0) return 1;
  return std::max(1, std::min(room_w / display_w, room_h / display_h));
}

// The picture's rectangle in a drawable of `drawable_w` x `drawable_h` pixels: centred, at
// `forced_scale` when it is above 0, otherwise at the largest factor that fits.
inline PictureRect LayoutPicture(int drawable_w, int drawable_h, int frame_w, int frame_h,
                                 int forced_scale) {
  PictureRect r;
  DisplaySize(frame_w, frame_h, r.display_w, r.display_h);
  r.scale = forced_scale > 0 ? forced_scale
                             : FittingScale(drawable_w, drawable_h, r.display_w, r.display_h);
  r.w = r.display_w * r.scale;
  r.h = r.display_h * r.scale;
  r.x = (drawable_w - r.w) / 2;
  r.y = (drawable_h - r.h) / 2;
  r.frame_w = frame_w;
  r.frame_h = frame_h;
  r.prescale_x = r.w / std::max(1, frame_w);
  r.prescale_y = r.h / std::max(1, frame_h);
  return r;
}

// The fitted picture: every mode the program uses is shown at the monitor's 4:3 (640x480 and
// 320x200 as the CRT showed them, the 640x400 text screen too), as large as the drawable
// holds, centred. The whole-factor step makes the frame at least as large as the rectangle.
inline PictureRect LayoutFit(int drawable_w, int drawable_h, int frame_w, int frame_h) {
  PictureRect r;
  DisplaySize(frame_w, frame_h, r.display_w, r.display_h);
  r.scale = 0;
  r.frame_w = std::max(1, frame_w);
  r.frame_h = std::max(1, frame_h);
  const long long dw = std::max(1, drawable_w), dh = std::max(1, drawable_h);
  if (dw * 3 <= dh * 4) {
    r.w = static_cast<int>(dw);
    r.h = static_cast<int>((dw * 3 + 2) / 4);
  } else {
    r.h = static_cast<int>(dh);
    r.w = static_cast<int>((dh * 4 + 1) / 3);
  }
  r.w = std::min<int>(r.w, static_cast<int>(dw));
  r.h = std::min<int>(r.h, static_cast<int>(dh));
  r.x = (drawable_w - r.w) / 2;
  r.y = (drawable_h - r.h) / 2;
  r.prescale_x = std::max(1, (r.w + r.frame_w - 1) / r.frame_w);
  r.prescale_y = std::max(1, (r.h + r.frame_h - 1) / r.frame_h);
  return r;
}

// The rows of the drawable that source row `row` of the frame covers: [first, end).
struct Span {
  int first = 0, end = 0;
};
inline Span SourceRowSpan(const PictureRect& r, int row) {
  auto edge = [&r](int k) {
    return r.y + static_cast<int>((static_cast<long long>(k) * r.h + r.frame_h / 2) / r.frame_h);
  };
  return {edge(row), edge(row + 1)};
}

// Whether a window of `asked` times `display_w` x `display_h` fits into a usable area of
// `room_w` x `room_h`.
inline bool ScaleFitsScreen(int asked, int room_w, int room_h, int display_w, int display_h) {
  return display_w * asked <= room_w && display_h * asked <= room_h;
}
// A window point (what mouse events give) as a drawable pixel: on HiDPI displays a point
// is several pixels.
inline Point PointToPixel(Point p, int window_w, int window_h, int drawable_w, int drawable_h) {
  if (window_w <= 0 || window_h <= 0) return p;
  return {static_cast<int>(static_cast<long long>(p.x) * drawable_w / window_w),
          static_cast<int>(static_cast<long long>(p.y) * drawable_h / window_h)};
}
inline Point PixelToPoint(Point p, int window_w, int window_h, int drawable_w, int drawable_h) {
  if (drawable_w <= 0 || drawable_h <= 0) return p;
  return {static_cast<int>(static_cast<long long>(p.x) * window_w / drawable_w),
          static_cast<int>(static_cast<long long>(p.y) * window_h / drawable_h)};
}

// Whether a drawable pixel lies on the picture (the host pointer is hidden there).
inline bool OnPicture(const PictureRect& r, Point pixel) {
  return pixel.x >= r.x && pixel.x < r.x + r.w && pixel.y >= r.y && pixel.y < r.y + r.h;
}

// The drawable pixel as the mouse driver's coordinates (ShownToDriver). Outside the picture
// the result lies outside the screen; the driver clamps it.
inline Point PixelToDriver(const PictureRect& r, Point pixel) {
  if (r.w <= 0 || r.h <= 0) return {0, 0};
  return ShownToDriver(pixel.x - r.x, pixel.y - r.y, r.w, r.h, r.frame_w, r.frame_h);
}

// The drawable pixel at the centre of the display pixel that driver position (x, y) names.
inline Point DriverToPixel(const PictureRect& r, int driver_x, int driver_y) {
  const long long sx = driver_x / 2, sy = driver_y / 2;
  return {r.x + static_cast<int>((2 * sx + 1) * r.w / (2LL * r.display_w)),
          r.y + static_cast<int>((2 * sy + 1) * r.h / (2LL * r.display_h))};
}

}  // namespace mirl::host
