/*
 * Checks the two steps of a download link: Parse accepts a template or explains why not, and
 * AppendLink fills in the area and file name for each entry. The names are code page 437 text,
 * while the template's own text is already part of an address, so the two are escaped differently.
 */
#include "web/url_template.h"

#include <gtest/gtest.h>

#include <string>

namespace qbx::web {
namespace {

TEST(UrlTemplateTest, FieldsArePercentEncodedIntoTheTemplate) {
    struct Case {
        std::string templ, area, name, link;
    } cases[] = {
        {"https://bbs.example.org/files/{area}/{name}", "GAMES", "DOOM.ZIP",
         "https://bbs.example.org/files/GAMES/DOOM.ZIP"},
        {"/dl?a={area}&f={name}", "ANSI-ART", "A~B_C.Z", "/dl?a=ANSI-ART&amp;f=A~B_C.Z"},
        {"{name}", "X", "a b/c?d#e&f%g+h", "a%20b%2Fc%3Fd%23e%26f%25g%2Bh"},
        {"{name}", "X", "CAF\x90.ZIP", "CAF%C3%89.ZIP"},
        {"{name}", "X", std::string("<\"'>\x01\0", 6), "%3C%22%27%3E%E2%98%BA%20"},
        {"files/{area}/{area}/{name}", "A B", "N", "files/A%20B/A%20B/N"},
        {"/static/all.zip", "A", "N", "/static/all.zip"},
        {"/x%2Fy/{name}", "A", "N", "/x%2Fy/N"},
    };
    // A name is turned into UTF-8 and then percent-encoded: byte 90 is É, so it gives %C3%89. The
    // template keeps its own %2F, but its '&' becomes "&amp;" because the link goes into HTML.
    for (const Case& c : cases) {
        std::string error;
        auto t = UrlTemplate::Parse(c.templ, error);
        // A refused template must stop the test here, as t is dereferenced below.
        ASSERT_TRUE(t) << c.templ << ": " << error;
        std::string link;
        t->AppendLink(link, c.area, c.name);
        EXPECT_EQ(link, c.link) << c.templ;
    }
}

TEST(UrlTemplateTest, ABadTemplateIsRefusedWithItsFault) {
    struct Case {
        std::string templ, error;  // a part of the message
    } cases[] = {
        {"", "empty"},
        {"https://x/{file}", "unknown field {file}"},
        {"https://x/{AREA}", "unknown field {AREA}"},
        {"https://x/{}", "unknown field {}"},
        {"https://x/{name", "'{' without its '}' at character 11"},
        {"https://x/{a{name}", "'{' without its '}'"},
        {"https://x/name}", "'}' without its '{' at character 15"},
        {"https://x/my files/{name}", "a space at character 13"},
        {"https://x/\"{name}", "'\"' at character 11"},
        {"https://x/<{name}>", "'<'"},
        {"https://x/%zz/{name}", "'%' not followed by two hexadecimal digits"},
        {"https://x/50%", "'%' not followed"},
        {"https://x/caf\xC3\xA9/{name}", "beyond ASCII"},
        {"https://x/\t{name}", "a control character"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(UrlTemplate::Parse(c.templ, error)) << c.templ;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.templ << ": " << error;
    }
}

}  // namespace
}  // namespace qbx::web
