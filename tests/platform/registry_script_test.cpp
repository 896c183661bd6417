/*
 * Tests for importing registry scripts into a RegistryStore, exporting them back, describing keys,
 * and the regedit program that does the same from the command line. The fixture opens a fresh
 * store in a temp folder for each test. Its system folders are resolved from a single HOME
 * variable pointing into that folder. value() parses a name such as "HKLM\\Software\\..." into a
 * hive and path, reads one value, and fails the test when the value is missing. An import applies
 * all of its script or none of it. A failed import reports the line that broke it, and its message
 * names that line.
 */
#include "platform/registry_script.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;
using vorn::platform::test::utf16leFile;

namespace {

// The lookup answers only HOME, inside the temp folder, and every other variable is unknown.
// Folders derived from the environment, such as ProgramFilesDir, therefore land under dir.
SystemFolders quietFolders(const TempFolder &dir) {
    std::string home = dir.path("home");
    return SystemFolders(
        [home](const std::string &n) -> std::optional<std::string> {
            if (n == "HOME") return home;
            return std::nullopt;
        },
        false);
}

class RegistryScriptTest : public ::testing::Test {
protected:
    // ASSERT_TRUE here stops the test before any case runs on a store that failed to open.
    void SetUp() override {
        store = RegistryStore::open(dir.wide("registry.db"), quietFolders(dir));
        ASSERT_TRUE(store);
    }
    // parseKeyName's result is dereferenced without a check, so callers must pass a key name it
    // accepts.
    RegValue value(const char16_t *key, const char16_t *name) {
        RegValue v;
        auto parsed = parseKeyName(key);
        EXPECT_EQ(store->queryValue(parsed->first, parsed->second, name, v), RegStatus::Ok)
            << utf16ToUtf8(key) << " " << utf16ToUtf8(name);
        return v;
    }
    TempFolder dir;
    std::unique_ptr<RegistryStore> store;
};

// The script covers the default value '@', escaped quotes and backslashes, dword, hex continued
// over two lines, hex(2), hex(7), hex(b), a "-" deletion, a non-ASCII name and three hives.
const char *kScript = "Windows Registry Editor Version 5.00\r\n"
                      "\r\n"
                      "; the product's keys\r\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vorn\\VRD]\r\n"
                      "@=\"C:\\\\Program Files\\\\VRD\"\r\n"
                      "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                      "\"Count\"=dword:0000002A\r\n"
                      "\"Blob\"=hex:01,02,\\\r\n"
                      "  03,ff\r\n"
                      "\"Path\"=hex(2):24,00,48,00,00,00\r\n"
                      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                      "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                      "\"Gone\"=-\r\n"
                      "\"中文\"=\"试验\"\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Vorn]\r\n"
                      "\"Lang\"=dword:00000804\r\n"
                      "[HKEY_CLASSES_ROOT\\.vrd]\r\n"
                      "@=\"Vorn.Record\"\r\n";

} // namespace

