/*
 * Tests the side file of key=value lines kept next to a site's settings file or the options file.
 * Early tests work on the fields alone, through parsing, setting, finding, removing and writing
 * back. Later ones follow the encoding through loadSiteSettings, saveSiteSettings, loadOptions and
 * saveOptions, where a site's own field wins over the default site's. Throughout, fields the
 * program does not know must pass through a load and save unchanged, and a side file exists only
 * while there is something to store.
 */
#include "sites/site_extras.h"

#include "sites/options.h"
#include "sites/site_settings.h"
#include "sites/site_tree.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmo {
namespace {

using test::readRawFile;
using test::ScratchDir;
using test::writeRawFile;

// Comparing the written form checks keys, values and order in one step.
std::string text(const SiteExtras& e) {
    return siteExtrasBytes(e);
}

// Bad lines are dropped one at a time and their neighbours stay. Output uses LF alone and ends
// every field with one, whatever the input had. A repeated key keeps its first position but takes
// the last value: a=1, b=2, a=3 is written as a=3, b=2.
TEST(SiteExtrasFile, ParsesDefensively) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string kept; // the fields as written back
    } cases[] = {
        {"empty", "", ""},
        {"plain", "encoding=Big5\nuser=guest\n", "encoding=Big5\nuser=guest\n"},
        {"CR LF and no final line break", "a=1\r\nb=2", "a=1\nb=2\n"},
        {"value with = and Big5 bytes", "origin=wss://x/?a=b\nname=\xa4\xa4\xa4\xe5\n",
         "origin=wss://x/?a=b\nname=\xa4\xa4\xa4\xe5\n"},
        {"empty value", "a=\n", "a=\n"},
        {"lines without = or a valid key", "junk\n=nokey\nbad key=1\n# note=2\nok=3\n\n", "ok=3\n"},
        {"repeated key: first place, last value", "a=1\nb=2\na=3\n", "a=3\nb=2\n"},
        {"NUL in a value drops the line", std::string("a=x\0y\nb=2\n", 10), "b=2\n"},
        {"lone CR inside a line drops it", "a=x\ry\nb=2\n", "b=2\n"},
        {"binary key", std::string("\xff\xfe\x00\x01=\x80\n", 7), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text(parseSiteExtras(c.bytes)), c.kept) << c.what;
}

TEST(SiteExtrasFile, SetFindRemove) {
    SiteExtras e;
    EXPECT_TRUE(setExtra(e, "transport", "ssh"));
    EXPECT_TRUE(setExtra(e, "encoding", "Big5"));
    EXPECT_TRUE(setExtra(e, "transport", "telnet")); // replaced in place
    EXPECT_EQ(text(e), "transport=telnet\nencoding=Big5\n");
    EXPECT_FALSE(setExtra(e, "", "x"));
    EXPECT_FALSE(setExtra(e, "a=b", "x"));
    // One byte over the limit is refused, and the same key at exactly the limit is accepted below.
    EXPECT_FALSE(setExtra(e, std::string(kMaxExtraKeyBytes + 1, 'k'), "x"));
    // If the line break were let through, the rest of the value would be read back as a line of
    // its own on the next load.
    EXPECT_FALSE(setExtra(e, "ok", "two\nlines")) << "a value can never start a second field";
    EXPECT_TRUE(setExtra(e, std::string(kMaxExtraKeyBytes, 'k'), "x"));
    removeExtra(e, std::string(kMaxExtraKeyBytes, 'k'));
    EXPECT_EQ(findExtra(e, "transport"), "telnet");
    EXPECT_EQ(findExtra(e, "user"), std::nullopt);
    removeExtra(e, "transport");
    // Removing a key that is not there does nothing.
    removeExtra(e, "absent");
    EXPECT_EQ(text(e), "encoding=Big5\n");
}

