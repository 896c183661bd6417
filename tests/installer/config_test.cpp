/*
 * Tests how setup.ini is read from a setup folder and checked. Each test writes INI text through
 * SetupFolder, reads it back with readSetupConfig, and checks the parsed keys and their defaults.
 * Other tests cover the numbered launcher keys, the split of a launcher definition, the registry
 * block, and which names are refused. Backslashes in values come back as '/', and a missing key or
 * file gives the same defaults.
 */
#include "medium_builder.h"
#include "registry_step.h"
#include "setup_config.h"
#include "setup_names.h"
#include "shortcut_step.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn::setup;

namespace {

// A setup folder holding setup.ini written from UTF-8 text as the medium carries it.
struct SetupFolder {
    // The temporary folder and its setup.ini are removed when the SetupFolder goes out of scope,
    // so each case starts empty.
    QTemporaryDir dir;
    // The trailing '/' lets callers append file names directly, as the configPath check does.
    QString folder() const { return dir.path() + "/"; }
    void writeIni(const std::string &utf8) const {
        QFile file(folder() + "setup.ini");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file gets the bytes from utf16LeText, not the UTF-8 text. The registry test shows
        // that plain 8-bit text yields no block.
        const std::string bytes = vorn::packager::utf16LeText(utf8, true);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
};

} // namespace

TEST(SetupConfig, ReadsKeysWithTheirRulesAndDefaults) {
    struct Case {
        const char *name;
        std::string ini;
        Language language;
        QString productName, dataFile, folder;
        uint32_t version;
    };
    // 250 characters go in; the reader keeps the first 199, as the last case expects.
    const std::string longName(250, 'd');
    // Absent keys default to version 10 and folder "/". A folder value gets exactly one trailing
    // '/', so "Tools\" becomes "Tools/", not "Tools//". A Chinese run reads only the [中文] section
    // and leaves the name empty rather than taking the English one.
    const Case cases[] = {
        {"full file",
         "[English]\nName=VornTest\n[Product]\nVersion=123456789\nDataFile=Data.cab\n"
         "folder=Maker\\Tools\n",
         Language::English, "VornTest", "Data.cab", "Maker/Tools/", 123456789},
        {"folder already ending with a separator", "[Product]\nfolder=Tools\\\n", Language::English,
         "", "", "Tools/", 10},
        {"names in other letter cases", "[english]\nNAME=Lower\n[PRODUCT]\nversion=7\n",
         Language::English, "Lower", "", "/", 7},
        {"Chinese run without a Chinese section", "[English]\nName=Only English\n",
         Language::Chinese, "", "", "/", 10},
        {"Chinese section", "[中文]\nName=万能试验机\n", Language::Chinese, "万能试验机", "", "/",
         10},
        {"long DataFile is cut", "[Product]\nDataFile=" + longName + "\n", Language::English, "",
         QString::fromStdString(longName.substr(0, 199)), "/", 10},
    };
    // A fresh SetupFolder per case keeps a file from one case out of the next.
    for (const Case &c : cases) {
        SetupFolder setup;
        setup.writeIni(c.ini);
        const SetupConfig config = readSetupConfig(setup.folder(), c.language);
        EXPECT_EQ(config.name, c.productName) << c.name;
        EXPECT_EQ(config.dataFile, c.dataFile) << c.name;
        EXPECT_EQ(config.folder, c.folder) << c.name;
        EXPECT_EQ(config.version, c.version) << c.name;
        EXPECT_EQ(config.configPath, setup.folder() + "setup.ini") << c.name;
    }
}

// Without setup.ini the reader fails silently and returns the same defaults as an empty file.
TEST(SetupConfig, MissingFileGivesDefaults) {
    SetupFolder setup;
    const SetupConfig config = readSetupConfig(setup.folder(), Language::English);
    EXPECT_TRUE(config.name.isEmpty());
    EXPECT_TRUE(config.dataFile.isEmpty());
    EXPECT_EQ(config.folder, "/");
    EXPECT_EQ(config.version, 10u);
}

// The count key says how many numbered keys are read. "2abc" counts as 2, while 0, a negative
// count or no count give nothing. A missing P_LNK3 keeps its place as an empty string, and P_LNK5
// lies beyond the count of 4.
TEST(SetupConfig, NumberedKeysFollowTheirCount) {
    struct Case {
        const char *count;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {}},
        {"ProgramLnk=0\n", {}},
        {"ProgramLnk=-3\n", {}},
        {"ProgramLnk=2abc\n", {"a;A.lnk", "b;B.lnk"}},
        {"ProgramLnk=4\n", {"a;A.lnk", "b;B.lnk", "", "d;D.lnk"}},
    };
    for (const Case &c : cases) {
        SetupFolder setup;
        setup.writeIni(std::string("[English]\n") + c.count +
                       "P_LNK1=a;A.lnk\nP_LNK2=b;B.lnk\nP_LNK4=d;D.lnk\nP_LNK5=e;E.lnk\n");
        const SetupConfig config = readSetupConfig(setup.folder(), Language::English);
        // The list is read through SetupIni built from the parsed config, not from the file
        // directly.
        EXPECT_EQ(SetupIni(config).numbered("English", "ProgramLnk", "P_LNK", 299), c.expected)
            << c.count;
    }
}

