/*
 * Assembles an installation medium in one pass: reads setup.ini to learn the cabinet's name from
 * [Product] DataFile, packs every regular file under the payload folder, sorted by path, into a
 * single-folder cabinet, then writes setup.ini and the licences re-encoded as UTF-16LE and copies
 * the programs stripped. buildMedium stops at the first failure and reports it through the fail
 * lambda; files already written stay in the output folder.
 */
#include "medium_builder.h"

#include "cab_writer.h"
#include "program_copy.h"

#include "platform/profile.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::packager {
namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reaching the end of the file is no failure here; only a bad stream is.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool writeFile(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The file's local modification time as MS-DOS date and time.
void dosStamp(const fs::path &path, uint16_t &date, uint16_t &time) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A file that cannot be stat'ed gets the earliest DOS date, 1 January 1980 at midnight.
        date = cabwriter::dosDate(1980, 1, 1);
        time = 0;
        return;
    }
    cabwriter::dosStampOf(int64_t(st.st_mtime), &date, &time);
}

} // namespace

std::string utf16LeText(const std::string &utf8, bool withMark) {
    std::string_view text = utf8;
    // The UTF-8 mark is dropped, so withMark alone decides whether the output starts with FF FE.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::u16string lines;
    for (char16_t c : platform::utf8ToUtf16(text)) {
        // Existing CRs are dropped and each LF gets one put before it, so LF and CR LF both end up
        // as CR LF; for "a\r\nb" the output is a, CR, LF, b.
        if (c == u'\r') continue;
        if (c == u'\n') lines += u'\r';
        lines += c;
    }
    std::string out = withMark ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : lines) {
        // Little-endian: low byte first, then high byte.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string dataFileOf(const std::string &setupIniUtf8) {
    const auto profile = platform::ProfileFile::parse(setupIniUtf8);
    return platform::utf16ToUtf8(profile.getString(u"Product", u"DataFile", u"", 199));
}

bool buildMedium(const MediumSources &sources, std::string *error,
                 std::vector<std::string> *notes) {
    auto fail = [error](const std::string &message) {
        if (error) *error = message;
        return false;
    };
    std::string ini;
    if (!readFile(sources.setupIni, ini)) return fail("cannot read " + sources.setupIni);
    const std::string dataFile = dataFileOf(ini);
    if (dataFile.empty()) return fail(sources.setupIni + " names no [Product] DataFile");
    if (!fs::is_directory(sources.payload))
        return fail("the payload folder " + sources.payload + " does not exist");

    std::error_code ec;
    // The error is ignored here; a folder that could not be made shows up as a failed write later.
    fs::create_directories(sources.output, ec);
    const fs::path out = sources.output;

    cabwriter::CabSpec contents;
    cabwriter::CabFolderSpec folder;
    folder.compressionType = sources.compressionType;
    contents.folders = {folder};
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(sources.payload))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorting makes the cabinet's entry order independent of the directory listing order.
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        cabwriter::CabFileSpec entry;
        entry.name = fs::relative(file, sources.payload).generic_string();
        // Cabinet names use backslashes between folders, so payload/bin/x is stored as bin\x.
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        std::string bytes;
        if (!readFile(file, bytes)) return fail("cannot read " + file.string());
        entry.data.assign(bytes.begin(), bytes.end());
        dosStamp(file, entry.date, entry.time);
        // A file the current user cannot write is marked read-only in the cabinet.
        if (::access(file.c_str(), W_OK) != 0) entry.attributes |= 0x01; // read-only
        contents.files.push_back(std::move(entry));
    }
    // writeCabinet may throw; its message becomes the error.
    try {
        const std::vector<uint8_t> cabinet = cabwriter::writeCabinet(contents);
        if (!writeFile(out / dataFile, std::string(cabinet.begin(), cabinet.end())))
            return fail("cannot write " + (out / dataFile).string());
    } catch (const std::exception &e) {
        return fail(std::string("cannot build the cabinet: ") + e.what());
    }

    if (!writeFile(out / "setup.ini", utf16LeText(ini, true)))
        return fail("cannot write setup.ini into " + sources.output);
    for (const std::string &licence : sources.licences) {
        std::string text;
        if (!readFile(licence, text)) return fail("cannot read " + licence);
        if (!writeFile(out / fs::path(licence).filename(), utf16LeText(text, false)))
            return fail("cannot write " + fs::path(licence).filename().string());
    }
    for (const std::string &program : sources.programs) {
        const ProgramCopy copy = copyProgramStripped(program, out / fs::path(program).filename());
        if (!copy.ok) return fail(copy.error);
        if (!copy.note.empty() && notes) notes->push_back(copy.note);
    }
    return true;
}

} // namespace vorn::packager
