// The one export of libvornFendra.so: extracts every file of a cabinet into a
// folder while showing progress. Returns 1 when every file was extracted,
// 0 otherwise (no reason is given). Not reentrant.
#pragma once

extern "C" int Fendra(const char *cabinetPath, const char *destination);