// The value splits at its first ';'. The part before it, with '\' turned into '/', is appended to
// the folder; everything after it, including further ';', is the link name.
TEST(LinkDefinition, SplitsAtTheFirstSemicolon) {
    struct Case {
        const char *value;
        const char *target, *linkName;
    };
    const Case cases[] = {
        {"bin\\tool.exe;Tool.lnk", "/apps/Tools/bin/tool.exe", "Tool.lnk"},
        {"run.exe;Run;Now.lnk", "/apps/Tools/run.exe", "Run;Now.lnk"},
    };
    for (const Case &c : cases) {
        const LinkDefinition link = parseLinkDefinition("/apps/Tools/", c.value);
        EXPECT_TRUE(link.valid);
        EXPECT_EQ(link.target, c.target);
        EXPECT_EQ(link.linkName, c.linkName);
        // A ';' in the installation folder's name is part of the path.
        const LinkDefinition inFolder = parseLinkDefinition("/apps/A;B/", c.value);
        EXPECT_EQ(inFolder.target, QString(c.target).replace("Tools", "A;B"));
        EXPECT_EQ(inFolder.linkName, c.linkName);
    }
    // A value without ';' gives an invalid definition.
    EXPECT_FALSE(parseLinkDefinition("/apps/Tools/", "no-semicolon").valid);
}

// The block is everything after a [REGISTER] header line, returned as UTF-16 bytes like its input.
TEST(RegistryStep, ScriptIsTheBlockAfterTheHeaderWithAMark) {
    const std::string ini = vorn::packager::utf16LeText(
        "[Product]\nfolder=ProductDir\n[REGISTER]\nREGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n",
        true);
    const QByteArray script = registryScriptFrom(QByteArray(ini.data(), qsizetype(ini.size())));
    const std::string expected =
        vorn::packager::utf16LeText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n", true);
    EXPECT_EQ(script, QByteArray(expected.data(), qsizetype(expected.size())));
    EXPECT_TRUE(registryScriptFrom("[REGISTER]\r\nnot UTF-16").isEmpty());
    // The header is a section header line, not the text anywhere: a comment or a value
    // that mentions it starts no block.
    const std::string mentioned = vorn::packager::utf16LeText(
        "; the [REGISTER] block follows\n[Product]\nNote=see [REGISTER]\n  [register]  \n"
        "REGEDIT4\n",
        true);
    // Only the last line counts as a header, even with its spaces and lower case; the comment line
    // and the value that mention [REGISTER] do not start a block.
    const std::string block = vorn::packager::utf16LeText("REGEDIT4\n", true);
    EXPECT_EQ(registryScriptFrom(QByteArray(mentioned.data(), qsizetype(mentioned.size()))),
              QByteArray(block.data(), qsizetype(block.size())));
    // Each '/' in the folder becomes '\' under SOFTWARE, and the trailing separator is kept.
    EXPECT_EQ(productKeyFor("ProductDir/"), "SOFTWARE\\ProductDir\\");
    EXPECT_EQ(productKeyFor("Maker/Tools/"), "SOFTWARE\\Maker\\Tools\\");
}

