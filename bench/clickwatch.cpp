// Clicks at a point of the screen through XTEST and watches one pixel of the screen until it has
// settled: prints the milliseconds from the click to the moment the pixel took the colour it
// keeps. The benchmark's view of "the document is painted", taken from the X server.
// Usage: bench-clickwatch CLICK_X CLICK_Y PIXEL_X PIXEL_Y WATCH_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample
{
    Clock::time_point time;
    std::uint32_t colour;
};

std::uint32_t PixelAt(xcb_connection_t* connection, xcb_window_t root, int x, int y)
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                          static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, 0xffffffff),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 4) {
        return 0;
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    return static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16);
}

void Click(xcb_connection_t* connection, xcb_window_t root, int x, int y)
{
    constexpr std::uint8_t kLeftButton = 1;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, kLeftButton, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, kLeftButton, XCB_CURRENT_TIME, root, 0, 0,
                        0);
    xcb_flush(connection);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s CLICK_X CLICK_Y PIXEL_X PIXEL_Y WATCH_MS\n", argv[0]);
        return 2;
    }
    const int clickX = std::atoi(argv[1]);
    const int clickY = std::atoi(argv[2]);
    const int pixelX = std::atoi(argv[3]);
    const int pixelY = std::atoi(argv[4]);
    const auto watch = std::chrono::milliseconds(std::atoi(argv[5]));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    std::vector<Sample> samples;
    const Clock::time_point clicked = Clock::now();
    Click(connection, root, clickX, clickY);
    while (Clock::now() - clicked < watch) {
        samples.push_back({Clock::now(), PixelAt(connection, root, pixelX, pixelY)});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_disconnect(connection);

    // The first sample of the last run of the final colour.
    std::size_t settled = samples.size() - 1;
    while (settled > 0 && samples[settled - 1].colour == samples.back().colour) {
        --settled;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(samples[settled].time - clicked);
    std::printf("%lld %06x\n", static_cast<long long>(ms.count()), samples.back().colour);
    return 0;
}