TEST(SiteExtrasFile, LoadAndSave) {
    ScratchDir dir;
    const std::string path = siteExtrasPath(dir.file("BBS;Moon"));
    EXPECT_EQ(path, dir.file("BBS;Moon\\ext"));
    EXPECT_EQ(siteExtrasPath(""), "");
    // No site's settings file is the side file of another, whatever their names.
    for (const char* sibling : {"BBS;Moon.ext", "BBS;Moon\\ext"})
        EXPECT_NE(siteFilePathOf(dir.path, sibling), path) << sibling;

    EXPECT_TRUE(loadSiteExtras(path).fields.empty()) << "missing";
    EXPECT_TRUE(loadSiteExtras("").fields.empty());
    writeRawFile(path, std::string(kMaxSiteExtrasFileBytes + 1, 'a'));
    EXPECT_TRUE(loadSiteExtras(path).fields.empty()) << "oversized";

    SiteExtras e;
    setExtra(e, "encoding", "Big5");
    setExtra(e, "future.key", "kept as it is");
    ASSERT_TRUE(saveSiteExtras(e, path));
    EXPECT_EQ(readRawFile(path), "encoding=Big5\nfuture.key=kept as it is\n");
    // The side file must be readable and writable by its owner only, with no rights for group or
    // others.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(text(loadSiteExtras(path)), text(e));
    // A single entry also shows that saving leaves no temporary file behind.
    EXPECT_EQ(dir.entryCount(), 1u);

    // Saving an empty set deletes the file, and doing it again with no file there still counts as
    // success. An empty path or a missing folder is a failure when there are fields to write.
    ASSERT_TRUE(saveSiteExtras(SiteExtras{}, path));
    EXPECT_EQ(dir.entryCount(), 0u) << "no fields, no file";
    EXPECT_TRUE(saveSiteExtras(SiteExtras{}, path));
    EXPECT_FALSE(saveSiteExtras(e, ""));
    EXPECT_FALSE(saveSiteExtras(e, dir.file("no-such-folder/x.ext")));
}

TEST(SiteExtrasEncoding, StoredNamesAndWhenTheFieldIsWritten) {
    EXPECT_EQ(encodingName(TextEncoding::Big5), "Big5");
    EXPECT_EQ(encodingName(TextEncoding::Big5Uao), "Big5-UAO");
    for (TextEncoding e : {TextEncoding::Big5, TextEncoding::Big5Uao})
        EXPECT_EQ(encodingFromName(encodingName(e)), e);
    // Names match by exact case, and an unknown name gives no encoding instead of a default, so
    // the caller can fall back to the default site.
    EXPECT_EQ(encodingFromName("big5"), std::nullopt);
    EXPECT_EQ(storedEncoding(parseSiteExtras("encoding=UTF-8\n")), std::nullopt);

    using enum TextEncoding;
    // The member followed is the encoding the site would get with no field of its own. A field is
    // added only when the chosen encoding differs from it. A known stored name is kept even when
    // both agree, so a later change of the default does not move that site. An unknown name such
    // as UTF-8 counts as following: it stays while the choice equals the followed encoding and is
    // replaced once it differs.
    struct Case {
        const char* what;
        std::string before;
        TextEncoding encoding, followed;
        std::string after;
    } cases[] = {
        {"follows: nothing written", "", Big5Uao, Big5Uao, ""},
        {"differs: written", "", Big5, Big5Uao, "encoding=Big5\n"},
        {"stored stays stored", "encoding=Big5-UAO\n", Big5Uao, Big5Uao, "encoding=Big5-UAO\n"},
        {"stored is changed in place", "a=1\nencoding=Big5\nb=2\n", Big5Uao, Big5,
         "a=1\nencoding=Big5-UAO\nb=2\n"},
        {"a newer version's name stays", "encoding=UTF-8\n", Big5Uao, Big5Uao, "encoding=UTF-8\n"},
        {"unless another is chosen", "encoding=UTF-8\n", Big5, Big5Uao, "encoding=Big5\n"},
    };
    for (const Case& c : cases) {
        SiteExtras e = parseSiteExtras(c.before);
        storeEncoding(e, c.encoding, c.followed);
        EXPECT_EQ(text(e), c.after) << c.what;
    }
}

// The site's field is asked first, then the default site's, and with neither the answer is on. A
// value other than those known is passed over, so "no" on the site lets the default's 0 decide.
TEST(SiteExtrasMouseBrowsing, TheSiteSaysElseTheDefaultSiteElseOn) {
    struct Case {
        const char* site;
        const char* defaults;
        bool on;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "mouse.browse=0\n", false},
        {"mouse.browse=1\n", "mouse.browse=0\n", true},
        {"mouse.browse=0\n", "", false},
        {"mouse.browse=no\n", "mouse.browse=0\n", false}, // a value this version does not know: not said
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouseBrowsing(parseSiteExtras(c.site), parseSiteExtras(c.defaults)), c.on)
            << c.site << c.defaults;
}

