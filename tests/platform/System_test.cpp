// The system interface where both sides must answer alike: built into the Linux tests and, for the
// Windows side, into qx_platform_tests.exe that runs under wine.
#include "platform/System.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Lower-case hex, the high half of each byte first: 0xD4 gives digits[13] and digits[4], "d4".
// Sixteen bytes make 32 characters.
std::string Hex(const std::array<unsigned char, 16>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A path made from a plain char string is read in the ANSI code page on Windows. Going through
// u8string states that the bytes are UTF-8, so Cyrillic names come out the same on both systems.
fs::path Utf8Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Binary mode keeps Windows from turning line ends into others or stopping at a Ctrl+Z byte. A
// file that cannot be opened reads as an empty string, so comparing with non-empty text also shows
// that it exists.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the bytes have left
    // its buffer and the file is no longer open when the next call works on it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of its own with a Cyrillic name, removed afterwards.
class SystemFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps test programs running at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / Utf8Path("qx_система_" + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail a test whose checks have passed.
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

// ---- Text ----

TEST(SystemText, RussianLettersRoundTrip) {
    const std::string utf8 = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя №«»—€";
    const std::optional<std::string> cp1251 = os::Utf8ToCp1251(utf8);
    ASSERT_TRUE(cp1251);
    // Ё stands outside the alphabetical row in Windows-1251: А to Е are C0 to C5, but Ё is A8.
    EXPECT_EQ(cp1251->substr(0, 7), "\xC0\xC1\xC2\xC3\xC4\xC5\xA8");
    // The last five characters, №«»—€, take one byte each here although they need two or three in
    // UTF-8.
    EXPECT_EQ(cp1251->substr(cp1251->size() - 5), "\xB9\xAB\xBB\x97\x88");
    EXPECT_EQ(os::Cp1251ToUtf8(*cp1251), utf8);
}

TEST(SystemText, EveryAssignedByteRoundTrips) {
    std::string all;
    // Zero has a test of its own below, and 0x98 is the one byte without a character in
    // Windows-1251. The counter is an int because an unsigned char would wrap before reaching 256.
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    const std::string utf8 = os::Cp1251ToUtf8(all);
    EXPECT_EQ(os::Utf8ToCp1251(utf8), all);
}

TEST(SystemText, TheUnassignedByteIsAQuestionMark) {
    // This direction always yields text, at the price that the question mark no longer leads back
    // to 0x98.
    EXPECT_EQ(os::Cp1251ToUtf8("a\x98z"), "a?z");
    EXPECT_FALSE(os::Utf8ToCp1251("\xC2\x98"));  // U+0098 has no Windows-1251 form either
}

TEST(SystemText, CharactersWithoutAFormGiveNothing) {
    EXPECT_FALSE(os::Utf8ToCp1251("日本"));
    EXPECT_FALSE(os::Utf8ToCp1251("Ω"));
    EXPECT_FALSE(os::Utf8ToCp1251("ä"));  // no look-alike 'a' either
}

TEST(SystemText, BytesThatAreNotUtf8GiveNothing) {
    // 0xFF occurs nowhere in UTF-8; 0xD0 is a valid first byte whose second one is missing.
    EXPECT_FALSE(os::Utf8ToCp1251("\xFF"));
    EXPECT_FALSE(os::Utf8ToCp1251("\xD0"));
}

TEST(SystemText, EmptyTextStaysEmpty) {
    // Compared with a string and not just tested for a value: an empty result is a success and
    // must differ from the nullopt of a failed conversion.
    EXPECT_EQ(os::Utf8ToCp1251(""), std::string());
    EXPECT_EQ(os::Cp1251ToUtf8(""), "");
}

TEST(SystemText, ZeroBytesPassThrough) {
    // The length is given because a string made from the literal alone would stop at the zero
    // byte.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(os::Utf8ToCp1251(withZero), withZero);
    EXPECT_EQ(os::Cp1251ToUtf8(withZero), withZero);
}

// ---- Digest ----

TEST(SystemDigest, KnownAnswers) {
    const struct {
        std::string input;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"\xEF\xE0\xF0\xEE\xEB\xFC", "749789e4982b0c563f6729aac100a614"},  // "пароль" in Windows-1251
        {"пароль", "e242f36f4f95f12966da8fa2efd59992"},                     // the same in UTF-8
    };
    for (const auto& c : cases) {
        const auto digest = os::Md5(c.input);
        ASSERT_TRUE(digest) << c.input;
        EXPECT_EQ(Hex(*digest), c.md5) << c.input;
    }
}

TEST(SystemDigest, CyrillicPasswordGoesAsItsWindows1251Bytes) {
    // MD5 sees bytes and not letters, so the conversion comes first; hashing the UTF-8 text would
    // give another digest.
    const std::optional<std::string> bytes = os::Utf8ToCp1251("Ёжик в тумане №1");
    ASSERT_TRUE(bytes);
    const auto digest = os::Md5(*bytes);
    ASSERT_TRUE(digest);
    EXPECT_EQ(Hex(*digest), "491f9e18ab2836a1d01d15b4c10a0051");
}

TEST(SystemDigest, EveryByteValue) {
    std::string all;
    // Includes zero and the bytes above 127, so a digest that stopped at a zero or mishandled
    // negative chars would show.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const auto digest = os::Md5(all);
    ASSERT_TRUE(digest);
    EXPECT_EQ(Hex(*digest), "e2c865db4162bed963bfaa9ef6ac18f0");
}

// ---- Files ----

TEST_F(SystemFiles, ReplaceTakesTheNameOfAnExistingFile) {
    const fs::path from = folder / Utf8Path("новая копия.gdb");
    const fs::path to = folder / Utf8Path("база.gdb");
    WriteFile(from, "new");
    // Longer than the new contents on purpose: writing over it without cutting the file would
    // leave "new and longer".
    WriteFile(to, "old and longer");
    // The file functions return an error code, so false means success.
    EXPECT_FALSE(os::ReplaceFile(from, to));
    EXPECT_EQ(ReadFile(to), "new");
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(SystemFiles, ReplaceOfAMissingFileSaysSo) {
    const std::error_code ec = os::ReplaceFile(folder / "missing", folder / "target");
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    EXPECT_FALSE(ec.message().empty());
}

TEST_F(SystemFiles, LinkOrCopyGivesASecondNameWithTheSameBytes) {
    const fs::path from = folder / Utf8Path("исходная.gdb");
    const fs::path to = folder / Utf8Path("вторая.gdb");
    std::string bytes;
    // 7 and 256 share no factor, so the low byte of i * 7 runs through all 256 values before it
    // repeats; i = 37 gives 259, stored as 3. Zero bytes and line ends are therefore among the
    // data.
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7);
    WriteFile(from, bytes);
    // Whether a link or a copy was made is left open; only the bytes under both names count.
    EXPECT_FALSE(os::LinkOrCopy(from, to));
    EXPECT_EQ(ReadFile(to), bytes);
    EXPECT_EQ(ReadFile(from), bytes);
}

TEST_F(SystemFiles, LinkOrCopyReplacesWhatWasThere) {
    const fs::path from = folder / "from";
    const fs::path to = folder / "to";
    WriteFile(from, "fresh");
    WriteFile(to, "stale and longer");
    EXPECT_FALSE(os::LinkOrCopy(from, to));
    EXPECT_EQ(ReadFile(to), "fresh");
}

TEST_F(SystemFiles, FlushWhatWasWritten) {
    const fs::path file = folder / Utf8Path("журнал");
    WriteFile(file, "bytes");
    EXPECT_FALSE(os::FlushFile(file));
    EXPECT_FALSE(os::FlushFolder(folder));
}

TEST_F(SystemFiles, FlushOfAMissingFileSaysSo) {
    const std::error_code ec = os::FlushFile(folder / "missing");
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
}

TEST_F(SystemFiles, FreeSpaceOfACyrillicFolder) {
    // Starts at 0, so a call that reports success without storing a number fails the check below.
    std::uintmax_t bytes = 0;
    EXPECT_FALSE(os::FreeSpace(folder, bytes));
    EXPECT_GT(bytes, 0u);
}

TEST_F(SystemFiles, FreeSpaceOfAMissingFolderSaysSo) {
    // Starts at 1 to prove that a failed call sets the result to 0 and does not leave the caller's
    // old value.
    std::uintmax_t bytes = 1;
    EXPECT_TRUE(os::FreeSpace(folder / "missing" / "deeper", bytes));
    EXPECT_EQ(bytes, 0u);
}

// ---- Database file names ----

TEST_F(SystemFiles, ClientTakingUtf8GetsTheNameInUtf8) {
    const fs::path file = folder / Utf8Path("Папка Ж") / "QX.GDB";
    const std::optional<std::string> name = os::ClientFileName(file, true);
    ASSERT_TRUE(name);
    // The path is asked for its UTF-8 form instead of comparing with a literal, since the
    // temporary folder and the separators differ between systems.
    const std::u8string expected = file.u8string();
    EXPECT_EQ(*name, std::string(expected.begin(), expected.end()));
}

// ---- Shared libraries ----

// One holder at a time, also within one process; the file goes with the lock, and the lock can be
// taken again once let go.
TEST_F(SystemFiles, AFileLockHasOneHolderAtATime) {
    const fs::path file = folder / Utf8Path("QX.блокировка.lock");
    std::error_code ec;
    std::unique_ptr<os::FileLock> first = os::FileLock::Take(file, ec);
    ASSERT_TRUE(first) << ec.message();
    EXPECT_TRUE(fs::exists(file));

    // The first lock is still held by this same process, so a lock that only kept out other
    // processes would wrongly be granted here.
    EXPECT_FALSE(os::FileLock::Take(file, ec));
    EXPECT_EQ(ec, std::errc::device_or_resource_busy) << ec.message();

    // Destroying the holder both releases the lock and removes the file, which lets the next Take
    // start afresh.
    first.reset();
    EXPECT_FALSE(fs::exists(file));
    std::unique_ptr<os::FileLock> second = os::FileLock::Take(file, ec);
    EXPECT_TRUE(second) << ec.message();
}

TEST_F(SystemFiles, AFileLockInAMissingFolderSaysWhy) {
    std::error_code ec;
    EXPECT_FALSE(os::FileLock::Take(folder / "missing" / "QX.lock", ec));
    EXPECT_TRUE(ec);
    // Busy is kept for a lock held by someone; a place where no lock file can be made must be told
    // apart from it.
    EXPECT_NE(ec, std::errc::device_or_resource_busy);
}

TEST(SystemLibrary, AMissingLibrarySaysWhy) {
    std::string problem;
    EXPECT_FALSE(os::Library::Load("qx_no_such_library_42", problem));
    EXPECT_FALSE(problem.empty());
}

TEST(SystemLibrary, ClientLibraryIsLookedForUnderItsNames) {
    const std::vector<fs::path> candidates = os::ClientLibraryCandidates();
    ASSERT_FALSE(candidates.empty());
    for (const fs::path& candidate : candidates) {
        // Only the last part is compared, because a candidate may carry a folder. The list holds
        // the names of both systems, as this test is built for each.
        const std::string name = candidate.filename().string();
        EXPECT_TRUE(name == "fbclient.dll" || name == "gds32.dll" || name == "libfbclient.so.2") << name;
    }
}

TEST(SystemLibrary, ProgramFileIsThisTest) {
    const fs::path program = os::ProgramFile();
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
}

// ---- Stopping ----

TEST(SystemStop, FirstRequestWins) {
    // The request is state of the whole process, so it is cleared before the test and again at its
    // end for the tests that follow.
    os::ClearStopRequest();
    EXPECT_EQ(os::StopRequested(), 0);
    os::RequestStop(2);
    os::RequestStop(15);
    EXPECT_EQ(os::StopRequested(), 2);
    // 128 plus the stop code, here 128 + 2.
    EXPECT_EQ(os::StopExitCode(2), 130);
    EXPECT_FALSE(os::StopName(2).empty());
    os::ClearStopRequest();
    EXPECT_EQ(os::StopRequested(), 0);
}

}  // namespace
}  // namespace qx::test
