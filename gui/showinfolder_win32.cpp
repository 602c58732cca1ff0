#include "showinfolder.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <shlobj.h>

namespace tarnwick {

namespace {

struct IdListFree
{
    void operator()(ITEMIDLIST *list) const { ILFree(list); }
};

} // namespace

bool selectInFileManager(const QString &path)
{
    const std::wstring native =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    ITEMIDLIST *raw = nullptr;
    // An item that is gone has no ID list: the caller opens its folder instead.
    if (FAILED(SHParseDisplayName(native.c_str(), nullptr, &raw, 0, nullptr)) || !raw)
        return false;
    const std::unique_ptr<ITEMIDLIST, IdListFree> item(raw);
    // The shell needs COM on this thread; the windows platform has started it already, and
    // a second start on the same thread only counts up.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool shown = SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
    if (SUCCEEDED(com))
        CoUninitialize();
    return shown;
}

} // namespace tarnwick
