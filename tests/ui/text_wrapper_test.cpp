#include <gtest/gtest.h>

#include "ui/text_wrapper.h"

namespace qbx {
namespace {

TEST(TextWrapperTest, BreaksAtTheLastSpaceTheHeadCanEndBefore) {
    struct Case {
        std::string text;
        uint8_t width;
        std::string head, tail;
    } cases[] = {
        {"aaaa bbbb cccc", 9, "aaaa bbbb", " cccc"},       // the space right after the head
        {"aaaa bbbb cccc", 8, "aaaa", " bbbb cccc"},
        {"abcdefghijkl", 5, "abcde", "fghijkl"},          // no space: cut at the width
        {" abcdefghij", 5, " abcd", "efghij"},            // a leading space is no break
        {std::string(100, 'x'), 55, std::string(55, 'x'), std::string(45, 'x')},
        {"short", 44, "short", ""},
    };
    TextWrapper w;
    for (const Case& c : cases) {
        CountedString head, tail;
        w.WrapText(c.text, c.width, head, tail);
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(tail, c.tail) << c.text;
        EXPECT_LE(head.Length(), c.width);
        EXPECT_EQ(head.Str() + tail.Str(), c.text);
    }
}

}  // namespace
}  // namespace qbx
