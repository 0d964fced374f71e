// The pictures of the demo, made here so that it needs no sample files: a
// ball that crosses an evening sky (far more than 256 colours, so gifpage
// reduces them), and two cards of a few flat colours.
//
//   demo_frames FOLDER   writes FOLDER/frame-1.png to frame-6.png,
//                        FOLDER/title.png and FOLDER/card.png
#include <cmath>
#include <cstdio>
#include <string>

#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"

namespace {

const int32_t WIDTH = 120;
const int32_t HEIGHT = 80;
const int FRAMES = 6;

void Put(RgbaImage& picture, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
    pixel[3] = 255;
}

RgbaImage Blank() {
    RgbaImage picture;
    picture.width = WIDTH;
    picture.height = HEIGHT;
    picture.pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
    return picture;
}

RgbaImage BallFrame(int frame) {
    RgbaImage picture = Blank();
    double ballX = 15 + frame * (WIDTH - 30) / (FRAMES - 1.0);
    double ballY = HEIGHT - 18 - 40 * std::sin(3.14159265 * frame / (FRAMES - 1.0));
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            double dx = x - ballX;
            double dy = y - ballY;
            double distance = std::sqrt(dx * dx + dy * dy);
            if (distance < 12) {
                // A lit ball: brighter towards its upper left.
                double light = 1.0 - (std::sqrt((dx + 5) * (dx + 5) + (dy + 5) * (dy + 5)) / 24.0);
                uint8_t shade = static_cast<uint8_t>(120 + 135 * (light < 0 ? 0 : light));
                Put(picture, x, y, shade, static_cast<uint8_t>(shade / 3), 40);
            } else if (y > HEIGHT - 8) {
                Put(picture, x, y, 30, static_cast<uint8_t>(90 + x % 7), 40);
            } else {
                Put(picture, x, y, static_cast<uint8_t>(40 + y), static_cast<uint8_t>(30 + x / 2 + y / 3),
                    static_cast<uint8_t>(120 + x));
            }
        }
    }
    return picture;
}

// A card of flat colours: a border, a field and a bar across it.
RgbaImage Card(uint8_t red, uint8_t green, uint8_t blue) {
    RgbaImage picture = Blank();
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            bool border = x < 4 || y < 4 || x >= WIDTH - 4 || y >= HEIGHT - 4;
            bool bar = y >= 34 && y < 46 && x >= 16 && x < WIDTH - 16;
            if (border) {
                Put(picture, x, y, 255, 255, 255);
            } else if (bar) {
                Put(picture, x, y, 20, 20, 20);
            } else {
                Put(picture, x, y, red, green, blue);
            }
        }
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_frames FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    try {
        for (int frame = 0; frame < FRAMES; ++frame) {
            WritePng(folder + "/frame-" + std::to_string(frame + 1) + ".png", BallFrame(frame));
        }
        WritePng(folder + "/title.png", Card(200, 60, 40));
        WritePng(folder + "/card.png", Card(40, 90, 200));
    } catch (const HostFailure& failure) {
        std::fprintf(stderr, "demo_frames: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
