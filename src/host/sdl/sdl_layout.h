#pragma once
// The window host's geometry, free of SDL so that tests can check it: where the picture lies
// in the window's drawable (integer scale, letterbox, 4:3 for 320x200), and the mapping
// between window points, drawable pixels and the mouse driver's coordinates.

#include <algorithm>

namespace mirl::host {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;   // in drawable pixels
  int scale = 1;                     // drawable pixels per display pixel
  int display_w = 640, display_h = 480;   // the picture's size before scaling
};

// The size a screen of `frame_w` x `frame_h` pixels is shown at before scaling: mode 13h's
// 320x200 as 640x480 (4:3, as the monitor showed it), every other mode at its own size.
inline void DisplaySize(int frame_w, int frame_h, int& w, int& h) {
  if (frame_w == 320) {
    w = 640;
    h = 480;
  } else {
    w = frame_w;
    h = frame_h;
  }
}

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
  return r;
}

// A window point (what mouse events give) as a drawable pixel: on HiDPI displays a point
// is several pixels.
struct Point {
  int x = 0, y = 0;
};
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

// The mouse driver's coordinates are twice the display pixels (the reader's ranges make
// them so). Outside the picture the result lies outside the screen; the driver clamps it.
inline Point PixelToDriver(const PictureRect& r, Point pixel) {
  auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int sx = floor_div(pixel.x - r.x, r.scale);
  const int sy = floor_div(pixel.y - r.y, r.scale);
  return {2 * sx, 2 * sy};
}

// The drawable pixel at the centre of the display pixel that driver position (x, y) names.
inline Point DriverToPixel(const PictureRect& r, int driver_x, int driver_y) {
  const int sx = driver_x / 2, sy = driver_y / 2;
  return {r.x + sx * r.scale + r.scale / 2, r.y + sy * r.scale + r.scale / 2};
}

}  // namespace mirl::host
