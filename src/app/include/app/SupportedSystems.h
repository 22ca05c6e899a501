#pragma once
// The frame's system line: which systems this build of the wizard runs on.
// Each platform's build has its own (src/app/<platform>/SupportedSystems.cpp).

namespace wizard {

const wchar_t* SupportedSystemsLine();

} // namespace wizard
