#pragma once
// An installation over an earlier one of the product (an upgrade, or a repair with
// the same version): the files the earlier record owned that this run did not write
// again are the old version's leftovers and are removed, unless they changed since
// their installation (then they are the user's and stay, no longer recorded). A module
// copy is unregistered before it goes.

#include "install_journal.h"
#include "install_record.h"

namespace vorn::setup {

class InstallEngine;

void removeDroppedFiles(InstallEngine &engine, const InstallRecord &earlier,
                        const QList<JournalEntry> &written);

} // namespace vorn::setup
