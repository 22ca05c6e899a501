/*
 * Returns the fixed wide-character line naming the supported systems for this build.
 */
#include "app/SupportedSystems.h"

namespace wizard {

const wchar_t* SupportedSystemsLine() { return L"支持 Windows10, Windows11 及以上系统"; }

} // namespace wizard
