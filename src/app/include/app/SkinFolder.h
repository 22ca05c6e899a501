#pragma once
// Where the program finds its skin, given its own folder (ending with '/'):
//  - a "debug" folder beside the program (a developer's tree): ../resource/skin
//  - else "skin" beside the program (the build tree, a portable copy)
//  - else ../share/svassistant/skin (an installed program: <prefix>/bin and
//    <prefix>/share/svassistant/skin)

#include <string>

std::wstring ChooseSkinFolder(const std::wstring& appDir);
