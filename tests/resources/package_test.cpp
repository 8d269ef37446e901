#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <span>
#include <string>

#include "layout_reader.h"
#include "skin_files.h"
#include "zip_entries.h"

namespace {

// Names the layouts give although the package has no such picture; the kit draws nothing.
const std::set<std::string> kNamedButAbsent = {"mute_en.png", "xfer_en.png", "conf_en.png",
                                               "icon_grey.bmp"};

// Pictures that only the program sets on controls.
const char* const kSetByTheProgram[] = {
    "rec_start.png", "rec_stop.png", "rec_start_en.png", "rec_stop_en.png", "icon_black.png",
    "icon_org.png", "iconbutton_down_do.bmp", "iconbutton_hot_do.bmp", "dial.bmp", "edit.png",
    "delete.png", "add2addr.png", "callout.png",
};

std::set<std::string> pictures_named_by(const std::string& layout_text) {
    static const std::regex picture(R"([A-Za-z0-9_]+\.(png|bmp))");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(layout_text.begin(), layout_text.end(), picture);
         it != std::sregex_iterator(); ++it) {
        names.insert(it->str());
    }
    return names;
}

std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(s[at + i]);
    return value;
}

TEST(SkinPackage, HoldsTheLayoutsDialogsAndExtraEntriesFlat) {
    const auto& entries = skin_entries();
    for (const char* name : {"duilib.xml", "duilib_en.xml", "dlg_addr.xml", "dlg_cfg.xml",
                             "dlg_his.xml", "default.dat", "logo.ico"}) {
        EXPECT_EQ(entries.count(name), 1u) << name;
    }
    for (const auto& [name, bytes] : entries) {
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
    }

    for (const char* layout_entry : {"duilib.xml", "duilib_en.xml", "dlg_addr.xml", "dlg_cfg.xml", "dlg_his.xml"}) {
        EXPECT_NE(layout::parse(entries.at(layout_entry)), nullptr) << layout_entry;
    }

    const auto older = read_zip_entries(bytes_of(entries.at("default.dat")));
    ASSERT_TRUE(older.has_value());
    ASSERT_EQ(older->count("duilib.xml"), 1u);
    EXPECT_NE(layout::parse(older->at("duilib.xml")), nullptr);

    const std::string& icon = entries.at("logo.ico");
    ASSERT_GE(icon.size(), 6u);
    EXPECT_EQ(le(icon, 0, 2), 0u);
    EXPECT_EQ(le(icon, 2, 2), 1u);
    EXPECT_GE(le(icon, 4, 2), 1u);
}

TEST(SkinPackage, EveryPictureTheLayoutsOrTheProgramNameIsThere) {
    const auto& entries = skin_entries();
    std::set<std::string> wanted(std::begin(kSetByTheProgram), std::end(kSetByTheProgram));
    for (const char* file : {"duilib.xml", "duilib_en.xml", "dlg_addr.xml", "dlg_cfg.xml", "dlg_his.xml"}) {
        for (const std::string& name : pictures_named_by(entries.at(file))) wanted.insert(name);
    }
    for (const std::string& name : wanted) {
        EXPECT_EQ(entries.count(name), kNamedButAbsent.count(name) ? 0u : 1u) << name;
    }
}

TEST(SkinPackage, EnglishLayoutNamesTheEnglishFormOfEveryWordedPicture) {
    std::set<std::string> english_as_plain;
    for (std::string name : pictures_named_by(skin_entries().at("duilib_en.xml"))) {
        if (name.ends_with("_en.png")) name.replace(name.size() - 7, 7, ".png");
        english_as_plain.insert(name);
    }
    EXPECT_EQ(english_as_plain, pictures_named_by(skin_entries().at("duilib.xml")));
}

TEST(SkinPackage, PicturesArePngOrTwentyFourBitBmp) {
    for (const auto& [name, bytes] : skin_entries()) {
        if (name.ends_with(".png")) {
            EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
        } else if (name.ends_with(".bmp")) {
            ASSERT_GE(bytes.size(), 54u) << name;
            EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
            EXPECT_EQ(le(bytes, 2, 4), bytes.size()) << name;
            EXPECT_EQ(le(bytes, 28, 2), 24u) << name;
        }
    }
}

TEST(SkinPackage, MaskedBmpsUseTheMaskColourForTransparency) {
    // A picture drawn with the mask shows its corners in #FF00FF; the line icons the program
    // sets without a mask must not.
    const auto corner_is_magenta = [](const std::string& bmp) {
        const size_t first_pixel = le(bmp, 10, 4);
        return static_cast<unsigned char>(bmp[first_pixel]) == 0xFF && bmp[first_pixel + 1] == 0 &&
               static_cast<unsigned char>(bmp[first_pixel + 2]) == 0xFF;
    };
    const auto& entries = skin_entries();
    for (const char* name : {"radiobtn_nor.bmp", "checkbox_nor.bmp", "upper.bmp", "dial.bmp", "scrollbar.bmp"}) {
        EXPECT_TRUE(corner_is_magenta(entries.at(name))) << name;
    }
    for (const char* name : {"iconbutton_down_do.bmp", "iconbutton_hot_do.bmp"}) {
        EXPECT_FALSE(corner_is_magenta(entries.at(name))) << name;
    }
}

}  // namespace