// The script is imported twice, as narrow text and as UTF-16LE, and both passes must leave the
// same values.
TEST_F(RegistryScriptTest, ImportsEveryValueFormInBothEncodings) {
    for (const std::string &bytes : {std::string(kScript), utf16leFile(kScript)}) {
        store->createKey(Hive::LocalMachine, u"Software\\Vorn\\VRD");
        // Gone is set before each import so that its "-" line has something to delete.
        store->setValue(Hive::LocalMachine, u"Software\\Vorn\\VRD", u"Gone", RegValue::dword(1));
        ScriptResult r = importRegistryScript(*store, bytes);
        ASSERT_TRUE(r.ok) << r.message;
        const char16_t *vrd = u"HKLM\\Software\\Vorn\\VRD";
        EXPECT_EQ(value(vrd, u"").text(), u"C:\\Program Files\\VRD");
        // "quote" finds the value written as "Quote", because value names match whatever their
        // case.
        EXPECT_EQ(value(vrd, u"quote").text(), u"say \"hi\"");
        EXPECT_EQ(value(vrd, u"Count").asDword(), 42u);
        EXPECT_EQ(value(vrd, u"Blob").data, (std::vector<std::uint8_t>{1, 2, 3, 255}));
        EXPECT_EQ(value(vrd, u"Path"), RegValue::string(u"$H", RegType::ExpandString));
        EXPECT_EQ(value(vrd, u"List").texts(), (std::vector<std::u16string>{u"a", u"b"}));
        EXPECT_EQ(value(vrd, u"Big").asQword(), 1u);
        EXPECT_EQ(value(vrd, u"中文").text(), u"试验");
        EXPECT_EQ(value(u"HKCU\\Software\\Vorn", u"Lang").asDword(), 0x804u);
        // Keys under HKEY_CLASSES_ROOT are stored under HKLM\Software\Classes.
        EXPECT_EQ(value(u"HKLM\\Software\\Classes\\.vrd", u"").text(), u"Vorn.Record");
        RegValue gone;
        EXPECT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Vorn\\VRD", u"Gone", gone),
                  RegStatus::NotFound);
    }
}

// REGEDIT4 is accepted as a header. "[-key]" deletes a key together with its children, and
// deleting a key that never existed is not an error.
TEST_F(RegistryScriptTest, DeletesKeysAndAcceptsTheOldHeader) {
    store->createKey(Hive::LocalMachine, u"Software\\Old\\Child");
    // The script creates New after the two deletions, and p's expandable text is written as narrow
    // bytes.
    ScriptResult r =
        importRegistryScript(*store, "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\Software\\Old]\n"
                                     "[-HKEY_LOCAL_MACHINE\\Software\\NeverWas]\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\New]\n"
                                     "\"p\"=hex(2):41,42,00\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Old"));
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"Software\\New"));
    // The old format keeps expandable texts narrow; the store holds UTF-16.
    RegValue p;
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\New", u"p", p), RegStatus::Ok);
    // In the REGEDIT4 format the hex(2) bytes are one byte per character, and they are stored
    // widened to UTF-16.
    EXPECT_EQ(p, RegValue::string(u"AB", RegType::ExpandString));
}

// Each script fails at a known line. The message must contain "line N", and Keep must stand while
// A is never created.
TEST_F(RegistryScriptTest, BrokenScriptsNameTheLineAndChangeNothing) {
    struct Case {
        const char *script;
        int line;
        const char *reason = nullptr; // in the message, when given
    };
    const Case cases[] = {
        {"", 1},
        {"REGEDIT5\n[HKLM\\A]\n", 1},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=dword:12345678\n\"y\"=dword:123456789\n", 4},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=dword:zz\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=hex:01,2g\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=hex:01,\\\n  0102\n", 3}, // continued line: its first line
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=hex(z):01\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=\"open\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=\"a\" tail\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\" \"y\"\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x=1\n", 3},
        {"REGEDIT4\n[HKLM\\A]\n\"x\"=str\n", 3},
        {"REGEDIT4\n[HKLM\\A]\nx=1\n", 3},
        {"REGEDIT4\n[HKLM\\A\n", 2},
        {"REGEDIT4\n[HKEY_USERS\\A]\n", 2},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n", 2},
        {"REGEDIT4\n\"x\"=dword:1\n", 2},
        {"REGEDIT4\n[-HKLM\\A]\n\"x\"=dword:1\n", 3},
        // Backslashes alone name no key: the hive itself, refused at its line
        // and not by the store with an empty reason.
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\]\n", 2, "a root key cannot be deleted"},
        {"REGEDIT4\n[HKLM\\A]\n[-HKLM\\\\\\]\n", 3, "a root key cannot be deleted"},
        {"REGEDIT4\n[-HKEY_CLASSES_ROOT\\]\n", 2, "a root key cannot be deleted"},
    };
    // Keep exists before every case, so a failed import that touched the store would show here.
    store->createKey(Hive::LocalMachine, u"Keep");
    for (const Case &c : cases) {
        ScriptResult r = importRegistryScript(*store, c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_NE(r.message.find("line " + std::to_string(c.line)), std::string::npos) << r.message;
        if (c.reason) {
            EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        }
        // Most scripts create A in the line before the error, so its absence shows the earlier
        // lines were not applied.
        EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"A")) << c.script;
        EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"Keep"));
    }
}

