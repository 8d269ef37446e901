#include "uikit/markup.h"

#include <gtest/gtest.h>

namespace uikit {
namespace {

TEST(MarkupTest, CommentRunsToFirstArrowSoEmptyMarkerIsWholeComment) {
    // "<!-->" closes itself; the form after it is live, up to the next comment.
    auto root = ParseMarkup(
        "<Window><!-->\r\n<Edit name=\"acnt_name\"/>\r\n<!-- hidden -->"
        "<Label name=\"after\"/></Window>");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0].Attribute("name"), "acnt_name");
    EXPECT_EQ(root->children[1].Attribute("name"), "after");
}

TEST(MarkupTest, CommentEndsAtSingleDashArrow) {
    auto root = ParseMarkup("<a><!- x -><b/></a>");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].name, "b");
}

TEST(MarkupTest, RepeatedAttributesAreKeptInOrder) {
    auto root = ParseMarkup("<List inset=\"1,1,1,1\" name=\"l\" inset=\"0,5,0,5\"/>");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->attributes.size(), 3u);
    EXPECT_EQ(root->attributes[0].second, "1,1,1,1");
    EXPECT_EQ(root->Attribute("inset"), "0,5,0,5");
}

TEST(MarkupTest, ReadsUtf8WithBomDeclarationCrlfAndEntities) {
    auto root = ParseMarkup(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<Label text=\"&quot;\xE9\xBB\x91\xE4\xBD\x93&quot; &amp; &#x41;&#66;\" "
        "tip='it&apos;s'>\r\n</Label>\r\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Attribute("text"), "\"\xE9\xBB\x91\xE4\xBD\x93\" & AB");
    EXPECT_EQ(root->Attribute("tip"), "it's");
}

TEST(MarkupTest, RefusesDocumentsThatAreNotWellFormed) {
    const char* cases[] = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a x=\"1></a>",
        "<a x=1/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a/><b/>",
        "text<a/>",
        "<a><!-- never closed </a>",
        "</a>",
        "<>",
    };
    for (const char* text : cases) EXPECT_FALSE(ParseMarkup(text)) << text;
}

TEST(MarkupTest, RefusesNestingBeyondTheLimit) {
    std::string deep;
    for (int i = 0; i <= kMaxMarkupDepth + 1; ++i) deep += "<a>";
    for (int i = 0; i <= kMaxMarkupDepth + 1; ++i) deep += "</a>";
    EXPECT_FALSE(ParseMarkup(deep));
}

TEST(MarkupTest, UnknownReferencesStayAsWritten) {
    EXPECT_EQ(DecodeEntities("a &nbsp; &#xZZ; &#0; & b"), "a &nbsp; &#xZZ; &#0; & b");
}

}  // namespace
}  // namespace uikit
