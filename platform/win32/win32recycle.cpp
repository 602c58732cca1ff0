/*
 * Moves one item to the Recycle Bin and reports success only if the item was taken and is gone
 * from its path. recycle() runs the work on a thread of its own, trying IFileOperation first and
 * the older SHFileOperationW only where the former is not available. During the first way a
 * RecycleWatch listens to the shell, vetoes a permanent delete before it starts and records how
 * the item ended. That record, more than the shell's return code, decides the result.
 */
#include "win32recycle.h"

#include <shellapi.h>
#include <shlobj.h>

#include <thread>

namespace tarnwick::win32 {

// Known for two interfaces only; a request for another gets a null pointer along with
// E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE RecycleWatch::QueryInterface(REFIID riid, void **object)
{
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFileOperationProgressSink)) {
        *object = static_cast<IFileOperationProgressSink *>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE RecycleWatch::PreDeleteItem(DWORD flags, IShellItem *)
{
    // The shell sets this flag when it means to recycle. Without it the item would be deleted for
    // good, and the failure code returned below cancels that.
    if (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)
        return S_OK;
    m_outcome = Outcome::Refused;
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
}

HRESULT STDMETHODCALLTYPE RecycleWatch::PostDeleteItem(DWORD, IShellItem *, HRESULT result,
                                                       IShellItem *newlyCreated)
{
    // A cancelled item may still be reported here with a failure, which must not hide the refusal.
    if (m_outcome == Outcome::Refused || m_outcome == Outcome::DeletedForGood)
        return S_OK; // the worst word of the operation stays
    if (FAILED(result)) {
        m_outcome = Outcome::Failed;
        m_failure = result;
    } else if (newlyCreated == nullptr) {
        // newlyCreated is the item as it now lies in the bin; success without one means that
        // nothing was kept. This also overrides an earlier Failed, while a later Recycled does
        // not.
        m_outcome = Outcome::DeletedForGood;
    } else if (m_outcome != Outcome::Failed) {
        m_outcome = Outcome::Recycled;
    }
    return S_OK;
}

std::string refusalReason(const std::string &path)
{
    const std::wstring root = volumePathOf(path);
    if (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
        return "the drive has no Recycle Bin";
    return "the Recycle Bin would not take it (switched off for this drive, or the item is "
           "larger than the bin)";
}

namespace {

template <typename T> struct ComPtr
{
    // Open to the outside so that the creating calls can write the pointer through its address.
    // Copying is barred because each copy would release the same reference.
    T *p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
};

// How a delete through IFileOperation ended; NotAvailable where the system lacks it.
enum class Tried { Done, NotAvailable };

std::string hresultText(HRESULT hr)
{
    // An HRESULT that wraps a Win32 error is unwrapped first: 0x80070005 has the Win32 facility
    // and code 5, so the text is that of error 5.
    return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? errorText(HRESULT_CODE(hr))
                                                  : errorText(static_cast<DWORD>(hr));
}

OpResult refused(const std::string &shown, const std::string &why)
{
    // shown is the path as the user knows it; why travels a second time on its own for callers
    // that word their own message.
    return OpResult::failure(FailKind::TrashRefused,
                             "Can not move to the Recycle Bin: " + shown + ": " + why, why);
}

Tried recycleByFileOperation(const std::string &path, const std::string &shown, OpResult &result)
{
    // Reports Done, not NotAvailable: after a real failure the older shell call must not try the
    // same item again.
    const auto fail = [&](const std::string &why) {
        result = refused(shown, why);
        return Tried::Done;
    };
    ComPtr<IFileOperation> operation;
    if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                                reinterpret_cast<void **>(&operation.p))))
        return Tried::NotAvailable;
    // No question, no box, no progress window: the sink answers for the user.
    HRESULT hr = operation.p->SetOperationFlags(FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_SILENT |
                                                FOF_NOCONFIRMATION | FOFX_EARLYFAILURE);
    // E_NOTIMPL marks a system that has the object but not the function. Falling back is allowed
    // up to DeleteItem, which only queues the item, so nothing has been touched by then.
    if (hr == E_NOTIMPL)
        return Tried::NotAvailable;
    if (FAILED(hr))
        return fail(hresultText(hr));
    ComPtr<IShellItem> item;
    hr = SHCreateItemFromParsingName(widen(path).c_str(), nullptr, IID_IShellItem,
                                     reinterpret_cast<void **>(&item.p));
    if (FAILED(hr))
        return fail(hresultText(hr));
    RecycleWatch watch;
    DWORD cookie = 0;
    hr = operation.p->Advise(&watch, &cookie);
    if (hr == E_NOTIMPL)
        return Tried::NotAvailable;
    if (FAILED(hr))
        return fail(hresultText(hr));
    hr = operation.p->DeleteItem(item.p, nullptr);
    if (hr == E_NOTIMPL) {
        operation.p->Unadvise(cookie);
        return Tried::NotAvailable;
    }
    if (SUCCEEDED(hr))
        hr = operation.p->PerformOperations();
    // watch lives on this stack frame, so the shell has to let go of it before the function
    // returns.
    operation.p->Unadvise(cookie);
    // The sink's record comes before hr, since PerformOperations can succeed although the item was
    // cancelled. hr is used only when the sink heard nothing.
    switch (watch.outcome()) {
    case RecycleWatch::Outcome::Recycled:
        result = OpResult::success();
        return Tried::Done;
    case RecycleWatch::Outcome::Refused:
        return fail(refusalReason(path));
    case RecycleWatch::Outcome::DeletedForGood:
        return fail("the shell deleted it for good instead of recycling it");
    case RecycleWatch::Outcome::Failed:
        return fail(hresultText(watch.failure()));
    case RecycleWatch::Outcome::Nothing:
        break;
    }
    return fail(FAILED(hr) ? hresultText(hr) : "the shell did not report the item");
}

