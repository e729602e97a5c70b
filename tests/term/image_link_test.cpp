/*
 * Checks which links count as pictures that can be previewed, and at what address. imageAddressOf
 * returns a direct picture link unchanged, rewrites a single-picture imgur page to the address of
 * its image, and returns nothing for other links.
 */
#include "term/image_link.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(ImageLink, PicturesAndImageHostPagesOtherLinksNone) {
    struct Case {
        const char* link;
        const char* picture; // nullptr: no preview
    };
    const Case cases[] = {
        {"http://example.com/a.png", "http://example.com/a.png"},
        {"https://example.com/dir/Photo.JPG", "https://example.com/dir/Photo.JPG"},
        {"HTTPS://example.com/x.jpeg?size=large#top", "HTTPS://example.com/x.jpeg?size=large#top"},
        {"http://example.com:8080/anim.gif", "http://example.com:8080/anim.gif"},
        {"http://example.com/p.webp", "http://example.com/p.webp"},
        {"https://imgur.com/AbC12de", "https://i.imgur.com/AbC12de.jpg"},
        {"http://www.imgur.com/AbC12de/", "https://i.imgur.com/AbC12de.jpg"},
        {"https://imgur.com/gallery/AbC12de", nullptr}, // an album page, not one picture
        {"https://imgur.com/", nullptr},
        {"https://i.imgur.com/AbC12de.png", "https://i.imgur.com/AbC12de.png"},
        {"http://example.com/page.html?img=a.png", nullptr}, // the type is the query's, not the path's
        {"http://example.com/png", nullptr},
        {"http://example.png", nullptr}, // a host name, no path
        {"ftp://example.com/a.png", nullptr},
        {"file:///home/a.png", nullptr},
        {"telnet://bbs.example.com/a.png", nullptr},
        {"http:///a.png", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::optional<std::string> got = imageAddressOf(c.link);
        // With a picture expected, a missing result is compared as "(none)" and so fails readably
        // instead of reading an empty optional. In the other branch *got is evaluated only on
        // failure, when it does hold a value.
        if (c.picture)
            EXPECT_EQ(got.value_or("(none)"), c.picture);
        else
            EXPECT_FALSE(got) << *got;
    }
}

} // namespace
} // namespace velmo