// The encoding through the site and options files: the side file's, else the default site's, else UAO.
TEST(SiteExtrasEncoding, SitesFollowTheDefaultSiteUnlessTheirSideFileSays) {
    ScratchDir dir;
    const std::string config = dir.file("Config"), site = dir.file("BBS;Moon");

    AppOptions options;
    loadOptions(options, config); // first start: no Config, no Config.ext
    EXPECT_EQ(options.defaultSite.encoding, TextEncoding::Big5Uao);
    EXPECT_FALSE(std::filesystem::exists(siteExtrasPath(config))) << "the default needs no side file";

    SiteSettings s;
    // Set to the other encoding beforehand, so that the check after loading proves the value was
    // really overwritten.
    s.encoding = TextEncoding::Big5;
    ASSERT_TRUE(loadSiteSettings(s, site, options.defaultSite));
    EXPECT_EQ(s.encoding, TextEncoding::Big5Uao) << "a new site (no files) uses the default site's";

    // A site with default settings has no site file, but its encoding still has to be kept.
    s.encoding = TextEncoding::Big5;
    ASSERT_TRUE(saveSiteSettings(s, site, options.defaultSite));
    EXPECT_FALSE(std::filesystem::exists(site));
    EXPECT_EQ(readRawFile(siteExtrasPath(site)), "encoding=Big5\n");
    SiteSettings again;
    // Loading succeeds with no site file at all; the side file alone brings the encoding back.
    ASSERT_TRUE(loadSiteSettings(again, site, options.defaultSite));
    EXPECT_EQ(again.encoding, TextEncoding::Big5);

    // An older site with a site file but no side file follows the default site, whatever it is.
    const std::string older = dir.file("BBS;Older");
    SiteSettings own;
    // A column count away from the default forces a site file, while the untouched encoding equals
    // the followed one and so needs no side file.
    own.columns = 100;
    ASSERT_TRUE(saveSiteSettings(own, older, options.defaultSite));
    EXPECT_FALSE(std::filesystem::exists(siteExtrasPath(older)));
    // Changing the default after the older site was saved, then loading both afresh, shows that
    // the site looks up the encoding at load time and has no stored copy of the earlier one.
    options.defaultSite.encoding = TextEncoding::Big5;
    ASSERT_TRUE(saveOptions(options, config));
    EXPECT_EQ(readRawFile(siteExtrasPath(config)), "encoding=Big5\n");
    AppOptions restarted;
    loadOptions(restarted, config);
    EXPECT_EQ(restarted.defaultSite.encoding, TextEncoding::Big5);
    SiteSettings o;
    ASSERT_TRUE(loadSiteSettings(o, older, restarted.defaultSite));
    EXPECT_EQ(o.encoding, TextEncoding::Big5);
    EXPECT_EQ(o.columns, 100);
}

TEST(SiteExtrasEncoding, UnknownFieldsSurviveLoadAndSave) {
    ScratchDir dir;
    const std::string site = dir.file("site"), config = dir.file("Config");
    // Only encoding is interpreted here; transport and user stand on either side of it, so the
    // later comparison also shows that the change is made in place.
    writeRawFile(siteExtrasPath(site), "transport=ssh\nencoding=Big5\nuser=guest\n");
    const SiteSettings defaults;
    SiteSettings s;
    ASSERT_TRUE(loadSiteSettings(s, site, defaults));
    EXPECT_EQ(s.encoding, TextEncoding::Big5);
    s.encoding = TextEncoding::Big5Uao;
    s.rows = 30;
    ASSERT_TRUE(saveSiteSettings(s, site, defaults));
    EXPECT_EQ(readRawFile(siteExtrasPath(site)), "transport=ssh\nencoding=Big5-UAO\nuser=guest\n");

    // Copies from the defaults and resets take the encoding, never another site's side-file fields.
    SiteSettings fromDefaults;
    fromDefaults.encoding = TextEncoding::Big5;
    // The copy brings over the encoding, but s keeps its own extras: fromDefaults has no user
    // field, and guest must still be found. The reset that follows leaves both as they are.
    copySettingsFrom(s, fromDefaults);
    EXPECT_EQ(s.encoding, TextEncoding::Big5);
    EXPECT_EQ(findExtra(s.extras, "user"), "guest");
    resetSiteSettings(s);
    EXPECT_EQ(findExtra(s.extras, "user"), "guest");
    EXPECT_EQ(s.encoding, TextEncoding::Big5);

    // A Config that cannot be read is reset and rewritten; the default site's side file comes through
    // unchanged.
    writeRawFile(siteExtrasPath(config), "encoding=Big5\nnote=x\n");
    AppOptions o;
    // No Config exists in this folder, so the load writes one from the reset values. The reset
    // encoding would be Big5-UAO; getting Big5 shows that the side file is applied on top, and its
    // unknown note field must remain in the file.
    loadOptions(o, config);
    EXPECT_EQ(o.defaultSite.encoding, TextEncoding::Big5);
    EXPECT_EQ(readRawFile(siteExtrasPath(config)), "encoding=Big5\nnote=x\n");
    EXPECT_TRUE(std::filesystem::exists(config));
}

} // namespace
} // namespace velmo