// A name is refused only for a whole ".." component, so "..." and "..hidden" pass. An empty name
// also passes. "c:x.dll" counts as a drive prefix even without a separator.
TEST(SetupNames, OnlyNamesThatStayBelowTheirFolderPass) {
    struct Case {
        const char *name;
        const char *reason; // empty: the name passes
    };
    const Case cases[] = {
        {"Data.cab", ""},
        {"sub\\Data.cab", ""},
        {"...", ""},
        {"..hidden/x..y", ""},
        {"安装 盘/数据.cab", ""},
        {"", ""},
        {"..", "it has a \"..\" component"},
        {"..\\Data.cab", "it has a \"..\" component"},
        {"a/b/../../../c", "it has a \"..\" component"},
        {"a\\..", "it has a \"..\" component"},
        {"/etc/passwd", "it is an absolute path"},
        {"\\Windows\\x.dll", "it is an absolute path"},
        {"\\\\server\\share\\x", "it is an absolute path"},
        {"C:\\Windows\\x.dll", "it starts with a drive prefix"},
        {"c:x.dll", "it starts with a drive prefix"},
        {"bad\nname", "it holds a control character"},
        {"bell\x07", "it holds a control character"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unsafeNameReason(QString::fromUtf8(c.name)), QString::fromUtf8(c.reason))
            << c.name;
}

// Each refusal names its section, key and converted value. [Product] keys come before [English]
// ones. For a launcher, the part reported is the one refused: the target of P_LNK2, or the link
// name of D_LNK1 and D_LNK2.
TEST(SetupNames, StartUpListsEveryRefusedValue) {
    SetupFolder setup;
    setup.writeIni("[English]\nProgramLnk=2\nP_LNK1=bin\\ok;Ok.lnk\nP_LNK2=..\\up;Up.lnk\n"
                   "DesktopLnk=2\nD_LNK1=bin\\ok;C:\\Desk.lnk\nD_LNK2=bin\\ok;sub\\Deep.lnk\n"
                   "ProgramLnkFolder=Maker\\..\\..\n"
                   "[Product]\nDataFile=/abs.cab\nfolder=..\\Up\nRegModule=2\nModule1=ok.so\n"
                   "Module2=..\\..\\x.so\n");
    const SetupConfig config = readSetupConfig(setup.folder(), Language::English);
    EXPECT_EQ(
        refusedSetupNames(config),
        (QStringList{
            "setup.ini: [Product] DataFile \"/abs.cab\" is refused: it is an absolute path",
            "setup.ini: [Product] folder \"../Up/\" is refused: it has a \"..\" component",
            "setup.ini: [Product] Module2 \"../../x.so\" is refused: it has a \"..\" component",
            "setup.ini: [English] ProgramLnkFolder \"Maker/../..\" is refused: it has a \"..\" "
            "component",
            "setup.ini: [English] P_LNK2 \"../up\" is refused: it has a \"..\" component",
            "setup.ini: [English] D_LNK1 \"C:/Desk.lnk\" is refused: it starts with a drive "
            "prefix",
            "setup.ini: [English] D_LNK2 \"sub/Deep.lnk\" is refused: a desktop launcher cannot "
            "be in a folder",
        }));
    // A program-menu launcher may sit in a folder of the product's menu group.
    setup.writeIni(
        "[English]\nProgramLnk=1\nP_LNK1=bin\\ok;Sub\\Ok.lnk\n[Product]\nDataFile=a.cab\n"
        "folder=Maker\\Tools\n");
    // Rewriting setup.ini replaces the earlier file, so no refusal from the first text carries
    // over.
    EXPECT_TRUE(refusedSetupNames(readSetupConfig(setup.folder(), Language::English)).isEmpty());
}
