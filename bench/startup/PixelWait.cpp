// pixel_wait <x> <y> <r,g,b> <timeout in seconds>
//
// Waits until the point (x, y) of the X display's root window has the colour
// (each channel within 4), polling every 2 ms, and prints the wall-clock
// time of the first poll that saw it, in nanoseconds since the epoch (as
// `date +%s%N` gives it). Exits 1 when the time-out passes first, 2 on bad
// arguments or without a display. A screenshot tool takes a tenth of a
// second or more per look, too coarse for the start-up times measured here.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

bool close_to(unsigned long pixel, XImage const* image, int r, int g, int b) {
    auto channel = [](unsigned long value, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((value >> shift) & mask);
    };
    int const got[] = {channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                       channel(pixel, image->blue_mask)};
    int const want[] = {r, g, b};
    for (int k = 0; k < 3; ++k)
        if (std::abs(got[k] - want[k]) > 4) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, r = 0, g = 0, b = 0;
    double timeout = 0;
    if (argc != 5 || std::sscanf(argv[1], "%d", &x) != 1 || std::sscanf(argv[2], "%d", &y) != 1 ||
        std::sscanf(argv[3], "%d,%d,%d", &r, &g, &b) != 3 || std::sscanf(argv[4], "%lf", &timeout) != 1) {
        std::fprintf(stderr, "usage: %s <x> <y> <r,g,b> <timeout in seconds>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "pixel_wait: no display\n");
        return 2;
    }
    Window const root = DefaultRootWindow(display);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    int status = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        auto const seen = std::chrono::system_clock::now();
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            bool const matched = close_to(XGetPixel(image, 0, 0), image, r, g, b);
            XDestroyImage(image);
            if (matched) {
                auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(seen.time_since_epoch());
                std::printf("%lld\n", static_cast<long long>(ns.count()));
                status = 0;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);
    return status;
}
