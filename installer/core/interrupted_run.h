#pragma once
// A run that was killed part-way leaves its install journal behind; the next run of
// setup, whatever it is asked to do, first finishes that rollback.

#include "install_log.h"
#include "string_table.h"

#include "platform/registry.h"

#include <QString>

namespace vorn::setup {

// Rolls back the journal left in stateFolder (ending with '/'), if any, and removes
// it; `registry` is the store whose journalled changes are undone too. Returns the message that
// says so, in the UI language; empty when there was no journal.
QString finishInterruptedRollback(const QString &stateFolder, const InstallLog &log,
                                  Language language, platform::RegistryStore *registry);

} // namespace vorn::setup