// A key n levels deep is stored as n names, not n paths: a script with one
// key 512 levels deep (the most allowed) makes a store of a few pages, where
// each level holding its whole path made megabytes, and 3,000 levels in a
// 6 KB script made 48 MB. Deeper keys are refused at their line.
TEST_F(RegistryScriptTest, ADeepKeyGrowsTheStoreWithTheScript) {
    // Builds "HKEY_LOCAL_MACHINE" followed by `levels` copies of "\\name". With 512 levels of
    // "level-08", that adds 512 × 9 = 4,608 characters.
    auto deepKey = [](std::size_t levels, const std::string &name) {
        std::string key = "HKEY_LOCAL_MACHINE";
        for (std::size_t i = 0; i < levels; ++i)
            key += "\\" + name;
        return key;
    };
    // Sums the sizes of the regular files in the temp folder: the store's database and any files
    // it keeps beside it.
    auto storeBytes = [this] {
        std::uintmax_t total = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path("")))
            if (entry.is_regular_file()) total += entry.file_size();
        return total;
    };
    const std::string deepest =
        "REGEDIT4\n[" + deepKey(kMaxKeyDepth, "level-08") + "]\n\"v\"=dword:1\n";
    // This guards that the script really is several kilobytes, so a store under 256 KiB shows
    // growth in line with the script and not with depth times path length.
    ASSERT_GT(deepest.size(), 4500u);
    ScriptResult r = importRegistryScript(*store, deepest);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_LT(storeBytes(), 256u * 1024)
        << "bytes of store for a " << deepest.size() << "-byte script";
    // The query uses "LEVEL-08", so the match ignores case at every level.
    auto parsed = parseKeyName(utf8ToUtf16(deepKey(kMaxKeyDepth, "LEVEL-08")));
    RegValue v;
    EXPECT_EQ(store->queryValue(parsed->first, parsed->second, u"v", v), RegStatus::Ok);
    // Deleting the top level removes the whole 512-level chain and leaves the hive with no
    // subkeys.
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"level-08"), RegStatus::Ok);
    EXPECT_TRUE(store->subKeys(Hive::LocalMachine, u"").empty());

    // Sizes are compared before and after the refused import, to show it wrote nothing.
    const std::uintmax_t before = storeBytes();
    const std::string tooDeep = "REGEDIT4\n[" + deepKey(3000, "a") + "]\n";
    EXPECT_LT(tooDeep.size(), 6100u);
    r = importRegistryScript(*store, tooDeep);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "line 2: the key is 3000 levels deep; at most 512 are allowed");
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"a"));
    EXPECT_EQ(storeBytes(), before);
}

