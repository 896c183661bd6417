// The install run stays inside the folders it owns: links in a tree are neither
// followed nor copied, and names from setup.ini cannot lead outside.
#include "copy_tree.h"
#include "install_engine.h"
#include "medium_builder.h"
#include "sandbox.h"
#include "scripted_prompts.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn::setup;
using vorn::setup::test::readBytes;
using vorn::setup::test::Sandbox;
using vorn::setup::test::ScriptedPrompts;
using vorn::setup::test::writeText;

namespace {

class QuietProgress : public InstallProgress {
public:
    void setProgress(int) override {}
    void setStatus(const QString &) override {}
    void pause(int) override {}
};

void makeLink(const QString &target, const QString &link) {
    ASSERT_EQ(::symlink(target.toUtf8().constData(), link.toUtf8().constData()), 0);
}

// A tree whose links point to a file and a folder outside it, which must survive.
class TreeTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    QString outside = sandbox.path("outside/");
    QString tree = sandbox.path("tree/");
    SetupConfig config;
    InstallEnvironment env;
    ScriptedPrompts prompts;
    QuietProgress progress;

    void SetUp() override {
        env.config = &config;
        env.pacing = false;
        writeText(outside + "keep.txt", "keep");
        writeText(outside + "data/precious.txt", "precious");
        writeText(tree + "a.txt", "a");
        writeText(tree + "sub/b.txt", "b");
        makeLink(outside + "keep.txt", tree + "fileLink");
        makeLink(outside + "data", tree + "sub/folderLink");
        makeLink("../../outside/", tree + "sub/relativeLink");
        ASSERT_EQ(::mkfifo((tree + "pipe").toUtf8().constData(), 0600), 0);
    }
    void expectOutsideIntact() const {
        EXPECT_EQ(readBytes(outside + "keep.txt"), "keep");
        EXPECT_EQ(readBytes(outside + "data/precious.txt"), "precious");
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }
};

} // namespace

TEST_F(TreeTest, LinksAndPipesInTheUnpackedTreeStopTheRun) {
    // The extraction leaves the tree with its links in the unpack folder.
    env.extractor = [this](const std::string &, const std::string &destination) {
        const QString unpack = QString::fromStdString(destination);
        QDir(unpack).removeRecursively();
        return ::rename(tree.toUtf8().constData(), unpack.toUtf8().constData()) == 0 ? 1 : 0;
    };
    InstallEngine engine(env, prompts, progress);
    const QString destination = sandbox.path("install/");
    const QStringList failures = engine.run({destination, {}});
    // The first link or pipe met stops the copy, and the run is rolled back.
    EXPECT_EQ(failures.filter("not copying").size(), 1) << failures.join("\n").toStdString();
    EXPECT_TRUE(engine.rolledBack());
    EXPECT_FALSE(QFileInfo::exists(destination));
    // The clean-up removed the links themselves, not what they point to.
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
    expectOutsideIntact();
}

// A link already in the installation folder (planted by whoever could write it)
// is not followed: the files below it would land outside, where the uninstall
// refuses to follow the link back.
TEST_F(TreeTest, InstallDoesNotWriteThroughALinkInTheInstallationFolder) {
    QDir(tree).removeRecursively();
    writeText(tree + "sub/b.txt", "b");
    env.extractor = [this](const std::string &, const std::string &destination) {
        const QString unpack = QString::fromStdString(destination);
        QDir(unpack).removeRecursively();
        return ::rename(tree.toUtf8().constData(), unpack.toUtf8().constData()) == 0 ? 1 : 0;
    };
    const QString destination = sandbox.path("install/");
    QDir().mkpath(destination);
    makeLink(outside + "data", destination + "sub");
    InstallEngine engine(env, prompts, progress);
    const QStringList failures = engine.run({destination, {}});
    EXPECT_TRUE(engine.rolledBack());
    EXPECT_EQ(failures.filter(destination + "sub/b.txt: a symbolic link lies on its way").size(), 1)
        << failures.join("\n").toStdString();
    // The rolled-back message names the reason too, in the language of the run.
    EXPECT_TRUE(engine.rollbackMessage().contains(
        destination + "sub/b.txt cannot be replaced: a symbolic link lies on its way"))
        << engine.rollbackMessage().toStdString();
    config.language = Language::Chinese;
    EXPECT_TRUE(
        engine.rollbackMessage().contains(QString::fromUtf16(u"无法替换 ") + destination +
                                          QString::fromUtf16(u"sub/b.txt：路径上有符号链接")))
        << engine.rollbackMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside + "data/b.txt"));
    expectOutsideIntact();
}

TEST_F(TreeTest, DeleteTreeRemovesLinksNotTheirTargets) {
    InstallEngine engine(env, prompts, progress);
    EXPECT_TRUE(deleteTree(engine, tree));
    EXPECT_FALSE(QFileInfo::exists(sandbox.path("tree")));
    EXPECT_TRUE(prompts.messages.isEmpty());
    expectOutsideIntact();
}

TEST_F(TreeTest, NamesLeadingOutsideAreRefusedByTheSteps) {
    // A refused package name stops the run before anything is unpacked; the other
    // names are refused by the later steps of a run whose package is fine, and the
    // run is rolled back.
    const QString medium = sandbox.path("medium/");
    struct Case {
        const char *lines;
        bool extracted;
        const char *refused;
    };
    const Case cases[] = {
        {"[Product]\nDataFile=..\\..\\cab\n", false,
         "the package name \"../../cab\" is refused: it has a \"..\" component"},
        {"[Product]\nDataFile=Data.cab\nRegModule=1\nModule1=../../outside/keep.txt\n", true,
         "[Product] Module1 \"../../outside/keep.txt\" is refused"},
        {"[English]\nProgramLnk=1\nP_LNK1=bin\\tool;Tool.lnk\nProgramLnkFolder=/tmp\n"
         "[Product]\nDataFile=Data.cab\n",
         true, "[English] ProgramLnkFolder \"/tmp\" is refused: it is an absolute path"},
        {"[English]\nDesktopLnk=1\nD_LNK1=..\\..\\outside\\keep.txt;Evil.lnk\n"
         "[Product]\nDataFile=Data.cab\n",
         true, "[English] D_LNK1 \"../../outside/keep.txt\" is refused"},
        {"[English]\nDesktopLnk=1\nD_LNK1=bin\\tool;..\\..\\..\\Evil.lnk\n"
         "[Product]\nDataFile=Data.cab\n",
         true, "[English] D_LNK1 \"../../../Evil.lnk\" is refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        const std::string ini = vorn::packager::utf16LeText(c.lines, true);
        writeText(medium + "setup.ini", QByteArray(ini.data(), qsizetype(ini.size())));
        config = readSetupConfig(medium, Language::English);
        bool extracted = false;
        env.extractor = [&extracted](const std::string &, const std::string &) {
            extracted = true;
            return 1;
        };
        InstallEngine engine(env, prompts, progress);
        const QStringList failures = engine.run({sandbox.path("install/"), {}});
        EXPECT_EQ(extracted, c.extracted);
        EXPECT_EQ(failures.filter(QString::fromUtf8(c.refused)).size(), 1)
            << failures.join("\n").toStdString();
        EXPECT_TRUE(engine.rolledBack());
        EXPECT_FALSE(QFileInfo::exists(sandbox.path("install")));
        expectOutsideIntact();
        EXPECT_FALSE(QFileInfo::exists(sandbox.path("Evil.desktop")));
        EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
    }
}
