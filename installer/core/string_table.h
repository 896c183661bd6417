#pragma once
// The installer's two-language string table. Every text the installer shows comes
// from here, in the language in force for the whole run.

#include "platform/system_folders.h"

#include <QString>

namespace vorn::setup {

// English (1033) or Simplified Chinese (2052), as the platform settles it.
using Language = vorn::platform::Language;

// Ids of the string table.
enum StringId : int {
    IdsCompany = 137,
    IdsLicenceFile = 138,
    IdsNext = 139,
    IdsPrev = 140,
    IdsCancel = 141,
    IdsMaker = 142,
    IdsEmail = 143,
    IdsTel = 144,
    IdsInstallTo = 145,
    IdsAgree = 146,
    IdsDecline = 147,
    IdsWelcome = 148,
    IdsDiskSpace = 149,
    IdsSelectFolder = 150,
    IdsInstall = 151,
    IdsStatus = 152,
    IdsFeedbackQuestion = 153,
    IdsLanguageName = 154,
    IdsDatabaseExists = 155,
    IdsFinish = 156,
    IdsFinished = 157,
    IdsPleaseWait = 158,
    IdsNow = 159,
    IdsYes = 160,
    IdsNo = 161,
    IdsYesToAll = 162,
    IdsNoToAll = 163,
    IdsExitQuestion = 164,
    // The space check: the shortage (folder, space needed, space available), and the
    // wizard's box that shows it when Install is pressed.
    IdsNotEnoughSpace = 165,
    IdsInstallCannotStart = 166,
    IdsChange = 1005,
};

// The text of `id` in `language`; an empty text for an id the table lacks.
QString loadString(int id, Language language);

// Parses "en" / "zh" (as given to --lang); false for anything else.
bool parseLanguage(const QString &code, Language &out);

} // namespace vorn::setup