// Names that are not valid UTF-16 (an unpaired surrogate) are refused at their
// line: both kinds once became U+FFFD, one name, and the second key or value
// silently took the first one's place.
TEST_F(RegistryScriptTest, NamesThatAreNotValidUtf16AreRefused) {
    // Writes a UTF-16LE byte-order mark, then each code unit low byte first. This can carry lone
    // surrogates that could not pass through a UTF-8 string.
    auto utf16Script = [](const std::u16string &text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    };
    const std::u16string header = u"Windows Registry Editor Version 5.00\r\n";
    // One lone high and one lone low surrogate, each on its own.
    const std::u16string high(1, char16_t(0xD800)), low(1, char16_t(0xDC00));
    struct Case {
        const char *name;
        std::u16string script;
        int line;
        const char *reason;
    } cases[] = {
        {"lone high and lone low in key names",
         header + u"[HKLM\\A\\" + high + u"]\r\n\"x\"=dword:1\r\n[HKLM\\A\\" + low +
             u"]\r\n\"x\"=dword:2\r\n",
         2, "the key name is not valid UTF-16 (an unpaired surrogate)"},
        {"low before high", header + u"[HKLM\\A]\r\n[HKLM\\A\\" + low + high + u"]\r\n", 3,
         "the key name is not valid UTF-16"},
        {"a deleted key", header + u"[-HKLM\\A\\" + high + u"x]\r\n", 2,
         "the key name is not valid UTF-16"},
        {"value names",
         header + u"[HKLM\\A]\r\n\"" + high + u"\"=dword:1\r\n\"" + low + u"\"=dword:2\r\n", 3,
         "the value name is not valid UTF-16 (an unpaired surrogate)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptResult r = importRegistryScript(*store, utf16Script(c.script));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, c.line);
        // The message must begin with "line N: " and then the reason.
        EXPECT_EQ(r.message.find("line " + std::to_string(c.line) + ": " + c.reason), 0u)
            << r.message;
        EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"A"));
    }
    // A surrogate pair is a name like any other, apart from its neighbours.
    const std::u16string pair = u"\U0001F600";
    // A valid surrogate pair and U+FFFD are both valid names, and they give two distinct subkeys.
    ScriptResult r = importRegistryScript(
        *store, utf16Script(header + u"[HKLM\\A\\" + pair + u"]\r\n[HKLM\\A\\\uFFFD]\r\n"));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(store->subKeys(Hive::LocalMachine, u"A").size(), 2u);
}

TEST_F(RegistryScriptTest, ExportImportsBackToTheSameStore) {
    // The export below has the imported keys to write out.
    ASSERT_TRUE(importRegistryScript(*store, kScript).ok);
    std::string exported;
    ASSERT_TRUE(exportRegistryScript(*store, u"HKEY_LOCAL_MACHINE\\Software\\Vorn", exported));
    // The export is UTF-16LE and starts with its byte-order mark.
    EXPECT_EQ(exported.substr(0, 2), "\xFF\xFE");
    // Exporting a key that does not exist returns false.
    EXPECT_FALSE(exportRegistryScript(*store, u"HKLM\\Software\\Missing", exported));

    // A long binary value is wrapped over continued lines.
    store->setValue(Hive::LocalMachine, u"Software\\Vorn\\VRD", u"Long",
                    RegValue::binary(std::vector<std::uint8_t>(100, 0xAB)));
    // A 100-byte binary value makes the export wrap hex lines, so importing it back also tests
    // continued lines.
    ASSERT_TRUE(exportRegistryScript(*store, u"HKLM\\Software\\Vorn", exported));

    // A second store in its own folder takes the export, so the comparison cannot read the first
    // store's data.
    TempFolder other;
    auto copy = RegistryStore::open(other.wide("copy.db"), quietFolders(other));
    ScriptResult r = importRegistryScript(*copy, exported);
    ASSERT_TRUE(r.ok) << r.message;
    // All values of the key, with their types and bytes, must come back equal after the round
    // trip.
    EXPECT_EQ(copy->values(Hive::LocalMachine, u"Software\\Vorn\\VRD"),
              store->values(Hive::LocalMachine, u"Software\\Vorn\\VRD"));
}

