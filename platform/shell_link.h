// Shell links as freedesktop launchers.
//
// Texts: UTF-16 (std::u16string) paths.
//
// A link file path ".../Tool.lnk" becomes the launcher ".../Tool.desktop"
// (a trailing ".lnk" in any letter case is replaced; any other name gets
// ".desktop" appended). The launcher holds Type=Application, Name = the link
// name without ".lnk", Exec = the target quoted as desktop entries require,
// Path = the working folder, and, when given, Icon, Categories and
// StartupWMClass (so that menus show the product's icon in its category and
// the running window is matched to its launcher). It is made executable, and
// an existing file is replaced atomically.
#pragma once

#include <string>

namespace vorn::platform {

struct ShellLink {
    std::u16string target;        // full path of the program the link starts
    std::u16string workingFolder; // folder it starts in (may be empty)
    std::u16string description;   // Comment= when not empty
    std::u16string arguments;     // appended to Exec, each word quoted, when not empty
    std::u16string icon{};        // Icon=: a name in the icon theme, when not empty
    std::u16string categories{};  // Categories=, such as "Science;Engineering;"
    std::u16string windowClass{}; // StartupWMClass=: the class of the program's window
};

// One word of a link's arguments, quoted so that it stays one word, whatever it
// holds (blanks, quotes, backslashes): what launchers read back is the word itself.
std::u16string quoteArgument(const std::u16string &word);

// The launcher file name for a link file path.
std::u16string launcherPathFor(const std::u16string &linkPath);

// The launcher file's text (UTF-8) for a link named linkName (".lnk" dropped).
std::string launcherText(const std::u16string &linkName, const ShellLink &link);

// Writes the launcher for linkPath. 0 on success, else an errno value
// (the folder must exist).
int saveShellLink(const std::u16string &linkPath, const ShellLink &link);

} // namespace vorn::platform
