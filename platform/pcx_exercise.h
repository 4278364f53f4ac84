// Drives the PCX reader the way the fuzz target does: header, display type,
// palette, pixels, the frame of its display and the terminal's cells of it.
// Shared by the fuzz target and the corpus replay test.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pcx.h"
#include "platform/picture.h"

namespace pcx_fuzzing {

// 0 when the bytes are a picture the reader decodes whole, -1 otherwise.
inline int pcx_exercise(std::span<const uint8_t> bytes) {
    namespace pcx = plat::pcx;
    const auto h = pcx::read_header(bytes);
    if (!h) return -1;
    const int type = pcx::display_type(*h);
    std::vector<pcx::Rgb> palette;
    const bool have_palette = pcx::read_palette(bytes, *h, palette);
    std::vector<uint8_t> pixels;
    const bool decoded = pcx::decode(bytes, *h, pixels);
    if (!decoded || !have_palette) return -1;
    const pcx::Image image = pcx::to_image(*h, pixels, palette);
    if (type <= 5) {
        const auto frame = plat::pic::compose(image, pcx::display_size(type, *h),
                                              palette.empty() ? pcx::Rgb{} : palette[0]);
        plat::pic::halfblock_text(plat::pic::to_cells(frame, 80, 25), plat::pic::Colours::Palette256, true);
    }
    return 0;
}

}  // namespace pcx_fuzzing
