/*
 * Checks how a server's raw answer becomes a dialect, a version text and an engine profile. Answer
 * and Versions put together by hand the byte strings that DialectFromAnswer and VersionFromAnswer
 * take apart, so those tests need no server. A table of version texts then drives
 * EngineProfile::FromVersionText, and FromSetting is tried with good and bad names. The last test
 * opens a real database through the fixture, closes it, and opens the same one again with a forced
 * engine kind.
 */
#include "db/ServerFacts.h"

#include <gtest/gtest.h>

#include <string>

#include "db/EngineProfile.h"
#include "db/Error.h"
#include "db/DbFixture.h"

using namespace qx;

namespace {

// An answer as the engine writes it: items of code, two-byte length and value, then the end item (1).
std::string Answer(std::initializer_list<std::pair<unsigned char, std::string>> items, bool ended = true) {
    std::string a;
    for (const auto& [code, value] : items) {
        a += static_cast<char>(code);
        // The length goes low byte first: item 62 with the one-byte value 3 becomes the bytes 3E
        // 01 00 03, then 01 as the end item. Two bytes hold lengths up to 65535.
        a += static_cast<char>(value.size() & 0xff);
        a += static_cast<char>(value.size() >> 8);
        a += value;
    }
    if (ended) a += '\x01';
    return a;
}

// A version item's value: a count, then each text with its length byte.
std::string Versions(std::initializer_list<std::string> texts) {
    std::string v(1, static_cast<char>(texts.size()));
    for (const std::string& t : texts) v += static_cast<char>(t.size()) + t;
    return v;
}

constexpr unsigned char kDialect = 62, kVersion = 12, kFirebirdVersion = 103, kError = 3, kTruncated = 2;

}  // namespace

TEST(ServerFacts, ADatabaseThatDoesNotSayItsDialectIsRefused) {
    EXPECT_EQ(DialectFromAnswer(Answer({{kDialect, "\x03"}}), "x.gdb"), 3);
    // The value may be one byte or four, low byte first. The explicit length 4 is needed because a
    // string built from the bare literal would end at its first zero byte.
    EXPECT_EQ(DialectFromAnswer(Answer({{kDialect, std::string("\x01\x00\x00\x00", 4)}}), "x.gdb"), 1);
    const std::string refused[] = {
        Answer({{kError, std::string("\x00\x00", 2)}}),       // the server does not know the item
        std::string(1, static_cast<char>(kTruncated)),          // no room for it
        Answer({{kDialect, "\x07"}}),                           // no dialect at all
        std::string(),                                          // no answer
    };
    // A refusal must be an Error that names the database passed in. ADD_FAILURE, unlike FAIL, lets
    // the loop go on to the remaining answers.
    for (const std::string& answer : refused) {
        try {
            DialectFromAnswer(answer, "x.gdb");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("x.gdb"), std::string::npos);
        }
    }
}

TEST(ServerFacts, VersionTextIsTheFirstOfTheItem) {
    EXPECT_EQ(VersionFromAnswer(Answer({{kVersion, Versions({"WI-V6.0.1.6"})}}), kVersion), "WI-V6.0.1.6");
    EXPECT_EQ(VersionFromAnswer(Answer({{kFirebirdVersion, Versions({"LI-V3.0.11 Firebird 3.0", "LI-V3.0.11 /tcp"})}}),
                                kFirebirdVersion),
              "LI-V3.0.11 Firebird 3.0");
    // An answer without the wanted item gives an empty text and no exception, unlike the dialect,
    // which has to be known.
    EXPECT_EQ(VersionFromAnswer(Answer({{kError, "x"}}), kFirebirdVersion), "");
}

TEST(EngineProfile, IsTakenFromWhatTheServerSaysAndIsCarefulOtherwise) {
    using F = EngineProfile::Family;
    struct Case {
        const char* firebirdVersion;
        const char* version;
        F family;
        int major, minor;
        bool caseAndCoalesce, blobsFromText;
    };
    const Case cases[] = {
        {"LI-V3.0.11.33637 Firebird 3.0", "LI-V6.3.11.33637 Firebird 3.0", F::Firebird, 3, 0, true, true},
        {"", "WI-V6.3.6.26541 Firebird 2.5", F::Firebird, 2, 5, true, true},
        {"", "WI-V6.3.1.18185 Firebird 2.1", F::Firebird, 2, 1, true, false},
        {"", "WI-V1.5.6.5026 Firebird 1.5", F::Firebird, 1, 5, true, false},
        {"", "WI-V6.2.972 Firebird 1.0", F::Firebird, 1, 0, false, false},
        {"", "WI-V6.0.1.6", F::InterBase, 6, 0, false, false},
        {"", "WI-V7.5.1.80", F::InterBase, 7, 5, false, false},
        {"", "", F::InterBase, 6, 0, false, false},
        {"garbage", "no version here", F::InterBase, 6, 0, false, false},
    };
    for (const Case& c : cases) {
        const EngineProfile p = EngineProfile::FromVersionText(c.firebirdVersion, c.version);
        SCOPED_TRACE(std::string(c.firebirdVersion) + " | " + c.version);
        EXPECT_EQ(p.family, c.family);
        EXPECT_EQ(p.major, c.major);
        EXPECT_EQ(p.minor, c.minor);
        EXPECT_EQ(p.TakesCaseAndCoalesce(), c.caseAndCoalesce);
        EXPECT_EQ(p.MakesBlobsFromText(), c.blobsFromText);
    }
    EXPECT_EQ(EngineProfile::FromSetting("interbase6"), EngineProfile::InterBase6());
    EXPECT_EQ(EngineProfile::FromSetting("firebird"), EngineProfile::Firebird3());
    // Setting names are matched with their case, and an unknown or empty one gives no profile
    // instead of a default.
    EXPECT_EQ(EngineProfile::FromSetting("Firebird"), std::nullopt);
    EXPECT_EQ(EngineProfile::FromSetting(""), std::nullopt);
}

namespace {
class ConnectionFacts : public qx::test::DbFixture {};
}  // namespace

TEST_F(ConnectionFacts, TheEmbeddedEngineSaysItIsFirebirdAndAForcedKindWins) {
    OpenNew(3);
    EXPECT_NE(db->ServerVersion().find("Firebird 3"), std::string::npos) << db->ServerVersion();
    EXPECT_EQ(db->Profile(), EngineProfile::Firebird3());
    tr.reset();
    st.reset();
    db->Close();

    // The copy differs from the fixture's parameters only in the engine, so a different profile on
    // the same database can come only from the forced value.
    ConnectionParams forced = db->Params();
    forced.engine = EngineProfile::InterBase6();
    Connection careful(forced);
    careful.Open();
    EXPECT_EQ(careful.Profile(), EngineProfile::InterBase6());
    EXPECT_NE(careful.ServerVersion().find("Firebird 3"), std::string::npos);  // still what the server said
}
