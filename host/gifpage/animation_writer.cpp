/*
 * Turns a run of full-screen pictures into the pages of one GIF, holding one frame back. Add
 * prepares a frame (its palette, the rectangle that changed and the pixels to draw) and keeps it
 * in pending_; the next Add, or Finish for the last frame, picks its disposal and saves it. With
 * optimize, the saved frame's screen is then handed on as the picture the next frame is compared
 * with. Finish has to follow the last Add, or that frame is not written.
 */
#include "host/gifpage/animation_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gifpage/file_trouble.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/page_saver.h"

namespace {

// These are method numbers of the GIF format, the same ones ParseDisposal returns. The writer
// picks between these two by itself; a user's setting may bring in others.
enum : int32_t {
    DISPOSE_NONE = 1,
    DISPOSE_TO_BACKGROUND = 2,
};

bool Clear(const uint8_t* pixel) { return pixel[3] < OPAQUE_ENOUGH; }

// Two pixels look the same on the screen: both clear, or both opaque in one
// colour.
bool LookSame(const uint8_t* a, const uint8_t* b) {
    // The colour bytes a clear pixel still carries are ignored, so clear red equals clear blue,
    // while clear never equals opaque.
    if (Clear(a) || Clear(b)) return Clear(a) && Clear(b);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

RgbaImage OnScreen(RgbaImage picture, int32_t width, int32_t height) {
    if (picture.width == width && picture.height == height) return picture;
    RgbaImage screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    int32_t rows = std::min(picture.height, height);
    size_t rowBytes = static_cast<size_t>(std::min(picture.width, width)) * 4;
    for (int32_t y = 0; y < rows; ++y) {
        // Copied row by row because the strides differ: a picture 100 pixels wide on a screen 320
        // wide puts 400 bytes at the start of each 1280-byte row. A larger picture is cropped at
        // the right and bottom.
        std::memcpy(&screen.pixels[static_cast<size_t>(y) * width * 4],
                    &picture.pixels[static_cast<size_t>(y) * picture.width * 4], rowBytes);
    }
    return screen;
}

bool ReservesTransparent(const AnimationSettings& settings, size_t frameIndex, const PaletteNeeds& needs,
                         size_t room) {
    // The strict < keeps one entry over: with room for 256, a frame of 255 colours gets the extra
    // entry, but one of 256 does not, since its colours would then have to be reduced. A frame
    // with clear pixels of its own is left out because PaletteBuilder gives it the entry anyway.
    return settings.optimize && frameIndex > 0 && !needs.transparent && needs.colors < room;
}

size_t FramePaletteEntries(const AnimationSettings& settings, size_t frameIndex, const RgbaImage& screen,
                           size_t most) {
    PaletteNeeds needs = CountPaletteNeeds(screen, most);
    // The count can reach most + 1, so it is clamped: with most 256, a frame of 300 colours and
    // some clear pixels counts 257 and takes min(257, 255) + 1 = 256 entries. These cases mirror
    // what Prepare asks of BuildPalette, so the two must change together.
    if (needs.transparent) return std::min(needs.colors, most - 1) + 1;
    if (ReservesTransparent(settings, frameIndex, needs, most)) return needs.colors + 1;
    return std::min(needs.colors, most);
}

AnimationWriter::AnimationWriter(PluginHost& host, std::string fileName, AnimationSettings settings)
    : host_(host), fileName_(std::move(fileName)), settings_(std::move(settings)) {}

// Settles everything about a frame but its disposal. Pixels are indexed by the settings' width, so
// frame.screen must have exactly the screen's size. before is read only with optimize, where null
// means that nothing has been drawn yet.
AnimationWriter::PendingFrame AnimationWriter::Prepare(AnimationFrame frame, const RgbaImage* before) {
    PendingFrame pending;
    size_t index = added_++;
    // Both limits apply: 4 bits with 256 colours allowed still leaves room for only 16 entries.
    size_t room = std::min<size_t>(size_t{1} << settings_.bits, static_cast<size_t>(settings_.colors.colors));
    if (settings_.globalPalette) {
        pending.palette = *settings_.globalPalette;
    } else {
        PaletteNeeds needs = CountPaletteNeeds(frame.screen, room);
        pending.palette = BuildPalette(frame.screen, room, ReservesTransparent(settings_, index, needs, room));
    }
    int32_t width = settings_.screenWidth;
    int32_t height = settings_.screenHeight;
    if (!settings_.optimize) {
        pending.rectangle = Rectangle{0, 0, width, height};
        // Copied before the move below, because ChooseDisposal later needs the full screen in
        // pending.frame besides the pixels to draw.
        pending.drawn = frame.screen;
        pending.frame = std::move(frame);
        return pending;
    }
    // The rectangle of the pixels that change from what the screen shows.
    int32_t left = width, top = height, right = -1, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            size_t at = (static_cast<size_t>(y) * width + x) * 4;
            const uint8_t* now = &frame.screen.pixels[at];
            // With no earlier frame the screen counts as empty, so clear pixels are unchanged and
            // the first frame is cut to its opaque part.
            bool same = before ? LookSame(now, &before->pixels[at]) : Clear(now);
            if (same) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A frame that changes nothing is one transparent pixel.
    if (right < 0) left = top = right = bottom = 0;
    // right and bottom are inclusive, hence the + 1: changed columns 10 to 14 give a width of 5.
    // Without the reset above, an unchanged frame on a screen 320 wide would get the width -1 -
    // 320 + 1 = -320.
    pending.rectangle = Rectangle{left, top, right - left + 1, bottom - top + 1};
    // Takes coordinates within the rectangle: with left at 10, x = 2 looks at screen column 12.
    auto unchangedAt = [&](int32_t x, int32_t y) {
        size_t at = (static_cast<size_t>(y + top) * width + (x + left)) * 4;
        const uint8_t* now = &frame.screen.pixels[at];
        return before ? LookSame(now, &before->pixels[at]) : Clear(now);
    };
    RgbaImage& drawn = pending.drawn;
    drawn.width = pending.rectangle.width;
    drawn.height = pending.rectangle.height;
    drawn.pixels.assign(static_cast<size_t>(drawn.width) * drawn.height * 4, 0);
    if (!pending.palette.transparentIndex && pending.palette.exact) {
        // A full palette has no entry of its own for unchanged pixels, but
        // the pixels drawn seldom use every entry: one they leave free
        // serves.
        std::unordered_map<uint32_t, uint8_t> indexOf = ExactIndices(pending.palette);
        std::vector<bool> used(size_t{1} << settings_.bits, false);
        for (int32_t y = 0; y < drawn.height; ++y) {
            for (int32_t x = 0; x < drawn.width; ++x) {
                if (unchangedAt(x, y)) continue;
                auto found = indexOf.find(
                    ColorOf(&frame.screen.pixels[(static_cast<size_t>(y + top) * width + (x + left)) * 4]));
                if (found != indexOf.end()) used[found->second] = true;
            }
        }
        // With 3 bits and five entries all in use, indices 0 to 4 are marked, so index 5 is chosen
        // and the table grows to six. If all eight are marked, no index is set and unchanged
        // pixels are drawn in their own colours.
        for (size_t index = 0; index < used.size(); ++index) {
            if (used[index]) continue;
            pending.palette.transparentIndex = static_cast<uint8_t>(index);
            if (index >= pending.palette.entries.size())
                pending.palette.entries.resize(index + 1, PaletteEntry{0, 0, 0, 0});
            break;
        }
    }
    bool transparentKept = pending.palette.transparentIndex.has_value();
    for (int32_t y = 0; y < drawn.height; ++y) {
        for (int32_t x = 0; x < drawn.width; ++x) {
            // Skipping relies on drawn being filled with zeros: alpha 0 makes MapToPalette write
            // the transparent index. Without such an entry the pixel has to be copied, or index 0
            // would show as a colour.
            if (unchangedAt(x, y) && transparentKept) continue;  // left clear: the screen shows through
            size_t at = (static_cast<size_t>(y + top) * width + (x + left)) * 4;
            std::memcpy(&drawn.pixels[(static_cast<size_t>(y) * drawn.width + x) * 4], &frame.screen.pixels[at], 4);
        }
    }
    pending.frame = std::move(frame);
    return pending;
}

void AnimationWriter::Add(AnimationFrame frame) {
    // The first frame's clear pixels are noted for Finish, which treats this frame as the one that
    // follows the last. This has to happen before the frame is moved into Prepare.
    if (!pending_) {
        for (size_t p = 0; p * 4 < frame.screen.pixels.size(); ++p) {
            bool clear = Clear(&frame.screen.pixels[p * 4]);
            if (clear && firstClear_.empty()) firstClear_.assign(frame.screen.pixels.size() / 4, false);
            if (clear) firstClear_[p] = true;
        }
        pending_ = Prepare(std::move(frame), nullptr);
        return;
    }
    std::vector<bool> clearNext(frame.screen.pixels.size() / 4);
    for (size_t p = 0; p < clearNext.size(); ++p) clearNext[p] = Clear(&frame.screen.pixels[p * 4]);
    // ChooseDisposal must come before Save, since it may replace the rectangle and pixels that
    // Save writes, and before the screen is moved out below, since it reads that screen.
    int32_t disposal = ChooseDisposal(clearNext);
    Save(*pending_, disposal);
    // What the screen shows before the next frame: the saved frame's screen,
    // taken over, since the frame is done with.
    RgbaImage before;
    if (settings_.optimize) {
        // Read after ChooseDisposal, so that a rectangle widened there is also the one cleared
        // here.
        const Rectangle& r = pending_->rectangle;
        before = std::move(pending_->frame.screen);
        if (disposal == DISPOSE_TO_BACKGROUND) {
            for (int32_t y = r.top; y < r.top + r.height; ++y) {
                std::memset(&before.pixels[(static_cast<size_t>(y) * settings_.screenWidth + r.left) * 4], 0,
                            static_cast<size_t>(r.width) * 4);
            }
        }
    }
    pending_ = Prepare(std::move(frame), settings_.optimize ? &before : nullptr);
}

// A transparent pixel cannot erase what lies under it, so where an opaque pixel has to become
// clear, the pending frame itself must be cleared away. A disposal set by the user is returned at
// once, with the rectangle left as prepared.
int32_t AnimationWriter::ChooseDisposal(const std::vector<bool>& clearNext) {
    if (settings_.disposal) return *settings_.disposal;
    PendingFrame& last = *pending_;
    const RgbaImage& shown = last.frame.screen;
    const Rectangle& r = last.rectangle;
    int32_t width = settings_.screenWidth;
    // Where what follows is clear but the frame shown is not, the frame must
    // be cleared away after it is shown.
    bool mustClear = false;
    bool clearsOutside = false;
    for (size_t p = 0; p < clearNext.size(); ++p) {
        if (!clearNext[p] || Clear(&shown.pixels[p * 4])) continue;
        mustClear = true;
        // p counts pixels row by row: on a screen 320 wide, p = 645 is x = 5, y = 2.
        int32_t x = static_cast<int32_t>(p % static_cast<size_t>(width));
        int32_t y = static_cast<int32_t>(p / static_cast<size_t>(width));
        if (x < r.left || y < r.top || x >= r.left + r.width || y >= r.top + r.height) clearsOutside = true;
    }
    if (!mustClear) return DISPOSE_NONE;
    // Clearing the frame's rectangle is not enough: it is saved whole, so
    // that clearing it clears the screen.
    if (clearsOutside) {
        last.rectangle = Rectangle{0, 0, settings_.screenWidth, settings_.screenHeight};
        last.drawn = last.frame.screen;
    }
    return DISPOSE_TO_BACKGROUND;
}

void AnimationWriter::Finish() {
    if (!pending_) throw HostFailure{"an animation needs at least one frame"};
    // When the loop starts again the first frame is drawn over what the
    // last one leaves.
    std::vector<bool> clearFirst = firstClear_;
    // An empty firstClear_ becomes one false flag per pixel, which asks for no clearing. A single
    // frame is compared with itself, so it gets DISPOSE_NONE unless the user set a disposal.
    clearFirst.resize(pending_->frame.screen.pixels.size() / 4, false);
    int32_t disposal = ChooseDisposal(clearFirst);
    Save(*pending_, disposal);
    pending_.reset();
}

void AnimationWriter::Save(PendingFrame& pending, int32_t disposal) {
    // The first page creates the file and carries what belongs to the whole of it, such as the
    // loop count and screen size. Later pages are appended, so the order of saving is the order of
    // playing.
    bool first = saved_ == 0;
    PagePixels pixels =
        MapToPalette(pending.drawn, pending.palette, settings_.colors.DitherFor(!pending.palette.exact));
    PageAttributes attributes;
    attributes.left = pending.rectangle.left;
    attributes.top = pending.rectangle.top;
    attributes.delay = pending.frame.delay;
    attributes.disposal = disposal;
    attributes.transparentIndex = pending.palette.transparentIndex;
    attributes.userInput = pending.frame.userInput;
    attributes.interlace = settings_.interlace;
    if (first) attributes.comment = settings_.comment;
    FileHead head;
    SaveTarget target{fileName_, settings_.bits, first ? PagePlacement::NEW_FILE : PagePlacement::APPEND, 1};
    if (first) {
        head.loopCount = settings_.loopCount;
        head.screenWidth = settings_.screenWidth;
        head.screenHeight = settings_.screenHeight;
        if (settings_.globalPalette) head.globalPalette = settings_.globalPalette->entries;
        head.backgroundIndex = settings_.backgroundIndex;
    }
    int32_t result = SaveGifPage(host_.plugin, host_.settings, target, pixels, attributes, head);
    if (result != FLT_OK) throw PluginFailure{"fltSave", result, "cannot write frame " + pending.frame.name};
    // Counted only after success: if the first page fails, the next attempt still starts a new
    // file.
    ++saved_;
    std::string reduced = pending.palette.exact ? "" : std::string(", reduced by ") + QuantiserName();
    std::printf("frame %zu %s (%d x %d at %d,%d, %s%s, disposal %d)\n", saved_, pending.frame.name.c_str(),
                pending.rectangle.width, pending.rectangle.height, pending.rectangle.left, pending.rectangle.top,
                CountOf(static_cast<long long>(pending.palette.entries.size()), "colour", "colours").c_str(),
                reduced.c_str(), disposal);
}
