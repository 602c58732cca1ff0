#pragma once

// Removal to the Recycle Bin that never deletes for good: the shell's file operation with a
// progress sink that sees, item by item, whether the bin takes it.

#include "platform.h"
#include "win32fs.h"

#include <shobjidl.h>

#include <string>

namespace tarnwick::win32 {

// The progress sink of one delete to the bin. The shell asks before each deletion; an item
// it would delete for good (no bin on the drive, the bin switched off, the item larger than
// the bin) comes without TSF_DELETE_RECYCLE_IF_POSSIBLE and is refused, so it stays. After
// the deletion the item the bin made tells a recycled item from one deleted for good.
// Lives on the stack of the operation it watches (no reference counting beyond that).
class RecycleWatch : public IFileOperationProgressSink
{
public:
    enum class Outcome {
        Nothing,        // no item was reported yet
        Recycled,       // in the bin, where the user can restore it
        Refused,        // the bin would not take it: kept where it was
        DeletedForGood, // the shell deleted it without the bin (reported, never hidden)
        Failed,         // the deletion failed: the item stays
    };

    Outcome outcome() const { return m_outcome; }
    HRESULT failure() const { return m_failure; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem *item) override;
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD flags, IShellItem *item, HRESULT result,
                                             IShellItem *newlyCreated) override;

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem *, LPCWSTR, HRESULT,
                                             IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT,
                                           IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT,
                                           IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem *, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    Outcome m_outcome = Outcome::Nothing;
    HRESULT m_failure = S_OK;
};

// Why the bin would not take an item on the volume of path, in the words of a status line:
// "the drive has no Recycle Bin" where the drive has none.
std::string refusalReason(const std::string &path);

// Puts the item at path (a full path; a file, a folder with its contents, a link as the
// link) into the Recycle Bin. It is never deleted for good: what the bin would not take
// stays, whole, and the failure says why. Where the system has no such file operation
// (Wine), the shell's older delete with undo stands in for it on fixed drives only, and
// links are refused there.
// shown is the path for messages. A refusal fails with FailKind::TrashRefused.
OpResult recycle(const std::string &path, const std::string &shown);

} // namespace tarnwick::win32
