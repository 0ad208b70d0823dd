// The disk under folder "2" fills up while the console runner converts: the run is told as the disk's
// failure, never as a record to fix, and QX.GDB stays fresh for the next run. Two real ways to fill it:
// folder "2" on a small tmpfs that another program fills during the run (needs the right to mount:
// root with CAP_SYS_ADMIN; skipped, saying so, where that is missing), and a file size limit on the
// runner's process (RLIMIT_FSIZE, which any user may set), under which its working copy cannot grow.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/ChildProcess.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

using Outcome = ChildOutcome;

// Writes zeros into a new file until the disk holding it is full.
void FillDisk(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> zeros(1 << 16, 0);
    while (write(fd, zeros.data(), zeros.size()) > 0) {
    }
    close(fd);
}

// A tmpfs mounted over a folder for as long as it lives.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, uintmax_t bytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        error_ = errno;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string Why() const { return std::strerror(error_); }

private:
    fs::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};

enum class Filling { SmallDiskFilledByAnotherProgram, FileSizeLimit };

struct DiskCase {
    const char* name;
    Filling filling;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskFull : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskFull, IsToldAsTheDiskAndTheTargetStaysFreshForTheNextRun) {
    const DiskCase& c = GetParam();
    TempDir dir;
    const fs::path folder = dir.Path() / "site";
    const Outcome made = RunChild({QX_MAKE_DEMO_PATH, folder.string(), "--scale", "2"});
    ASSERT_EQ(made.exitCode, 0) << made.Joined();
    const fs::path source = folder / "1" / "Qx.gdb";
    const fs::path folder2 = folder / "2";
    const fs::path target = folder2 / "QX.GDB";
    const fs::path fresh = dir.Path() / "fresh.fdb";
    fs::copy_file(target, fresh);

    ChildOptions options;
    std::unique_ptr<SmallDisk> disk;
    if (c.filling == Filling::SmallDiskFilledByAnotherProgram) {
        // Room for the target, its working copy and the old database's size more, as the run checks;
        // once the run converts, another program takes the rest.
        fs::remove(target);
        disk = std::make_unique<SmallDisk>(folder2, 2 * fs::file_size(fresh) + fs::file_size(source) + (1 << 20));
        if (!disk->Mounted()) GTEST_SKIP() << "no right to mount a tmpfs here: " << disk->Why();
        fs::copy_file(fresh, target);
        options.onLine = [&, filled = false](pid_t, size_t, const std::string& line) mutable {
            if (filled || line.find("Оптимизация пользователей") == std::string::npos) return;
            FillDisk(folder2 / "filler");
            filled = true;
        };
    } else {
        // The old database on small pages stays below the limit; the working copy grows past it.
        const fs::path backup = dir.Path() / "source.fbk";
        ASSERT_EQ(std::system(("gbak -b '" + source.string() + "' '" + backup.string() + "'").c_str()), 0);
        fs::remove(source);
        ASSERT_EQ(std::system(("gbak -c -p 4096 '" + backup.string() + "' '" + source.string() + "'").c_str()), 0);
        ASSERT_LT(fs::file_size(source), fs::file_size(target));
        options.fileSizeLimit = fs::file_size(target) + (64 << 10);
    }
    const auto sourceBefore = EveryRowOf(SourceParams(source));
    const auto targetBefore = EveryRowOf(TargetParams(target));

    const Outcome full = RunChild({QX_CLI_PATH, folder.string()}, options);

    const std::string text = full.Joined();
    EXPECT_EQ(full.exitCode, 1) << text;
    EXPECT_NE(text.find("Не удалось записать на диск файл " + (folder2 / "QX.converting.GDB").string() +
                        " (рабочая копия новой базы данных): на диске с папкой «2» (" + folder2.string() +
                        ") кончилось место"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Освободите место на этом диске и повторите конвертацию."), std::string::npos) << text;
    EXPECT_NE(text.find("Файл " + target.string() + " не изменён"), std::string::npos) << text;
    for (const char* blame : {"Исправьте эту запись", "Ошибка при копировании"})
        EXPECT_EQ(text.find(blame), std::string::npos) << blame << "\n" << text;
    EXPECT_EQ(TargetMark(target), "019");
    EXPECT_EQ(EveryRowOf(TargetParams(target)), targetBefore);
    EXPECT_EQ(EveryRowOf(SourceParams(source)), sourceBefore);
    EXPECT_FALSE(fs::exists(folder2 / "QX.converting.GDB"));
    // The report says why the counts after the failure are missing, rather than leave "?" unexplained.
    const std::string report = FileBytes(folder2 / "conversion-report.txt");
    EXPECT_NE(report.find("Результат: ошибка"), std::string::npos) << report;
    EXPECT_NE(report.find("Строки таблиц новой базы после ошибки не посчитаны"), std::string::npos) << report;

    // With room again, the next run converts the same target.
    fs::remove(folder2 / "filler");
    const Outcome next = RunChild({QX_CLI_PATH, folder.string()});
    EXPECT_EQ(next.exitCode, 0) << next.Joined();
    EXPECT_EQ(TargetMark(target), "0");
}

INSTANTIATE_TEST_SUITE_P(Fillings, DiskFull,
                         ::testing::Values(DiskCase{"SmallDisk", Filling::SmallDiskFilledByAnotherProgram},
                                           DiskCase{"FileSizeLimit", Filling::FileSizeLimit}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx::test
