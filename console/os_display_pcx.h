// Pictures for the help viewer: a PCX file shown full-screen with its
// palette until the operator presses a key, then the text console back.
#pragma once

#include <cstdint>
#include <string_view>

// Shows the picture at a DOS path; 0 after the key, or -1 with the reason
// posted ("MOSK ERROR-> NOT A VALID .pcx FILE -> <path>", ...).
int16_t show_picture(std::string_view path);
// Leaves the picture display when a picture is up (the console is not
// repainted here).
void text_mode_back();
