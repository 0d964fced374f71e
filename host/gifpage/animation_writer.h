// An animation written one frame at a time, each frame a whole picture of
// the logical screen: the file it writes composites, frame after frame, to
// exactly those pictures (where their colours fit the palette), with the
// disposal methods chosen to make it so. One frame is held back until the
// next is seen, since the disposal of a frame depends on what follows it.
//
// With optimize, each frame is cut to the rectangle that changed from what
// the screen shows before it, and the pixels inside that did not change are
// made transparent.
#ifndef GIFPAGE_ANIMATION_WRITER_H
#define GIFPAGE_ANIMATION_WRITER_H

#include <optional>
#include <string>

#include "host/gifpage/color_reduction.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/page_options.h"

struct AnimationSettings {
    int32_t bits = 8;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    std::optional<uint16_t> loopCount;
    std::optional<int32_t> disposal;  // the user's, for every frame; else chosen
    bool optimize = false;
    bool interlace = false;
    std::optional<std::string> comment;  // in front of the first frame
    std::optional<uint8_t> backgroundIndex;
    std::optional<PagePalette> globalPalette;
    ColorOptions colors;
};

struct AnimationFrame {
    RgbaImage screen;    // the whole logical screen as the frame shows it
    uint32_t delay = 0;  // milliseconds, a multiple of 10
    bool userInput = false;
    std::string name;  // for messages
};

// A screen-sized picture with the picture at its top left, the rest
// transparent.
RgbaImage OnScreen(RgbaImage picture, int32_t width, int32_t height);

// Whether a frame has a transparent entry that its own pixels do not need:
// with optimize, a frame after the first has one for its unchanged pixels
// where its palette has room for it.
bool ReservesTransparent(const AnimationSettings& settings, size_t frameIndex, const PaletteNeeds& needs,
                         size_t room);

// The palette entries a frame takes, of at most most.
size_t FramePaletteEntries(const AnimationSettings& settings, size_t frameIndex, const RgbaImage& screen,
                           size_t most);

class AnimationWriter {
public:
    AnimationWriter(PluginHost& host, std::string fileName, AnimationSettings settings);
    void Add(AnimationFrame frame);
    // Saves the frame held back.
    void Finish();

private:
    struct Rectangle {
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct PendingFrame {
        AnimationFrame frame;
        PagePalette palette;
        Rectangle rectangle;
        RgbaImage drawn;  // the rectangle's pixels as saved
    };

    PendingFrame Prepare(AnimationFrame frame, const RgbaImage* before);
    // The disposal of the frame held back, given where what follows it is
    // clear; it may make the frame whole again.
    int32_t ChooseDisposal(const std::vector<bool>& clearNext);
    void Save(PendingFrame& pending, int32_t disposal);

    PluginHost& host_;
    std::string fileName_;
    AnimationSettings settings_;
    std::optional<PendingFrame> pending_;
    size_t added_ = 0;
    size_t saved_ = 0;
    std::vector<bool> firstClear_;  // where the first frame is clear; empty when nowhere
};

#endif
