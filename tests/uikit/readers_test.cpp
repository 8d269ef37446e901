// Attribute text, inline markup, the skin package and pictures.
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "uikit/attributes.h"
#include "uikit/image.h"
#include "uikit/inline_text.h"
#include "uikit/package.h"
#include "test_bmp.h"

namespace uikit {
namespace {

TEST(AttributeTextTest, SplitsPairsInOrderAndStopsAtTheFirstBrokenOne) {
    AttributeList list = ParseAttributeList(
        " height=\"25\" bordersize=\"1\"  bordercolor=\"#808080\" padding='8,0,0,0' height=\"30\"");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"height", "25"}));
    EXPECT_EQ(list[3].second, "8,0,0,0");
    EXPECT_EQ(list[4], (std::pair<std::string, std::string>{"height", "30"}));

    EXPECT_EQ(ParseAttributeList("a=\"1\" b=2 c=\"3\"").size(), 1u);
    EXPECT_EQ(ParseAttributeList("a=\"1\" =\"x\"").size(), 1u);
    EXPECT_TRUE(ParseAttributeList("a=\"unterminated").empty());
}

TEST(AttributeTextTest, ReadsValueFormats) {
    EXPECT_EQ(ParseColor("#FF808080"), 0xFF808080u);
    EXPECT_EQ(ParseColor("#808080"), 0xFF808080u);
    EXPECT_EQ(ParseColor("0x00FF00FF"), 0x00FF00FFu);
    for (const char* bad : {"", "#", "#12345", "#GG0000", "808080", "#123456789"}) {
        EXPECT_FALSE(ParseColor(bad)) << bad;
    }
    EXPECT_EQ(ParseRect("8, 5,3,5"), (UiRect{8, 5, 3, 5}));
    EXPECT_EQ(ParseRect("4,4"), (UiRect{4, 4, 0, 0}));
    EXPECT_FALSE(ParseRect("1,2,3,4,5"));
    EXPECT_FALSE(ParseRect("a,b"));
    EXPECT_EQ(ParseSize("335,478"), (UiSize{335, 478}));
    EXPECT_EQ(ParseInt("-12"), -12);
    EXPECT_FALSE(ParseInt("12px"));
    EXPECT_FALSE(ParseInt("99999999999"));
    EXPECT_EQ(ParseInt("100000"), 100000);
    EXPECT_FALSE(ParseInt("-100001"));
    EXPECT_FALSE(ParseRect("-2147483648,0,2147483647,0"));
    EXPECT_TRUE(ParseBool("TRUE"));
    EXPECT_FALSE(ParseBool("1"));
}

// A compact picture of the runs: text in quotes with its style letters.
std::string Describe(const InlineText& text) {
    std::string out;
    for (const TextRun& run : text.runs) {
        if (!out.empty()) out += ' ';
        switch (run.kind) {
            case TextRun::Kind::kText: out += "'" + run.text + "'"; break;
            case TextRun::Kind::kImage: out += "img(" + run.text + ")"; break;
            case TextRun::Kind::kGap: out += "gap(" + std::to_string(run.gap) + ")"; break;
            case TextRun::Kind::kLineBreak: out += "br"; break;
            case TextRun::Kind::kParagraphBreak: out += "para"; break;
        }
        if (run.font >= 0) out += "f" + std::to_string(run.font);
        if (run.bold) out += "b";
        if (run.link >= 0) out += "a" + std::to_string(run.link);
        if (run.color) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "c%08X", *run.color);
            out += hex;
        }
    }
    return out;
}

