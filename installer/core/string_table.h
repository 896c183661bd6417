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
    // A file of the package that the run may not write, and why; the run is rolled back.
    IdsCannotBeReplaced = 167,
    IdsNotInstalled = 168,
    IdsChange = 1005,

    // The uninstall (`setup --uninstall`): its question, its lines and its closing
    // message.
    IdsUninstallQuestion = 400,
    IdsUninstallQuestionRemovingData = 401,
    IdsUninstallDone = 402,
    IdsUninstallNotDone = 403,
    IdsUninstallKeptList = 404,
    IdsUninstalling = 405,
    IdsUninstallComplete = 406,
    IdsUninstallIncomplete = 407,
    IdsNoInstallation = 408,
    IdsNoRecord = 409,
    IdsForeignRecord = 410,
    IdsRefused = 411,
    IdsAlreadyGone = 412,
    IdsKept = 413,
    IdsRemoved = 414,
    IdsCouldNotRemove = 415,
    IdsRefusedRestore = 416,
    IdsNoKeptCopy = 417,
    IdsRestored = 418,
    IdsCouldNotRestore = 419,
    IdsRestoredValue = 420,
    IdsRemovedValue = 421,
    IdsCouldNotChangeValue = 422,
    IdsRemovedKey = 423,
    IdsCouldNotRemoveKey = 424,
    IdsRegistryClosed = 425,
    IdsRemovedFolder = 426,
    IdsCouldNotRemoveFolder = 427,
    IdsRefusedFolder = 428,
    IdsKeptItem = 429,
    // Why something stays.
    IdsUserData = 430,
    IdsChangedSince = 431,
    IdsSharedFont = 432,
    IdsEarlierFile = 433,
    IdsKeyInUse = 434,
    IdsFolderInUse = 435,
    IdsSetAgainSince = 436,
    // Why a path the record names is refused.
    IdsNotPlainFile = 440,
    IdsFileOutside = 441,
    IdsFontOutside = 442,
    IdsModuleOutside = 443,
    IdsLauncherOutside = 444,
    IdsLinkOnTheWay = 445,
    IdsNotPlainFolder = 446,
    IdsNeverRemoved = 447,
    IdsNotAFolder = 448,
    IdsFolderOutside = 449,
    IdsNotAKeptCopy = 450,
    // Registry keys the installation deleted, put back.
    IdsRestoredKey = 451,
    IdsCouldNotRestoreKey = 452,
    // Why a replaced file cannot be put back: a folder on its way is missing.
    IdsFolderNotMade = 453,
    // A failed uninstall whose journal stays, so that the next run of setup retries it.
    IdsUninstallRetried = 454,
};

// The text of `id` in `language`; an empty text for an id the table lacks.
QString loadString(int id, Language language);

// Parses "en" / "zh" (as given to --lang); false for anything else.
bool parseLanguage(const QString &code, Language &out);

} // namespace vorn::setup
