// Install records as large as a big installation leaves: 120,000 files and as many
// replaced ones. Every question about one path must take constant work; scanning the
// record for each made the uninstall and the next upgrade take minutes. The tests
// count the stored paths compared, not the time, so that they hold on any machine.

#include "install_journal.h"
#include "install_record.h"
#include "record_builder.h"
#include "sandbox.h"
#include "test_files.h"
#include "uninstall_run.h"

#include "platform/system_folders.h"

#include <gtest/gtest.h>

using namespace vorn::setup;
using namespace vorn::setup::test;

namespace {

constexpr int kFiles = 120000;
// A lookup compares the wanted path with the few stored ones that share its hash
// slot, never with all of them.
constexpr std::size_t kMostProbesPerLookup = 8;

const FileDigest kSomeDigest{1, QByteArray(64, 'a')};

QString qs(const std::u16string &text) {
    return QString::fromStdU16String(text);
}

// A record of kFiles files under `location`, each replacing a file that was there,
// with its kept copy under `keep`.
InstallRecord hugeRecord(const QString &location, const QString &keep) {
    InstallRecord record;
    record.product = QStringLiteral("Orvane/Huge/");
    record.name = QStringLiteral("Huge");
    record.version = 10;
    record.location = location;
    record.date = QStringLiteral("20261213");
    for (int i = 0; i < kFiles; ++i) {
        const QString path = location + QStringLiteral("data/file-%1.bin").arg(i);
        record.files << OwnedFile{OwnedKind::File, path, kSomeDigest};
        record.replaced << ReplacedFile{path, keep + QStringLiteral("%1-file.bin").arg(i)};
    }
    return record;
}

} // namespace

TEST(LargeRecord, UninstallAsksTheFilesOncePerReplacedFileInConstantWork) {
    Sandbox sandbox;
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const QString location = sandbox.path("opt/Huge/");
    const QString keep = qs(folders.tempFolder()) + QStringLiteral("vorn-kept-huge/");
    InstallRecord record = hugeRecord(location, keep);
    // The last file is a font: its earlier copy comes back into the fonts folder only
    // when the lookup finds it as a font (a file of the product would be refused
    // there), and a scan would reach it last.
    const QString font = qs(folders.fontFolder()) + QStringLiteral("Huge.ttc");
    record.files.last() = OwnedFile{OwnedKind::Font, font, kSomeDigest};
    record.replaced.last() = ReplacedFile{font, keep + QStringLiteral("last-Huge.ttc")};
    writeText(record.replaced.last().keptAt, "old font");
    ASSERT_TRUE(QDir().mkpath(qs(folders.fontFolder())));
    ASSERT_TRUE(QDir().mkpath(uninstallFolderIn(location)));
    QString error;
    ASSERT_TRUE(writeRecord(record, recordPathIn(location), &error)) << error.toStdString();

    const InstallLog nowhere;
    UninstallRun run(folders, nullptr, nowhere);
    ASSERT_TRUE(run.locate(location, {}, {}, &error)) << error.toStdString();
    ASSERT_EQ(run.record().files.size() + run.record().replaced.size(), 2 * kFiles);
    const UninstallResult result = run.run(
        false, [](const QString &) {}, false);

    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.value(0).toStdString();
    EXPECT_EQ(readBytes(font), "old font");
    EXPECT_LE(run.record().pathProbes(), kMostProbesPerLookup * kFiles);
}

TEST(LargeRecord, RecordOfAnUpgradeAsksTheEarlierRecordInConstantWork) {
    Sandbox sandbox;
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const QString location = sandbox.path("opt/Huge/");
    InstallRecord earlier = hugeRecord(location, qs(folders.tempFolder()) + "vorn-kept-0/");
    earlier.files.removeLast(); // its last replaced file is not its own
    InstallJournal journal;
    QString error;
    ASSERT_TRUE(journal.open(qs(folders.stateFolder()) + QStringLiteral("journal"),
                             JournalOperation::Install, location, qs(folders.tempFolder()), &error))
        << error.toStdString();

    // The run writes new files, one the earlier record owned (its own, not a foreign
    // file it replaced), one the earlier record had replaced already (recorded once),
    // and one foreign file that was there (recorded as replaced).
    const QString ownedBefore = earlier.files[kFiles / 2].path;
    const QString foreign = location + QStringLiteral("foreign.txt");
    QStringList written = {ownedBefore, earlier.replaced.last().path, foreign};
    constexpr int kNewFiles = 200;
    for (int i = 0; i < kNewFiles; ++i)
        written << location + QStringLiteral("new/file-%1.bin").arg(i);
    for (const QString &path : written.first(3))
        writeText(path, "there before");
    for (const QString &path : written) {
        ASSERT_TRUE(journal.beforeWrite(path, OwnedKind::File, &error)) << error.toStdString();
        writeText(path, "written");
        ASSERT_TRUE(journal.afterWrite(path, &error)) << error.toStdString();
    }

    InstallRecord record;
    const auto kept = recordJournal(journal, {}, &earlier, record, &error);
    journal.close();
    ASSERT_TRUE(kept) << error.toStdString();

    EXPECT_EQ(record.files.size(), written.size());
    ASSERT_EQ(record.replaced.size(), kFiles + 1);
    EXPECT_EQ(record.replaced.last().path, foreign);
    const std::size_t lookups = written.size();
    EXPECT_LE(earlier.pathProbes(), kMostProbesPerLookup * lookups);
    EXPECT_LE(record.pathProbes(), kMostProbesPerLookup * lookups);
}