TEST_F(RegistryScriptTest, DescribeKeyShowsValuesAndSubKeys) {
    ASSERT_TRUE(importRegistryScript(*store, kScript).ok);
    std::string report;
    // With a value name, the report holds that value's line, with its type and the value in hex
    // and in decimal.
    ASSERT_TRUE(describeKey(*store, u"HKLM\\Software\\Vorn\\VRD", u"Count", report));
    EXPECT_NE(report.find("Count    REG_DWORD    0x2a (42)"), std::string::npos) << report;
    // Names are shown as stored, whatever case the query used.
    ASSERT_TRUE(describeKey(*store, u"hklm\\SOFTWARE\\vorn\\", std::nullopt, report));
    // The query uses other letter cases and a trailing backslash, yet the report starts with the
    // key as the script wrote it ("SOFTWARE").
    EXPECT_EQ(report.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vorn\n"), 0u) << report;
    EXPECT_NE(report.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vorn\\VRD\n"), std::string::npos);
    // Values answered from the system folders are listed too.
    ASSERT_TRUE(describeKey(*store, u"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion",
                            std::nullopt, report));
    // ProgramFilesDir comes from the system folders, which quietFolders rooted under dir's "home".
    EXPECT_NE(report.find("ProgramFilesDir    REG_SZ    " + dir.path("home/.local/opt/")),
              std::string::npos)
        << report;
    EXPECT_FALSE(describeKey(*store, u"HKLM\\Software\\Vorn\\VRD", u"Nope", report));
    EXPECT_FALSE(describeKey(*store, u"HKLM\\Nope", std::nullopt, report));
    // A type number the code has no name for is shown as "REG_0x" followed by its hex value.
    EXPECT_EQ(typeName(0x99), "REG_0x99");
}

// The registry block of a setup.ini, as the installer writes it out, imported
// by the regedit program into a sandboxed store and shown with "query".
TEST(RegeditProgram, ImportsTheRegisterBlockOfASetupIniAndShowsIt) {
    // The program runs in a shell with its environment cleared, so its store lives only in the
    // temp folder.
    TempFolder dir;
    const std::string setupIni = "[Product]\r\nfolder=VornVRD\r\n[REGISTER]\r\n"
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VornVRD]\r\n"
                                 "\"Version\"=dword:0000000a\r\n"
                                 "@=\"placeholder\"\r\n";
    // Adding 12 skips "[REGISTER]" (10 characters) and the CRLF after it, leaving the script
    // starting at its header.
    const std::string block = setupIni.substr(setupIni.find("[REGISTER]") + 12);
    // The block is written as UTF-16LE.
    dir.write("temp.tmp", utf16leFile(block));
    dir.write("broken.tmp", "REGEDIT4\n[HKLM\\X]\n\"a\"=dword:\n");

    // env -i clears the environment, and HOME, XDG_STATE_HOME and VORN_SYSTEM_ROOT then point into
    // the temp folder.
    const std::string env = "env -i HOME='" + dir.path("home") + "' XDG_STATE_HOME='" +
                            dir.path("state") + "' VORN_SYSTEM_ROOT='" + dir.path("root") + "' ";
    const std::string regedit = std::string(VORN_REGEDIT_PATH);
    // Runs the program with stdout and stderr sent to out.txt, and returns its exit status and
    // that output.
    auto run = [&](const std::string &args) {
        std::string out = dir.path("out.txt");
        int status = std::system((env + regedit + " " + args + " > '" + out + "' 2>&1").c_str());
        return std::pair{WEXITSTATUS(status), dir.read("out.txt")};
    };
    // -s imports the file, and exit status 0 means the import succeeded.
    EXPECT_EQ(run("-s '" + dir.path("temp.tmp") + "'").first, 0);
    auto [status, shown] = run("query 'HKEY_LOCAL_MACHINE\\SOFTWARE\\VornVRD'");
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("Version    REG_DWORD    0xa (10)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("(Default)    REG_SZ    placeholder"), std::string::npos) << shown;

    auto [badStatus, message] = run("-s '" + dir.path("broken.tmp") + "'");
    EXPECT_EQ(badStatus, 1);
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    // The broken import left no key X, so querying it exits with 1.
    EXPECT_EQ(run("query 'HKLM\\X'").first, 1);
    EXPECT_EQ(run("-e '" + dir.path("all.reg") + "'").first, 0);
    EXPECT_EQ(run("-s '" + dir.path("missing.tmp") + "'").first, 1);
    // Exit codes: -e export succeeds with 0, a missing input file gives 1, and no arguments at all
    // gives 2.
    EXPECT_EQ(run("").first, 2);
}
