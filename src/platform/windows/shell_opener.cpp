#include "platform/windows/shell_opener.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace nilora::win {
namespace {

struct OpenCall {
  std::wstring address;
  intptr_t result = 0;
};

DWORD WINAPI open_external_thread(LPVOID param) {
  auto* call = static_cast<OpenCall*>(param);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  call->result = reinterpret_cast<intptr_t>(
      ShellExecuteW(nullptr, L"open", call->address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace

intptr_t shell_execute_open(const std::wstring& address) {
  OpenCall call{address, 0};
  // The caller's thread may hold a COM apartment of another kind; the shell
  // gets a fresh single-threaded one.
  HANDLE thread = CreateThread(nullptr, 2 * 1024 * 1024, open_external_thread, &call,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return -1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return call.result;
}

Status ShellOpener::open(std::string_view address) {
  // An address that starts with "-" or holds a NUL could read as something
  // other than one address.
  if (address.empty() || address.front() == '-' || address.find('\0') != std::string_view::npos)
    return fail(AppError::invalid("invalid address"));
  auto wide = to_wide(address);
  if (!wide) return fail(AppError::invalid("invalid address"));
  const intptr_t result = shell_execute_open(*wide);
  if (result < 0) return fail(AppError::io("the shell's thread could not be started"));
  if (result <= 32) return fail(AppError::io("the shell could not open the address (" + std::to_string(result) + ")"));
  return {};
}

}  // namespace nilora::win
