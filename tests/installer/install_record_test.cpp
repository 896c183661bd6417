// The install record, the uninstall entry and the log that an install run leaves.

#include "engine_fixture.h"
#include "file_digest.h"
#include "install_record.h"
#include "record_fields.h"
#include "uninstall_entry.h"

#include <QDate>

using namespace vorn::setup;
using namespace vorn::setup::test;
using vorn::platform::Hive;
using vorn::platform::RegValue;

namespace {

// Gives "<missing>" when the value cannot be read and "<not text>" when it is not a string, so a
// failed comparison below shows which case it was.
QString text(const vorn::platform::RegistryStore &store, const QString &key, const char16_t *name) {
    RegValue value;
    if (store.queryValue(Hive::LocalMachine, key.toStdU16String(), name, value) !=
        vorn::platform::RegStatus::Ok)
        return QStringLiteral("<missing>");
    return QString::fromStdU16String(value.text().value_or(u"<not text>"));
}

} // namespace

// Names with a newline, tabs, doubled blanks, percent signs and non-ASCII text, an empty value
// name and the largest 32-bit version must all survive recordText followed by parseRecord.
TEST(RecordFormat, HostileNamesAndValuesReadBackUnchanged) {
    InstallRecord record;
    record.product = "Orvane/Vorn Test/";
    record.name = "名字 with  blanks\tand % signs";
    record.version = 4294967295u;
    record.location = "/opt/Vorn Test/";
    record.date = "20261212";
    record.folders = {"/opt/", "/opt/Vorn Test/"};
    record.files = {{OwnedKind::File, "/opt/Vorn Test/a\nb %41.txt", {7, QByteArray(64, 'a')}},
                    {OwnedKind::Font, "/f/x.ttc", {0, QByteArray(64, 'b')}}};
    record.replaced = {{"/f/x.ttc", "/tmp/vorn-kept-1/1-x.ttc"}};
    record.databases = {{"kept", "/opt/Vorn Test/d.mdb"}};
    record.keys = {{Hive::CurrentUser, "Software\\With Space"}};
    record.removedKeys = {{Hive::LocalMachine, "SOFTWARE\\Gone"}};
    record.values = {
        {Hive::LocalMachine, "SOFTWARE\\K", "", RegValue::dword(3), std::nullopt},
        {Hive::LocalMachine, "SOFTWARE\\K", "n m", RegValue::string(u"x"), RegValue::binary({})},
        {Hive::CurrentUser, "Software\\S", "old", std::nullopt, RegValue::string(u"was")}};
    QString error;
    const auto back = parseRecord(recordText(record), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(recordText(*back), recordText(record));
    EXPECT_EQ(back->files.value(0).path, record.files[0].path);
    // An empty binary previous value must stay apart from no previous value at all.
    EXPECT_EQ(back->values.value(1).previous, RegValue::binary({}));
    EXPECT_FALSE(back->values.value(0).previous);
    EXPECT_FALSE(back->values.value(2).now);
    EXPECT_EQ(back->values.value(2).previous, RegValue::string(u"was"));
    EXPECT_EQ(back->removedKeys, record.removedKeys);

    // Anything the reader does not understand makes the whole record unreadable.
    const QByteArray broken[] = {
        "not a record\n",
        "vorn-install-record 2\nlocation /x/\n",
        "vorn-install-record 1\nlocation /x/\nremove-everything /\n",
        "vorn-install-record 1\nlocation /x/\nfile 1 short /x/a\n",
        "vorn-install-record 1\nfolder /x/\n", // no location
        "vorn-install-record 1\nlocation relative/\n",
    };
    // A null error pointer must be accepted on failure.
    for (const QByteArray &text : broken)
        EXPECT_FALSE(parseRecord(text, nullptr)) << text.toStdString();
}

// One full run with launchers, a font, a settings file, an uninstaller and a registry script, then
// checks of the record it leaves, the uninstall entry and the log.
TEST_F(EngineTest, RecordUninstallEntryLauncherAndLog) {
    writeIni(kFullIni);
    writeText(payload + "bin/tool", "#!/bin/sh\necho tool\n");
    writeText(payload + "fonts/Vorn.ttc", "ttcf");
    writeText(payload + "doc/readme.txt", "hello");
    writeText(payload + "vornsetting.tvo", minimalSettingsFile());
    const QString uninstaller = sandbox.path("medium/setup");
    writeText(uninstaller, "#!/bin/sh\necho uninstaller\n");
    QFile::setPermissions(uninstaller, QFile::permissions(uninstaller) | QFile::ExeOwner);
    env.uninstallerProgram = uninstaller;
    // A value the registry script changes, to be restored by an uninstall.
    {
        auto store = vorn::platform::RegistryStore::openDefault(
            vorn::platform::SystemFolders::fromProcess());
        ASSERT_EQ(store->createKey(Hive::CurrentUser, u"Software\\Shared"),
                  vorn::platform::RegStatus::Ok);
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Mode", RegValue::dword(1));
    }
    const QStringList failures = run();
    ASSERT_FALSE(engine->rolledBack()) << engine->rollbackMessage().toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();

    QString error;
    const auto record = readRecord(recordPathIn(installPath), &error);
    ASSERT_TRUE(record) << error.toStdString();
    // The ini's folder Orvane\VornTest becomes a product name with forward slashes and a trailing
    // slash.
    EXPECT_EQ(record->product, "Orvane/VornTest/");
    EXPECT_EQ(record->location, installPath);
    EXPECT_EQ(record->version, 102030405u);
    EXPECT_EQ(record->date, QDate::currentDate().toString("yyyyMMdd"));
    // The folders the run made, from the first missing one down.
    EXPECT_TRUE(record->folders.contains(sandbox.path("install/")));
    EXPECT_TRUE(record->folders.contains(installPath + "doc/"));
    EXPECT_TRUE(record->folders.contains(installPath + "uninstall/"));
    const QString fonts = QString::fromStdU16String(env.folders.fontFolder());
    const QString menu = QString::fromStdU16String(env.folders.programMenuFolder());
    EXPECT_TRUE(record->folders.contains(fonts));
    EXPECT_TRUE(record->folders.contains(menu + "Orvane/Vorn/"));
    struct Expected {
        OwnedKind kind;
        QString path;
    };
    const Expected expected[] = {
        {OwnedKind::File, installPath + "bin/tool"},
        {OwnedKind::File, installPath + "doc/readme.txt"},
        {OwnedKind::File, installPath + "uninstall/setup"},
        {OwnedKind::File, installPath + "vornsetting.tvo"},
        {OwnedKind::Font, fonts + "Vorn.ttc"},
        {OwnedKind::Launcher, menu + "Orvane/Vorn/Tool.desktop"},
        {OwnedKind::Launcher, menu + "Orvane/Vorn/Uninstall Vorn Test.desktop"},
        {OwnedKind::Launcher,
         QString::fromStdU16String(env.folders.desktopFolder()) + "Vorn Tool.desktop"},
    };
    for (const Expected &e : expected) {
        const OwnedFile *owned = record->file(e.path);
        ASSERT_TRUE(owned) << e.path.toStdString();
        EXPECT_EQ(owned->kind, e.kind) << e.path.toStdString();
        EXPECT_EQ(owned->digest, digestOf(e.path)) << e.path.toStdString();
    }
    // Exactly these eight files: the record file is not counted among its own files.
    EXPECT_EQ(record->files.size(), std::size(expected));
    EXPECT_FALSE(record->file(recordPathIn(installPath)));
    EXPECT_TRUE(record->replaced.isEmpty());
    EXPECT_TRUE(QFileInfo(installPath + "uninstall/setup").isExecutable());
    // The uninstall launcher passes the installation folder as a quoted argument.
    EXPECT_TRUE(readBytes(menu + "Orvane/Vorn/Uninstall Vorn Test.desktop")
                    .contains("\"--uninstall\" \"--dir\" \"" + installPath.toUtf8() + '"'));

    // Registry: the keys the run created, and the changed value with its old data.
    const QString entryKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane_VornTest";
    // "Orvane/VornTest/" gives the key suffix Orvane_VornTest: slashes become underscores and the
    // trailing one is dropped.
    EXPECT_EQ(uninstallKeyFor("Orvane/VornTest/"), entryKey);
    const auto created = [&](Hive hive, const QString &key) {
        return record->keys.contains(CreatedKey{hive, key});
    };
    // Every level that was missing is recorded, so both SOFTWARE\Orvane and its child appear.
    EXPECT_TRUE(created(Hive::LocalMachine, "SOFTWARE\\Orvane"));
    EXPECT_TRUE(created(Hive::LocalMachine, "SOFTWARE\\Orvane\\VornTest"));
    EXPECT_TRUE(created(Hive::LocalMachine, entryKey));
    // Software\Shared existed before the run, so only its value change is recorded.
    EXPECT_FALSE(created(Hive::CurrentUser, "Software\\Shared"));
    const auto mode = std::find_if(record->values.cbegin(), record->values.cend(),
                                   [](const ValueChange &v) { return v.name == "Mode"; });
    ASSERT_NE(mode, record->values.cend());
    EXPECT_EQ(mode->now, RegValue::dword(2));
    EXPECT_EQ(mode->previous, RegValue::dword(1));

    // The uninstall entry that inventory tools read.
    const QString program = installPath + "uninstall/setup";
    const std::pair<const char16_t *, QString> values[] = {
        {u"DisplayName", "Vorn Test"},
        {u"DisplayVersion", "1.2.30405"},
        {u"Publisher", "Orvane Testing Instrument Co., Ltd."},
        {u"InstallLocation", installPath},
        {u"InstallDate", QDate::currentDate().toString("yyyyMMdd")},
        {u"UninstallString", "'" + program + "' --uninstall --dir '" + installPath + "'"},
        {u"QuietUninstallString",
         "'" + program + "' --uninstall --unattended --dir '" + installPath + "'"},
    };
    for (const auto &[name, value] : values)
        EXPECT_EQ(text(*registry, entryKey, name), value)
            << QString::fromStdU16String(name).toStdString();
    RegValue size;
    ASSERT_EQ(
        registry->queryValue(Hive::LocalMachine, entryKey.toStdU16String(), u"EstimatedSize", size),
        vorn::platform::RegStatus::Ok);
    // Only a lower bound is checked: the entry gives a size of at least 1 even for these few small
    // files.
    EXPECT_GE(size.asDword().value_or(0), 1u);

    // The log, with a time on every line; the journal is gone.
    const QString state = QString::fromStdU16String(env.folders.stateFolder());
    const QByteArray log = readBytes(state + "install.log");
    EXPECT_TRUE(
        log.contains("install: Vorn Test (version 102030405) into " + installPath.toUtf8()));
    EXPECT_TRUE(log.contains("install: complete"));
    // The first 20 characters of every line must parse as an ISO date-time.
    for (const QByteArray &line : log.trimmed().split('\n'))
        EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(line.left(20)), Qt::ISODate).isValid())
            << line.toStdString();
    // The journal is removed once the run completes.
    EXPECT_FALSE(QFile::exists(state + "install-journal.txt"));
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
}
