// TarnSetupAction.dll: the load entry and the installer's custom-action entry DownloadToDevice.
#include "setup_action/download_to_device.h"
#include "setup_action/win32/win32_desktop_api.h"

// Loading and unloading need no work.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

// Called by the Windows Installer with the running installation's handle; exported undecorated
// (TarnSetupAction.def). Always reports success.
extern "C" UINT WINAPI DownloadToDevice(tarn::setup::MsiHandle install)
{
    tarn::setup::Win32DesktopApi desktop;
    return tarn::setup::DownloadToDevice(desktop, install);
}