TEST(InlineMarkupTest, ParsesTags) {
    struct Case {
        const char* text;
        const char* runs;
    };
    const Case cases[] = {
        {"plain", "'plain'"},
        {"{f 3}{b}Recording...{/b}{/f}", "'Recording...'f3b"},
        {"{f 2}ALL\xEF\xBC\x9A%d{/f}", "'ALL\xEF\xBC\x9A%d'f2"},
        {"{x 30}{a}{f 3}Register{/f}{/a}", "gap(30) 'Register'f3a0"},
        {"{a}one{/a} and {a mailto:x@y}two{/a}", "'one'a0 ' and ' 'two'a1"},
        {"{c #FF0000}red{/c}{n}next", "'red'cFFFF0000 br 'next'"},
        {"{i mic.png} Microphone", "img(mic.png) ' Microphone'"},
        {"{p}first{/p}{p}second{/p}", "'first' para para 'second' para"},
        {"{f 7}1{/f}", "'1'f7"},
        {"{unknown} {f x} {b", "'{unknown} {f x} {b'"},
        {"{b}unclosed", "'unclosed'b"},
        {"{/b}stray close", "'stray close'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseInlineMarkup(c.text)), c.runs) << c.text;
}

TEST(InlineMarkupTest, PlainTextDropsTheMarkup) {
    EXPECT_EQ(InlineTextPlain(ParseInlineMarkup("{f 2}{b}A{/b}{/f}{n}{x 4}B{i a.png}")), "A\nB");
    EXPECT_EQ(ParseInlineMarkup("{a mailto:x@y}x{/a}").links, (std::vector<std::string>{"mailto:x@y"}));
}

class ZipFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "uikit-zip-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name.data();
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // A zip with the entries given as (name, data, deflated).
    std::string MakeZip(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
        int error = 0;
        zip_t* zip = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(zip, nullptr);
        for (const auto& [name, data, deflated] : entries) {
            zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
            zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
            zip_set_file_compression(zip, index, deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        EXPECT_EQ(zip_close(zip), 0);
        std::ifstream file(path_, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    std::string path_;
};

using PackageTest = ZipFixture;

TEST_F(PackageTest, ReadsStoredAndDeflatedEntries) {
    std::string layout(4000, 'x');
    std::string zip = MakeZip({{"duilib.xml", layout, true}, {"a.bmp", "BMdata", false}});
    auto package = ResourcePackage::OpenMemory(zip);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Read("duilib.xml"), layout);
    EXPECT_EQ(package->Read("a.bmp"), "BMdata");
    EXPECT_FALSE(package->Read("missing.png"));
    EXPECT_TRUE(package->Contains("a.bmp"));
    EXPECT_FALSE(package->Contains("b.bmp"));

    auto from_file = ResourcePackage::OpenFile(path_);
    ASSERT_TRUE(from_file);
    EXPECT_EQ(from_file->Read("a.bmp"), "BMdata");
}

TEST_F(PackageTest, RefusesDamagedArchivesAndEntries) {
    EXPECT_FALSE(ResourcePackage::OpenMemory(""));
    EXPECT_FALSE(ResourcePackage::OpenMemory("not a zip at all"));
    EXPECT_FALSE(ResourcePackage::OpenFile(path_ + ".none"));
    // A FIFO at the package's name: opening it would wait for a writer for ever.
    const std::string fifo = path_ + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ResourcePackage::OpenFile(fifo));
    std::remove(fifo.c_str());

    std::string data(2000, 'a');
    std::string zip = MakeZip({{"stored.txt", data, false}});
    EXPECT_FALSE(ResourcePackage::OpenMemory(zip.substr(0, zip.size() / 2)));
    // A changed byte in the stored data fails the checksum.
    std::string damaged = zip;
    damaged[damaged.find(data.substr(0, 100)) + 500] = 'b';
    auto package = ResourcePackage::OpenMemory(damaged);
    ASSERT_TRUE(package);
    EXPECT_FALSE(package->Read("stored.txt"));
}

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void PutU32At(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

long PeakMemoryKiB() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A gigabyte of nothing (a hole in the file) between the entries and the directory: only the
// directory and the entry asked for are read.
TEST_F(PackageTest, ReadsTheFileAnEntryAtATime) {
    std::string zip = MakeZip({{"duilib.xml", "<Window/>", false}});
    constexpr std::size_t kEndSize = 22;
    const std::size_t end_at = zip.size() - kEndSize;
    const std::uint32_t directory_at = U32At(zip, end_at + 16);
    constexpr std::uint32_t kHole = 1u << 30;
    PutU32At(zip, end_at + 16, directory_at + kHole);
    {
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file.write(zip.data(), directory_at);
    }
    ASSERT_EQ(truncate(path_.c_str(), directory_at + kHole), 0);
    std::ofstream(path_, std::ios::binary | std::ios::app).write(zip.data() + directory_at, zip.size() - directory_at);

    const long before = PeakMemoryKiB();
    auto package = ResourcePackage::OpenFile(path_);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Read("duilib.xml"), "<Window/>");
    EXPECT_LT(PeakMemoryKiB() - before, 64 * 1024) << "KiB more at the peak";
}

using testing::Bmp;

TEST(ImageTest, MaskColourBecomesTransparent) {
    std::string bmp = Bmp({0xFF00FF, 0xFF0000, 0xFE00FF});
    auto masked = DecodeImage(bmp, 0xFFFF00FFu);
    ASSERT_TRUE(masked);
    ASSERT_EQ(masked->width, 3);
    EXPECT_EQ(masked->pixels[0], 0u);
    EXPECT_EQ(masked->pixels[1], 0xFFFF0000u);
    EXPECT_EQ(masked->pixels[2], 0xFFFE00FFu);
    auto plain = DecodeImage(bmp, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pixels[0], 0xFFFF00FFu);
}

TEST(ImageTest, RefusesWhatIsNoPicture) {
    EXPECT_FALSE(DecodeImage("", std::nullopt));
    EXPECT_FALSE(DecodeImage("<Window/>", std::nullopt));
    EXPECT_FALSE(DecodeImage(Bmp({0x123456}).substr(0, 30), std::nullopt));
    // Short data in a format the skin never uses: the library's reader of it ran past the end.
    EXPECT_FALSE(DecodeImage(std::string_view("P55555\x0b" "51\x0b" "51155P\x01"), std::nullopt));
}

TEST(ImageTest, ReadsImageAttributeText) {
    auto plain = ParseImageSpec("edit.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "edit.png");
    EXPECT_FALSE(plain->mask);

    auto full = ParseImageSpec(
        "file='dial.bmp' mask='#FFFF00FF' corner='3,3,3,3' source='0,0,16,16' dest='2,2,18,18'");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->file, "dial.bmp");
    EXPECT_EQ(full->mask, 0xFFFF00FFu);
    EXPECT_EQ(full->corner, (UiRect{3, 3, 3, 3}));
    EXPECT_EQ(full->source, (UiRect{0, 0, 16, 16}));
    EXPECT_EQ(full->dest, (UiRect{2, 2, 18, 18}));

    EXPECT_FALSE(ParseImageSpec(""));
    EXPECT_FALSE(ParseImageSpec("mask='#FFFF00FF'"));
}

}  // namespace
}  // namespace uikit
