// The picture display: header check, the display the picture was made for,
// the palette, the image, one key, and the text console back.
#include "console/os_display_pcx.h"

#include <string>

#include "console/console.h"
#include "executive/os_err.h"
#include "platform/dos_path.h"
#include "platform/pcx.h"
#include "platform/picture.h"

namespace {

namespace pcx = plat::pcx;
namespace pic = plat::pic;

// Text mode comes back however the picture ends (a break while waiting for
// the key unwinds through here).
class GraphicsGuard {
public:
    ~GraphicsGuard() { text_mode_back(); }
};

int16_t fail(const std::string& message) {
    post_error(message);
    return -1;
}

}  // namespace

void text_mode_back() {
    pic::Display& d = pic::display();
    if (d.in_graphics()) d.text_mode();
}

int16_t show_picture(std::string_view path) {
    const std::string shown(path);
    const std::string not_valid = "MOSK ERROR-> NOT A VALID .pcx FILE -> " + shown;
    const auto file = pcx::read_file(plat::host_path(path));
    if (!file) return fail(not_valid);
    const auto header = pcx::read_header(*file);
    if (!header) return fail(not_valid);

    const int type = pcx::display_type(*header);
    if (type < 0 || type > 5)
        return fail("MOSK ERROR-> IMAGE FILE CREATED IN AN INVALIDMODE -> " + shown);
    // The two-colour displays are shown on the 16-colour display of their width.
    const int use = (type == 1 || type == 4) ? 5 : type;
    pic::Display& d = pic::display();
    if (!d.select(use)) return fail("MOSK ERROR-> UNABLE TO SET DISPLAY TO " + std::to_string(use) + " MODE");

    GraphicsGuard back;
    if (!d.enter_graphics()) return fail("MOSK ERROR-> UNABLE TO PLACE DISPLAY IN GRAPHICS MODE");
    std::vector<pcx::Rgb> palette;
    if (!pcx::read_palette(*file, *header, palette))
        return fail("MOSK ERROR-> UNABLE TO EXTRACT PALETTE FROM .pcx FILE");
    if (!d.set_palette(palette)) return fail("MOSK ERROR-> UNABLE TO CHANGE CURRENT COLOR PALETTE");
    std::vector<uint8_t> pixels;
    const char* draw_error = "MOSK ERROR-> ENCOUNTERED AN ERROR TRYING TO DISPLAY IMAGE";
    if (!pcx::decode(*file, *header, pixels)) return fail(draw_error);
    const pcx::Image image = pcx::to_image(*header, pixels, palette);
    const pcx::Rgb background = palette.empty() ? pcx::Rgb{} : palette[0];
    if (!d.draw(pic::compose(image, pcx::display_size(use, *header), background)))
        return fail(draw_error);

    read_key();
    text_mode_back();
    repaint_screen();
    return 0;
}
