#include "shell_link.h"

#include "file_helpers.h"
#include "text_encoding.h"

#include "common/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

bool endsWithLnk(const std::u16string &name) {
    return name.size() >= 4 &&
           equalsIgnoreCase(std::u16string_view(name).substr(name.size() - 4), u".lnk");
}

// Escapes of a desktop-entry string value: backslash and control characters.
std::string escapeValue(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// One Exec word: always in double quotes, with ", `, $ and \ escaped inside
// the quotes and % doubled, so that no field code is read into it.
std::string quoteExecWord(const std::string &word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Splits the arguments text into words as a command line is read: blanks part
// words, double quotes group a run, and backslashes count only before a quote (2n of
// them and a quote: n backslashes and a grouping quote; 2n + 1: n and a literal
// quote), so that quoteArgument's words come back exactly.
std::vector<std::string> splitArguments(const std::string &text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i + run < text.size() && text[i + run] == '\\')
                ++run;
            if (i + run < text.size() && text[i + run] == '"') {
                word.append(run / 2, '\\');
                if (run % 2) word.push_back('"');
                i += run - (run % 2 ? 0 : 1); // an even run leaves the quote to group
            } else {
                word.append(run, '\\');
                i += run - 1;
            }
            any = true;
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

std::string baseName(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::u16string quoteArgument(const std::u16string &word) {
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : word) {
        if (c == u'\\') {
            ++backslashes;
        } else {
            // Backslashes before a quote are doubled, and the quote escaped.
            if (c == u'"') out.append(backslashes + 1, u'\\');
            backslashes = 0;
        }
        out.push_back(c);
    }
    out.append(backslashes, u'\\'); // before the closing quote, doubled too
    out.push_back(u'"');
    return out;
}

std::u16string launcherPathFor(const std::u16string &linkPath) {
    std::u16string base = linkPath;
    if (endsWithLnk(base)) base.resize(base.size() - 4);
    return base + u".desktop";
}

std::string launcherText(const std::u16string &linkName, const ShellLink &link) {
    std::u16string name = linkName;
    if (endsWithLnk(name)) name.resize(name.size() - 4);
    std::string exec = quoteExecWord(utf16ToUtf8(link.target));
    for (const std::string &word : splitArguments(utf16ToUtf8(link.arguments)))
        exec += " " + quoteExecWord(word);
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + escapeValue(utf16ToUtf8(name)) + "\n";
    if (!link.description.empty())
        text += "Comment=" + escapeValue(utf16ToUtf8(link.description)) + "\n";
    text += "Exec=" + escapeValue(exec) + "\n";
    if (!link.workingFolder.empty())
        text += "Path=" + escapeValue(utf16ToUtf8(link.workingFolder)) + "\n";
    if (!link.icon.empty()) text += "Icon=" + escapeValue(utf16ToUtf8(link.icon)) + "\n";
    if (!link.categories.empty())
        text += "Categories=" + escapeValue(utf16ToUtf8(link.categories)) + "\n";
    if (!link.windowClass.empty())
        text += "StartupWMClass=" + escapeValue(utf16ToUtf8(link.windowClass)) + "\n";
    text += "Terminal=false\n";
    return text;
}

int saveShellLink(const std::u16string &linkPath, const ShellLink &link) {
    const std::string path = utf16ToUtf8(launcherPathFor(linkPath));
    const std::string text = launcherText(utf8ToUtf16(baseName(utf16ToUtf8(linkPath))), link);
    std::string temp;
    int fd = createFileBeside(path, temp);
    if (fd < 0) return errno;
    int error = 0;
    if (io::writeAll(fd, text.data(), text.size()) != text.size()) error = errno;
    if (!error && fchmod(fd, 0755) != 0) error = errno;
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) unlink(temp.c_str());
    return error;
}

} // namespace vorn::platform