// The older shell delete with undo: it deletes for good whatever the bin does not take,
// without a word, so it is only asked about a file or folder on a fixed drive.
OpResult recycleByShellDelete(const std::string &path, const std::string &shown)
{
    // There is no sink to veto a permanent delete on this way, so the checks come before the call:
    // the item must exist, be no link and lie on a fixed drive.
    DWORD err = 0;
    const auto raw = attributesAt(path, err);
    if (!raw)
        return refused(shown, errorText(err));
    if (isReparsePoint(*raw))
        return refused(shown, "this system's shell can not put a link into the Recycle Bin");
    const std::wstring root = volumePathOf(path);
    if (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
        return refused(shown, "the drive has no Recycle Bin");
    std::wstring from = widen(path);
    from.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
    // The return value has codes of its own that are not all Win32 errors, so it is shown as a
    // number. A stopped operation can still return 0 and is caught by the flag below.
    const int code = SHFileOperationW(&operation);
    if (code != 0)
        return refused(shown,
                       "the shell's file operation failed (code " + std::to_string(code) + ")");
    if (operation.fAnyOperationsAborted)
        return refused(shown, "the operation was stopped");
    return OpResult::success();
}

} // namespace

OpResult recycle(const std::string &path, const std::string &shown)
{
    // The shell does not take the "\\?\" form, so the path is made absolute and then stripped of
    // it.
    const std::string full = plainPath(fullPathOf(path));
    // The shell takes no longer path (and one crashed on it); checked before any call.
    if (full.size() >= MAX_PATH)
        return refused(shown, "the path is too long for the Recycle Bin");
    // The shell's file operation wants a single-threaded apartment of its own; a thread of
    // its own leaves the caller's COM state as it was.
    OpResult result = refused(shown, "the shell did not answer");
    // The lambda writes to result by reference; join() below makes that safe to read. COM is set
    // up and closed on this same thread, and the interface pointers are released inside
    // recycleByFileOperation, before CoUninitialize.
    std::thread worker([&] {
        const HRESULT init =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        if (recycleByFileOperation(full, shown, result) == Tried::NotAvailable)
            result = recycleByShellDelete(full, shown);
        // Only a successful CoInitializeEx, S_FALSE included, may be paired with CoUninitialize.
        if (SUCCEEDED(init))
            CoUninitialize();
    });
    worker.join();
    if (!result)
        return result;
    const LookUpResult after = lookUpPath(full);
    // Only a clear "not found" confirms the move; a path that can not be examined is reported as a
    // failure too.
    if (!after.notFound())
        return OpResult::failure(
            FailKind::Other, "Can not move to the Recycle Bin: " + shown + ": it is still there",
            "it is still there");
    return result;
}

} // namespace tarnwick::win32
