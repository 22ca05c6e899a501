#include "app/SkinFolder.h"

#include "support/SysUtils.h"

// Picks the skin folder from appDir, which must end with a separator because names are appended to
// it directly.
std::wstring ChooseSkinFolder(const std::wstring& appDir)
{
    // A "debug" folder beside the program means the skin comes from the resource tree one level
    // up.
    if (util::IsDirExist((appDir + L"debug").c_str()))
        return appDir + L"../resource/skin";
    if (util::IsDirExist((appDir + L"skin").c_str()))
        return appDir + L"skin";
    return appDir + L"../share/svassistant/skin";
}
