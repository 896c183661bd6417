// Registry scripts: the import and export format of the registry editor.
//
// Texts: scripts are given and returned as file bytes (UTF-16LE with the
// FF FE mark, or UTF-8 with or without its mark, on input); key names inside
// are UTF-16.
//
// Header "REGEDIT4" or "Windows Registry Editor Version 5.00"; "[KEY]"
// creates and selects a key, "[-KEY]" deletes it; "name"=... and @=... set
// values: "text" (with \\ and \" escapes), dword:XXXXXXXX, hex:.., hex(N):..
// with '\' continuation lines, and - to delete; lines starting with ';' are
// comments. A script is applied whole or not at all.
#pragma once

#include "registry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

// The two header lines a script may start with.
inline constexpr std::u16string_view kRegistryHeader4 = u"REGEDIT4";
inline constexpr std::u16string_view kRegistryHeader5 = u"Windows Registry Editor Version 5.00";

struct ScriptResult {
    bool ok = true;
    int line = 0;        // the 1-based line of the first error
    std::string message; // UTF-8, names the line
};

ScriptResult importRegistryScript(RegistryStore &store, const std::string &fileBytes);

// The changes the script makes, in order, without making them; nullopt when the
// script does not parse (an import of it changes nothing).
std::optional<std::vector<RegistryChange>> registryScriptChanges(const std::string &fileBytes);

// Exports a key with all its sub-keys (or, with an empty key name, both
// hives) as a version 5 script, UTF-16LE with its mark. Missing key: false.
bool exportRegistryScript(const RegistryStore &store, const std::u16string &fullKeyName,
                          std::string &fileBytes);

// A readable report (UTF-8) of a key: its full name, then its values (or only
// the named one; an empty name is the default value, shown as "(Default)"),
// one per line as name, type and data, then its sub-keys. False with a message
// in report when the key or the value does not exist.
bool describeKey(const RegistryStore &store, const std::u16string &fullKeyName,
                 const std::optional<std::u16string> &valueName, std::string &report);

// "REG_SZ", "REG_DWORD", ...; "REG_0x<hex>" for other types.
std::string typeName(std::uint32_t type);

} // namespace vorn::platform
