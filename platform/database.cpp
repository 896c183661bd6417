#include "database.h"

#include "file_helpers.h"
#include "file_text.h"
#include "sqlite_db.h"
#include "text_encoding.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

std::u16string trim(std::u16string_view s) {
    return std::u16string(trimBlanks(s));
}

// A file path as an SQLite URI with the given mode ("ro", "rwc"), so that
// each attached file keeps its own mode.
std::string fileUri(const std::string &path, const char *mode) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            uri += buffer;
        } else {
            uri.push_back(static_cast<char>(c));
        }
    }
    return uri + "?mode=" + mode;
}

} // namespace

std::optional<ConnectionText> parseConnectionText(const std::u16string &text) {
    ConnectionText result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(u';', at);
        const std::size_t eq = text.find(u'=', at);
        if (eq == std::u16string::npos || (end != std::u16string::npos && eq > end)) {
            // A part without '=': nothing to keep.
            at = end == std::u16string::npos ? text.size() : end + 1;
            continue;
        }
        const std::u16string key = foldCase(trim(std::u16string_view(text).substr(at, eq - at)));
        std::size_t valueStart = eq + 1;
        while (valueStart < text.size() && (text[valueStart] == u' ' || text[valueStart] == u'\t'))
            ++valueStart;
        std::u16string value;
        if (valueStart < text.size() && text[valueStart] == u'"') {
            // A quoted value may hold ';' (a folder named "a;b"); "" stands for one '"'.
            std::size_t i = valueStart + 1;
            for (; i < text.size(); ++i) {
                if (text[i] != u'"') {
                    value.push_back(text[i]);
                } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                    value.push_back(u'"');
                    ++i;
                } else {
                    break;
                }
            }
            end = text.find(u';', i);
        } else {
            end = text.find(u';', valueStart);
            value = trim(std::u16string_view(text).substr(
                valueStart, (end == std::u16string::npos ? text.size() : end) - valueStart));
        }
        result.fields[key] = value;
        at = end == std::u16string::npos ? text.size() : end + 1;
    }
    auto source = result.fields.find(u"data source");
    if (source == result.fields.end() || source->second.empty()) return std::nullopt;
    result.dataSource = source->second;
    auto password = result.fields.find(u"jet oledb:database password");
    if (password != result.fields.end()) result.password = password->second;
    return result;
}

int compactDatabase(const std::u16string &sourceConnection,
                    const std::u16string &destinationConnection) {
    std::optional<ConnectionText> source = parseConnectionText(sourceConnection);
    std::optional<ConnectionText> destination = parseConnectionText(destinationConnection);
    if (!source || !destination) return dbBadConnection;
    const std::string sourcePath = utf16ToUtf8(source->dataSource);
    const std::string destinationPath = utf16ToUtf8(destination->dataSource);

    // An empty file would open as a new, empty database: it is not one.
    struct stat st {};
    if (stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return dbCannotOpen;

    SqliteDb db;
    // The source is read-only through its URI; the connection's flags must
    // still allow the compacted file attached below to be written.
    // Only a file that is no database of this password is "cannot open"; a read that
    // failed on the way is told apart, as the caller may not pass over it.
    int opened = db.open(fileUri(sourcePath, "ro"),
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                         utf16ToUtf8(source->password));
    if (opened == SQLITE_OK) opened = db.exec("SELECT count(*) FROM sqlite_master");
    if (opened != SQLITE_OK) return (opened & 0xff) == SQLITE_NOTADB ? dbCannotOpen : dbCannotRead;
    std::int64_t userVersion = 0;
    {
        Statement version(db, "PRAGMA main.user_version");
        if (version.step() == SQLITE_ROW) userVersion = version.integer(0);
    }

    // The compacted copy is written beside the destination and moved into
    // place only when complete.
    std::string temp;
    int fd = createFileBeside(destinationPath, temp);
    if (fd < 0) return dbCannotWrite;
    close(fd);
    bool written = false;
    {
        Statement attach(db, "ATTACH DATABASE ?1 AS compacted KEY ?2");
        attach.bind(1, fileUri(temp, "rw")).bind(2, utf16ToUtf8(destination->password));
        if (attach.step() == SQLITE_DONE) {
            Statement exporter(db, "SELECT sqlcipher_export('compacted')");
            std::string setVersion =
                "PRAGMA compacted.user_version = " + std::to_string(userVersion);
            written = exporter.step() == SQLITE_ROW && db.exec(setVersion.c_str()) == SQLITE_OK;
        }
    }
    written = db.exec("DETACH DATABASE compacted") == SQLITE_OK && written;
    db.close();
    // The scratch name was made private (0600); the copy gets the source's
    // permissions, as a plain copy of it would.
    if (written) written = chmod(temp.c_str(), st.st_mode & 07777) == 0;
    if (written) written = rename(temp.c_str(), destinationPath.c_str()) == 0;
    if (!written) {
        unlink(temp.c_str());
        return dbCannotWrite;
    }
    return dbOk;
}

} // namespace vorn::platform
