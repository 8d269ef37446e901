// The keypad, the side column, the call buttons, the bottom bar and the line icons.
#include <cmath>
#include <string>

#include "resources/painter/canvas.h"
#include "resources/painter/glyphs.h"
#include "resources/painter/pictures.h"

namespace painter {
namespace {

// Fill styles for a button face: four palette gradients, a flat disabled colour and a nearly
// transparent ghost fill.
enum class Face { kKey, kAccent, kGreen, kRed, kDisabled, kGhost };

void face(cairo_t* cr, double x, double y, double w, double h, double radius, Face kind) {
    // rounded_rect only builds a path, and the fill below consumes it, so the path is built again
    // for the rim.
    rounded_rect(cr, x, y, w, h, radius);
    switch (kind) {
        case Face::kKey:
            fill_vertical_gradient(cr, y, y + h, palette::kKeyTop, palette::kKeyBottom);
            break;
        case Face::kAccent:
            fill_vertical_gradient(cr, y, y + h, palette::kAccentTop, palette::kAccentBottom);
            break;
        case Face::kGreen:
            fill_vertical_gradient(cr, y, y + h, palette::kGreenTop, palette::kGreenBottom);
            break;
        case Face::kRed:
            fill_vertical_gradient(cr, y, y + h, palette::kRedTop, palette::kRedBottom);
            break;
        case Face::kDisabled:
            set_colour(cr, palette::kDisabledFace);
            cairo_fill(cr);
            break;
        case Face::kGhost:
            set_colour(cr, rgb(0xFFFFFF, 0.06));
            cairo_fill(cr);
            break;
    }
    // A one-pixel light rim on the upper edge gives every face the same raised look.
    rounded_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    // The path is offset by half a pixel and shrunk by one, so the 1-wide stroke covers whole
    // pixels just inside the face. Ghost faces get a fainter rim, alpha 0.05 instead of 0.14.
    set_colour(cr, rgb(0xFFFFFF, kind == Face::kGhost ? 0.05 : 0.14));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The third field turns on bold, so all text drawn through this helper is bold. The keypad digits
// spell out their style instead, with bold off.
TextStyle style_for(Script script, double pixels, Colour colour) {
    return {script, pixels, true, colour};
}

struct Key {
    const char* name;  // "num" + name + "_normal.png" / "_hot.png"
    const char* label;
    const char* letters;
};

// Twelve keys, each painted twice (normal and hot). The star key uses U+2217, the asterisk
// operator, as its label. The 0 key carries "+", so it is laid out like the lettered keys.
constexpr Key kKeys[] = {
    {"1", "1", ""},     {"2", "2", "ABC"},  {"3", "3", "DEF"},      {"4", "4", "GHI"},
    {"5", "5", "JKL"},  {"6", "6", "MNO"},  {"7", "7", "PQRS"},     {"8", "8", "TUV"},
    {"9", "9", "WXYZ"}, {"0", "0", "+"},    {"star", "\u2217", ""}, {"sharp", "#", ""},
};

// The face is inset by 2 px on every side. With letters, the digit is raised 6 px above centre and
// the letters sit 13 px below it: for h 56 that puts the digit at y 22 and the letters at 41. Keys
// without letters (1, star and sharp) centre the digit at 28.
void keypad_key(cairo_t* cr, int w, int h, const Key& key, bool hot) {
    face(cr, 2, 2, w - 4, h - 4, 7, hot ? Face::kAccent : Face::kKey);
    const bool has_letters = key.letters[0] != '\0';
    const double digit_y = has_letters ? h / 2.0 - 6 : h / 2.0;
    draw_text_centred(cr, key.label, w / 2.0, digit_y, w - 8,
                      {Script::kLatin, 24, false, palette::kWhite});
    if (has_letters) {
        draw_text_centred(cr, key.letters, w / 2.0, h / 2.0 + 13, w - 8,
                          style_for(Script::kLatin, 9, hot ? palette::kWhite : palette::kLetters));
    }
}

// Side column buttons: an icon on the left and the word beside it.
void side_button(cairo_t* cr, int w, int h, Glyph glyph, const std::string& word, Script script,
                 bool selected) {
    // Unselected buttons use the nearly invisible ghost face, so only the selected one looks like
    // a solid button.
    face(cr, 1, 1, w - 2, h - 2, 6, selected ? Face::kAccent : Face::kGhost);
    draw_glyph(cr, glyph, 9, (h - 16) / 2.0, 16, selected ? palette::kWhite : palette::kLetters);
    // The word is centred between the icon's right side (x 30) and w - 4. For w 95 the centre is
    // 60.5 and the width limit is 59; draw_text_centred shrinks the text to fit.
    draw_text_centred(cr, word, (30 + w - 4) / 2.0, h / 2.0, w - 36,
                      style_for(script, script == Script::kChinese ? 13 : 12, palette::kWhite));
}

void call_button(cairo_t* cr, int w, int h, Face kind, double turn, const std::string& word,
                 Script script) {
    face(cr, 3, 4, w - 6, h - 8, 10, kind);
    // Save and restore confine the translation and rotation to the handset, so the word is drawn
    // in unrotated coordinates.
    cairo_save(cr);
    // The handset turns around its own centre at (23, h/2), because it is drawn from -11 to +11
    // around the translated origin.
    cairo_translate(cr, 23, h / 2.0);
    cairo_rotate(cr, turn);
    draw_glyph(cr, Glyph::kHandset, -11, -11, 22, palette::kWhite);
    cairo_restore(cr);
    // Centred between x 38 and w - 6. For w 95 that is 63.5, with a width limit of 49.
    draw_text_centred(cr, word, (38 + w - 6) / 2.0, h / 2.0, w - 46,
                      style_for(script, script == Script::kChinese ? 16 : 15, palette::kWhite));
}

// Bottom bar buttons: a small icon above a short word.
void bar_button(cairo_t* cr, int w, int h, Glyph glyph, Colour glyph_colour, Face kind,
                const std::string& word, Script script) {
    face(cr, 1, 1, w - 2, h - 2, 6, kind);
    const Colour ink = kind == Face::kDisabled ? palette::kDisabled : palette::kWhite;
    // A disabled button draws its glyph and word in palette::kDisabled and ignores glyph_colour.
    draw_glyph(cr, glyph, (w - 14) / 2.0, 4, 14, kind == Face::kDisabled ? ink : glyph_colour);
    draw_text_centred(cr, word, w / 2.0, 27, w - 6,
                      style_for(script, script == Script::kChinese ? 11 : 10, ink));
}

void line_icon(cairo_t* cr, int w, int h, Colour fill) {
    // A circle inset 2 px from the edges: on the 30 px icons, radius 13 around (15, 15).
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 2, 0, 2 * M_PI);
    fill_and_outline(cr, fill, rgb(0xFFFFFF, 0.35), 1.2);
}

using Painter = std::function<void(cairo_t*, int, int, const std::string&, Script)>;

// Adds "<base>.png" with the Chinese word and "<base>_en.png" with the English one.
void add_worded(std::vector<Picture>& pictures, const std::string& base, int w, int h, Words words,
                const Painter& paint) {
    // The words are copied into std::string, and the lambdas capture these strings and `paint` by
    // value, so the pictures can be drawn after this call returns.
    const std::string chinese = words.chinese;
    const std::string english = words.english;
    pictures.push_back({base + ".png", w, h, FileKind::kPng, [=](cairo_t* cr, int pw, int ph) {
                            paint(cr, pw, ph, chinese, Script::kChinese);
                        }});
    pictures.push_back({base + "_en.png", w, h, FileKind::kPng, [=](cairo_t* cr, int pw, int ph) {
                            paint(cr, pw, ph, english, Script::kLatin);
                        }});
}

// Adds 24 key pictures named num<name>_normal.png and num<name>_hot.png, then the return and clear
// strips.
void add_keypad(std::vector<Picture>& pictures) {
    for (const Key& key : kKeys) {
        for (bool hot : {false, true}) {
            const std::string name = std::string("num") + key.name + (hot ? "_hot.png" : "_normal.png");
            pictures.push_back({name, 74, 56, FileKind::kPng,
                                [key, hot](cairo_t* cr, int w, int h) { keypad_key(cr, w, h, key, hot); }});
        }
    }
    // Each edit picture holds both states side by side: the normal face in the left half and the
    // accent face in the right. For w 94 each half is 47 wide, and the 20 px glyph starts at x
    // 13.5 and at x 60.5.
    auto edit_key = [](Glyph glyph) {
        return [glyph](cairo_t* cr, int w, int h) {
            for (int state = 0; state < 2; ++state) {
                const double x = state * w / 2.0;
                face(cr, x + 1, 1, w / 2.0 - 2, h - 2, 6, state == 0 ? Face::kKey : Face::kAccent);
                draw_glyph(cr, glyph, x + (w / 2.0 - 20) / 2, (h - 20) / 2.0, 20, palette::kWhite);
            }
        };
    };
    pictures.push_back({"return.png", 94, 34, FileKind::kPng, edit_key(Glyph::kRedial)});
    pictures.push_back({"clear.png", 94, 34, FileKind::kPng, edit_key(Glyph::kBackspace)});
}

struct SideButton {
    const char* base;
    Glyph glyph;
    Words words;
};

constexpr SideButton kSideButtons[] = {
    {"more_line", Glyph::kLines, {"More Lines", "更多线路"}},
    {"history", Glyph::kClock, {"History", "通话记录"}},
    {"directory", Glyph::kBook, {"Directory", "通讯录"}},
    {"settings", Glyph::kGear, {"Settings", "设置"}},
    {"volum", Glyph::kSpeaker, {"Volume", "音量"}},
    {"favory", Glyph::kStar, {"Favorites", "收藏"}},
};

// Each of the six buttons yields four pictures: plain and _sel, each in a Chinese and an _en form.
void add_side_column(std::vector<Picture>& pictures) {
    for (const SideButton& button : kSideButtons) {
        for (bool selected : {false, true}) {
            const std::string base = std::string(button.base) + (selected ? "_sel" : "");
            const Glyph glyph = button.glyph;
            add_worded(pictures, base, 95, 34, button.words,
                       [glyph, selected](cairo_t* cr, int w, int h, const std::string& word, Script s) {
                           side_button(cr, w, h, glyph, word, s, selected);
                       });
        }
    }
    // right_space is a 1 px horizontal line at mid-height, inset 12 px from each side.
    // bottom_space below is a 1 px vertical line at the centre, inset 8 px from top and bottom.
    const auto filler = [](cairo_t* cr, int w, int h) {
        set_colour(cr, rgb(0xFFFFFF, 0.06));
        cairo_rectangle(cr, 12, h / 2.0, w - 24, 1);
        cairo_fill(cr);
    };
    pictures.push_back({"right_space.png", 95, 20, FileKind::kPng, filler});
    pictures.push_back({"bottom_space.png", 40, 38, FileKind::kPng, [](cairo_t* cr, int w, int h) {
                            set_colour(cr, rgb(0xFFFFFF, 0.06));
                            cairo_rectangle(cr, w / 2.0, 8, 1, h - 16);
                            cairo_fill(cr);
                        }});
}

void add_call_buttons(std::vector<Picture>& pictures) {
    const auto call = [](Face kind, double turn) {
        return [kind, turn](cairo_t* cr, int w, int h, const std::string& word, Script s) {
            call_button(cr, w, h, kind, turn, word, s);
        };
    };
    // Dial and answer differ only in their word. Hang up uses the red face and turns the handset
    // by 3π/4, which is 135 degrees.
    add_worded(pictures, "dial", 95, 58, {"Dial", "呼叫"}, call(Face::kGreen, 0));
    add_worded(pictures, "connect", 95, 58, {"Answer", "接听"}, call(Face::kGreen, 0));
    add_worded(pictures, "hang", 95, 58, {"Hang Up", "挂断"}, call(Face::kRed, 3 * M_PI / 4));
}

void add_bottom_bar(std::vector<Picture>& pictures) {
    add_worded(pictures, "rec_start", 54, 38, {"Record", "录音"},
               [](cairo_t* cr, int w, int h, const std::string& word, Script s) {
                   bar_button(cr, w, h, Glyph::kRecord, palette::kRedTop, Face::kKey, word, s);
               });
    add_worded(pictures, "rec_stop", 54, 38, {"Stop", "停止"},
               [](cairo_t* cr, int w, int h, const std::string& word, Script s) {
                   bar_button(cr, w, h, Glyph::kStop, palette::kWhite, Face::kRed, word, s);
               });
    struct Feature {
        const char* base;
        Glyph glyph;
        Words words;
    };
    const Feature features[] = {{"mute", Glyph::kMute, {"Mute", "静音"}},
                                {"xfer", Glyph::kTransfer, {"Transfer", "转接"}},
                                {"conf", Glyph::kConference, {"Conf.", "会议"}}};
    // Each feature gives three pictures: <base>.png in Chinese only, plus a disabled form in both
    // languages, named <base>_disable.png and <base>_disable_en.png.
    for (const Feature& f : features) {
        const Glyph glyph = f.glyph;
        // Only the Chinese enabled form exists: the buttons are never enabled.
        pictures.push_back({std::string(f.base) + ".png", 54, 38, FileKind::kPng,
                            [glyph, word = std::string(f.words.chinese)](cairo_t* cr, int w, int h) {
                                bar_button(cr, w, h, glyph, palette::kWhite, Face::kKey, word,
                                           Script::kChinese);
                            }});
        add_worded(pictures, std::string(f.base) + "_disable", 54, 38, f.words,
                   [glyph](cairo_t* cr, int w, int h, const std::string& word, Script s) {
                       bar_button(cr, w, h, glyph, palette::kDisabled, Face::kDisabled, word, s);
                   });
    }
}

// The normal and hot green states use the gradient's bottom and top colours. BMP files hold no
// alpha, and only the two BMP entries pass palette::kDisplay as an extra field.
void add_line_icons(std::vector<Picture>& pictures) {
    pictures.push_back({"icon_black.png", 30, 30, FileKind::kPng,
                        [](cairo_t* cr, int w, int h) { line_icon(cr, w, h, rgb(0x3E4E62)); }});
    pictures.push_back({"icon_org.png", 30, 30, FileKind::kPng,
                        [](cairo_t* cr, int w, int h) { line_icon(cr, w, h, palette::kOrange); }});
    pictures.push_back({"iconbutton_down_do.bmp", 30, 30, FileKind::kBmpOnDisplay,
                        [](cairo_t* cr, int w, int h) { line_icon(cr, w, h, palette::kGreenBottom); },
                        palette::kDisplay});
    pictures.push_back({"iconbutton_hot_do.bmp", 30, 30, FileKind::kBmpOnDisplay,
                        [](cairo_t* cr, int w, int h) { line_icon(cr, w, h, palette::kGreenTop); },
                        palette::kDisplay});
}

}  // namespace

// Pictures are appended in this order, so their position in `pictures` follows the groups listed
// here.
void add_button_pictures(std::vector<Picture>& pictures) {
    add_keypad(pictures);
    add_side_column(pictures);
    add_call_buttons(pictures);
    add_bottom_bar(pictures);
    add_line_icons(pictures);
}

}  // namespace painter
